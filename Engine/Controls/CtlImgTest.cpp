#include "Engine/Controls/CtlImg.h"

#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLayout.h"

#include <memory>
#include <vector>

namespace {

constexpr unsigned IMAGE_LAYER = 5;

// The quad of a frame model as {x0, y0, x1, y1} and its texture corners {u at x0, v at the
// top edge, u at x1, v at the bottom edge}.
struct Quad {
    std::vector<float> rect;
    std::vector<float> tex;
};

Quad QuadOf(HGrModel model) {
    const CIGrGeosetData* data = IGrModelGet(model)->m_submodel[0].m_geoset->m_data;
    const FrameModelVertex* v = (const FrameModelVertex*)data->m_vertices.Ptr();
    // Vertex 0 is the low corner, 3 the high one.
    return {{v[0].x, v[0].y, v[3].x, v[3].y}, {v[0].u, v[3].v, v[3].u, v[0].v}};
}

class ImageControls : public LayoutFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartGrDevice());
        IFrameCacheSetDevice(m_device);
        m_material = GrBuildColorMaterial(0xFFFFFFFF);
        m_list = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {16, 24});
        EXPECT_EQ(FrameImageListAllocIndex(m_list), 0u);
        m_parent = MakeLaidOut(m_rootId, 0, 0, 400, 400);
        s_testFrameCalls.clear();
    }
    void TearDown() override {
        LayoutFixture::TearDown();
        HandleClose(m_list);
        HandleClose(m_material);
        IFrameCacheSetDevice(nullptr);
        StopGrDevice();
    }

    // The image control at (0, 0) of the parent with a client of w x h.
    uint32_t MakeImage(uint32_t style, Vec2 shown, float w, float h, Vec2 texSize = {1, 1}, Vec2 texPos = {0, 0}) {
        const CtlImgTexture texture = {m_material, texSize, texPos, shown};
        const uint32_t id = FrameCreate(m_parent, style, 0, CtlImgProc, (uintptr_t)&texture, nullptr);
        FrameSetRect(id, {0, 0}, {w, h});
        return id;
    }
    uint32_t MakeImageList(const CtlImageListImage* image) {
        const uint32_t id = FrameCreate(m_parent, 0, 0, CtlImageListProc, (uintptr_t)image, nullptr);
        FrameSetRect(id, {0, 0}, {40, 40});
        return id;
    }

    // The layout pass and the content tick, as the render tick runs them.
    static void Tick() {
        FrameLayoutPass();
        FrameContentTick(0);
    }
    static const TArray<HGrModel>& Layer(uint32_t id) { return IFrameContentGetLayer(IFrameGet(id), IMAGE_LAYER); }

    static Vec2 Measured(uint32_t id, float width, float height) {
        Vec2 size = {-1, -1};
        FrameMeasureMsg msg = {width, height, &size};
        IFrameSendMessage(IFrameGet(id), FRAME_MSG_MEASURE, (uintptr_t)&msg, 0);
        return size;
    }

    // From now on the parent keeps the control notify codes and data it hears in m_heard
    // (the records are good only during the call).
    void Listen() {
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                               uint32_t*) {
            const FrameNotification* notification = (const FrameNotification*)wparam;
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && notification->code >= FRAME_NOTIFY_EX) {
                m_heard.push_back({notification->code, notification->data});
                return true;
            }
            return AnswerSize(hdr, wparam, lparam);
        };
    }

    HGrMaterial m_material = nullptr;
    HFrameImageList m_list = nullptr;
    uint32_t m_parent = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> m_heard;
};

}  // namespace

TEST_F(ImageControls, TheNaturalSizeShrinksWithoutDistortionToFit) {
    struct Case {
        Vec2 shown;
        float width, height;
        Vec2 size;
    };
    const Case cases[] = {
        {{200, 100}, FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED, {200, 100}},
        {{200, 100}, 100, 100, {100, 50}},
        {{200, 100}, 300, 40, {80, 40}},
        // Narrowed first, then still too high.
        {{200, 100}, 100, 20, {40, 20}},
        {{200, 100}, 200, 100, {200, 100}},
        {{50, 80}, 100, 40, {25, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown.x << " x " << c.shown.y << " in " << c.width << " x " << c.height);
        const uint32_t image = MakeImage(0, c.shown, 10, 10);
        EXPECT_EQ(Measured(image, c.width, c.height), c.size);
        FrameDestroy(image);
    }
    // Without a material there is nothing to measure.
    const uint32_t bare = FrameCreate(m_parent, 0, 0, CtlImgProc, 0, nullptr);
    EXPECT_EQ(Measured(bare, 100, 100), (Vec2{0, 0}));
    CtlImgSetTexture(bare, m_material, {30, 20}, {1, 1}, {0, 0});
    EXPECT_EQ(Measured(bare, 100, 100), (Vec2{30, 20}));
    CtlImgSetTexture(bare, nullptr, {30, 20}, {1, 1}, {0, 0});
    EXPECT_EQ(Measured(bare, 100, 100), (Vec2{0, 0}));
}

TEST_F(ImageControls, AnImageListImageMeasuresItsListsImagesWhileItShowsOne) {
    const CtlImageListImage shown = {m_list, 0};
    const uint32_t image = MakeImageList(&shown);
    EXPECT_EQ(Measured(image, 10, 10), (Vec2{16, 24}));
    FrameSendMessage(image, CTL_IMAGE_LIST_MSG_SET_INDEX, (uintptr_t)-1, 0);
    EXPECT_EQ(Measured(image, 10, 10), (Vec2{0, 0}));
    EXPECT_EQ(Measured(MakeImageList(nullptr), 10, 10), (Vec2{0, 0}));
}

// Each style over a 2:1 and a 1:2 picture in a square client, the texture region starting
// at (0.5, 0.25) and 0.5 on each side: where the quad lies, which part of the region it
// shows, and where the whole picture lies for the point mappings (its corners mapped from
// the fractions (0, 0), the top-left, and (1, 1)).
TEST_F(ImageControls, EachStylePlacesThePictureAndMapsPointsThroughIt) {
    struct Case {
        const char* name;
        uint32_t style;
        Vec2 shown;
        std::vector<float> quad, tex;
        std::vector<float> picture;  // x0, y0, x1, y1
    };
    const Case cases[] = {
        {"stretch", 0, {200, 100}, {0, 0, 100, 100}, {0.5f, 0.25f, 1, 0.75f}, {0, 0, 100, 100}},
        // Equal empty bands above and below.
        {"fit, wide", CTL_IMG_STYLE_FIT, {200, 100}, {0, 25, 100, 75}, {0.5f, 0.25f, 1, 0.75f}, {0, 25, 100, 75}},
        {"fit, tall", CTL_IMG_STYLE_FIT, {100, 200}, {25, 0, 75, 100}, {0.5f, 0.25f, 1, 0.75f}, {25, 0, 75, 100}},
        // The middle half of the width.
        {"cover, wide", CTL_IMG_STYLE_COVER, {200, 100}, {0, 0, 100, 100}, {0.625f, 0.25f, 0.875f, 0.75f},
         {-50, 0, 150, 100}},
        {"cover, tall", CTL_IMG_STYLE_COVER, {100, 200}, {0, 0, 100, 100}, {0.5f, 0.375f, 1, 0.625f},
         {0, -50, 100, 150}},
        // Cropped on the right, or at the bottom; the picture's top-left corner on the client's.
        {"top-left cover, wide", CTL_IMG_STYLE_COVER_TOPLEFT, {200, 100}, {0, 0, 100, 100}, {0.5f, 0.25f, 0.75f, 0.75f},
         {0, 0, 200, 100}},
        {"top-left cover, tall", CTL_IMG_STYLE_COVER_TOPLEFT, {100, 200}, {0, 0, 100, 100}, {0.5f, 0.25f, 1, 0.5f},
         {0, -100, 100, 100}},
        // Fit gives way to a cover.
        {"fit and cover", CTL_IMG_STYLE_FIT | CTL_IMG_STYLE_COVER, {200, 100}, {0, 0, 100, 100},
         {0.625f, 0.25f, 0.875f, 0.75f}, {-50, 0, 150, 100}},
        // A picture without a size cannot keep an aspect: it is stretched.
        {"fit without a size", CTL_IMG_STYLE_FIT, {0, 0}, {0, 0, 100, 100}, {0.5f, 0.25f, 1, 0.75f}, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t image = MakeImage(c.style, c.shown, 100, 100, {0.5f, 0.5f}, {0.5f, 0.25f});
        Tick();
        ASSERT_EQ(Layer(image).Count(), 1u);
        const Quad quad = QuadOf(Layer(image)[0]);
        EXPECT_EQ(quad.rect, c.quad);
        EXPECT_EQ(quad.tex, c.tex);

        const Vec2 topLeft = CtlImgPictureToClient(image, {0, 0});
        const Vec2 bottomRight = CtlImgPictureToClient(image, {1, 1});
        EXPECT_EQ((std::vector<float>{topLeft.x, bottomRight.y, bottomRight.x, topLeft.y}), c.picture);
        // And back.
        EXPECT_EQ(CtlImgClientToPicture(image, topLeft), (Vec2{0, 0}));
        EXPECT_EQ(CtlImgClientToPicture(image, bottomRight), (Vec2{1, 1}));
        const Vec2 middle = CtlImgPictureToClient(image, {0.5f, 0.5f});
        EXPECT_EQ(middle, (Vec2{(c.picture[0] + c.picture[2]) / 2, (c.picture[1] + c.picture[3]) / 2}));
        FrameDestroy(image);
    }
}

TEST_F(ImageControls, ClientPointsMapToPictureFractionsFromTheTopLeft) {
    const uint32_t image = MakeImage(0, {200, 100}, 100, 80);
    // Before the first build there is no picture rect.
    EXPECT_EQ(CtlImgClientToPicture(image, {30, 40}), (Vec2{0, 0}));
    Tick();
    struct Case {
        Vec2 point, fraction;
    };
    const Case cases[] = {
        {{0, 80}, {0, 0}},  // the client's top-left corner
        {{0, 0}, {0, 1}},   // its low corner
        {{100, 0}, {1, 1}},
        {{25, 60}, {0.25f, 0.25f}},
        {{150, -40}, {1.5f, 1.5f}},  // outside, not clamped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CtlImgClientToPicture(image, c.point), c.fraction) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(CtlImgPictureToClient(image, c.fraction), c.point) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(ImageControls, TextureTransformsGoIntoEveryBuiltModel) {
    const uint32_t image = MakeImage(CTL_IMG_STYLE_FIT, {64, 64}, 64, 64);
    const CtlImgTextureTransform records[] = {
        {0, {{2, 0, 0, 0.5f}, {0, 2, 0, 0.25f}, {0, 0, 1, 0}}},
        {2, {{0, 1, 0, 0}, {-1, 0, 0, 1}, {0, 0, 1, 0}}},
    };
    CtlImgSetTextureTransforms(image, 2, records);
    Tick();
    ASSERT_EQ(Layer(image).Count(), 1u);
    unsigned count = 0;
    const GrMatrix* matrices = nullptr;
    IGrModelGetTextureTransforms(IGrModelGet(Layer(image)[0]), &count, &matrices);
    ASSERT_EQ(count, 3u);
    for (const CtlImgTextureTransform& record : records) {
        SCOPED_TRACE(record.number);
        const GrMatrix& m = matrices[record.number];
        for (int row = 0; row < 3; ++row) {
            const GrVec4& r = record.rows[row];
            EXPECT_EQ((std::vector<float>{m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]}),
                      (std::vector<float>{r.x, r.y, r.z, r.w}));
        }
    }
    // Replaced by none: the next model has no texture transforms.
    CtlImgSetTextureTransforms(image, 0, nullptr);
    Tick();
    ASSERT_EQ(Layer(image).Count(), 1u);
    IGrModelGetTextureTransforms(IGrModelGet(Layer(image)[0]), &count, &matrices);
    EXPECT_EQ(count, 0u);
}

TEST_F(ImageControls, NothingIsDrawnWithoutAMaterialOrAnImage) {
    const uint32_t image = FrameCreate(m_parent, 0, 0, CtlImgProc, 0, nullptr);
    FrameSetRect(image, {0, 0}, {50, 50});
    Tick();
    EXPECT_EQ(Layer(image).Count(), 0u);
    CtlImgSetTexture(image, m_material, {10, 10}, {1, 1}, {0, 0});
    Tick();
    EXPECT_EQ(Layer(image).Count(), 1u);

    const uint32_t bare = MakeImageList(nullptr);
    Tick();
    EXPECT_EQ(Layer(bare).Count(), 0u);
}

TEST_F(ImageControls, IndexMinusOneClearsTheImageAtTheNextBuild) {
    const CtlImageListImage shown = {m_list, 0};
    const uint32_t image = MakeImageList(&shown);
    Tick();
    ASSERT_EQ(Layer(image).Count(), 1u);
    EXPECT_EQ(QuadOf(Layer(image)[0]).rect, (std::vector<float>{0, 0, 40, 40}));

    FrameSendMessage(image, CTL_IMAGE_LIST_MSG_SET_INDEX, (uintptr_t)-1, 0);
    EXPECT_EQ(Layer(image).Count(), 1u);
    Tick();
    EXPECT_EQ(Layer(image).Count(), 0u);
    EXPECT_EQ(CtlImageListGetIndex(image), -1);

    // The list stays; index 0 brings the image back.
    FrameSendMessage(image, CTL_IMAGE_LIST_MSG_SET_INDEX, 0, 0);
    Tick();
    EXPECT_EQ(Layer(image).Count(), 1u);
}

TEST_F(ImageControls, TheImageListImageHandsOutItsListWithAReferenceOfTheCallersOwn) {
    HFrameImageList other = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {8, 8});
    const CtlImageListImage shown = {other, 3};
    const uint32_t image = MakeImageList(&shown);
    // The control keeps the list alive past its creator's handle.
    HandleClose(other);
    HFrameImageList list = nullptr;
    int32_t index = 0;
    CtlImageListGetImage(image, &list, &index);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(FrameImageListGetDims(list), (Vec2{8, 8}));
    HandleClose(list);
    index = 0;
    CtlImageListGetImage(image, nullptr, &index);
    EXPECT_EQ(index, 3);

    const CtlImageListImage replaced = {m_list, 0};
    FrameSendMessage(image, CTL_IMAGE_LIST_MSG_SET_IMAGE, (uintptr_t)&replaced, 0);
    CtlImageListGetImage(image, &list, nullptr);
    EXPECT_EQ(FrameImageListGetDims(list), (Vec2{16, 24}));
    HandleClose(list);

    const uint32_t bare = MakeImageList(nullptr);
    list = m_list;
    CtlImageListGetImage(bare, &list, &index);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(index, -1);
}

// Once a window sets mouse flags, presses, hovers and drag ends reach the parent; the
// message then goes on to the control base, which gives a tab stop the focus on a press.
TEST_F(ImageControls, MouseMessagesTellTheParentAndGoOn) {
    const CtlImageListImage shown = {m_list, 0};
    const CtlImgTexture texture = {m_material, {1, 1}, {0, 0}, {10, 10}};
    struct Case {
        const char* name;
        FrameProc proc;
        uintptr_t createParam;
    };
    const Case cases[] = {
        {"image-list image", CtlImageListProc, (uintptr_t)&shown},
        {"image control", CtlImgProc, (uintptr_t)&texture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t image = FrameCreate(m_parent, CTL_STYLE_TAB_STOP, 0, c.proc, c.createParam, nullptr);
        // Created transparent to every hit test.
        EXPECT_EQ(IFrameGet(image)->mouse.m_flags, 0u);
        FrameSetMouseFlags(image, FRAME_MOUSE_FLAG_LEFT | FRAME_MOUSE_FLAG_MOVE, 0);
        Listen();
        m_heard.clear();
        IFrameSendMessage(IFrameGet(image), FRAME_MSG_MOUSE_HOVER, 1, 0);
        IFrameSendMessage(IFrameGet(image), FRAME_MSG_MOUSE_HOVER, 0, 0);
        FrameMouseMsg press = {};
        press.over = 1;
        IFrameSendMessage(IFrameGet(image), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&press, 0);
        FrameDragMsg drag = {};
        IFrameSendMessage(IFrameGet(image), FRAME_MSG_DRAG_END, (uintptr_t)&drag, 0);
        EXPECT_EQ(m_heard, (std::vector<std::pair<uint32_t, uintptr_t>>{
                                  {CTL_IMG_NOTIFY_HOVER, 1},
                                  {CTL_IMG_NOTIFY_HOVER, 0},
                                  {CTL_IMG_NOTIFY_MOUSE_DOWN, (uintptr_t)&press},
                                  {CTL_IMG_NOTIFY_DRAG_END, (uintptr_t)&drag},
                              }));
        EXPECT_EQ(FrameGetFocus(), image);
        FrameDestroy(image);
    }
}

// A parent that destroys the control on its press notification: the press goes no further.
TEST_F(ImageControls, AParentMayDestroyTheControlOnItsNotification) {
    s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && ((const FrameNotification*)wparam)->code >= FRAME_NOTIFY_EX) {
            FrameDestroy(((const FrameNotification*)wparam)->frameId);
            return true;
        }
        return AnswerSize(hdr, wparam, lparam);
    };
    for (FrameProc proc : {CtlImageListProc, CtlImgProc}) {
        const uint32_t image = FrameCreate(m_parent, CTL_STYLE_TAB_STOP, 0, proc, 0, nullptr);
        FrameMouseMsg press = {};
        IFrameSendMessage(IFrameGet(image), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&press, 0);
        EXPECT_FALSE(FrameIsValid(image));
        EXPECT_EQ(FrameGetFocus(), 0u);
    }
}

TEST_F(ImageControls, MisuseStops) {
    const uint32_t bare = MakeImageList(nullptr);
    EXPECT_DEATH(FrameSendMessage(bare, CTL_IMAGE_LIST_MSG_GET_IMAGE, 0, 0), "image");
    EXPECT_DEATH(FrameSendMessage(bare, CTL_IMAGE_LIST_MSG_GET_INDEX, 0, 0), "imageIndex");
    EXPECT_DEATH(FrameSendMessage(bare, CTL_IMAGE_LIST_MSG_SET_INDEX, 0, 0), "m_imageList");
    const CtlImageListImage none = {nullptr, 0};
    EXPECT_DEATH(FrameSendMessage(bare, CTL_IMAGE_LIST_MSG_SET_IMAGE, (uintptr_t)&none, 0), "image.imageList");
    EXPECT_DEATH(MakeImageList(&none), "image.imageList");

    // A class word already holding state at the create, or none at the destroy.
    for (FrameProc proc : {CtlImageListProc, CtlImgProc}) {
        uintptr_t word = 1, createParam = 0;
        const FrameMsgHdr create = {bare, FRAME_MSG_CREATE, &word, 0, 0, 0};
        EXPECT_DEATH(proc(create, (uintptr_t)&createParam, 0), "!obj");
        word = 0;
        const FrameMsgHdr destroy = {bare, FRAME_MSG_DESTROY, &word, 0, 0, 0};
        EXPECT_DEATH(proc(destroy, 0, 0), "obj");
    }
}
