// The projection a frame's content models are drawn with: the matrices it leaves on the
// transform stacks, and quads in client coordinates drawn through the device front end on
// Mesa's llvmpipe landing exactly on their pixels for frames at fractional positions.

#include "Engine/Frame/FrModel.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestLayout.h"

#include <string.h>

#include <vector>

namespace {

// W of content at unit distance: the near plane.
constexpr float DEPTH = 1.0f / 1024.0f;

struct Pixels {
    int x0, y0, x1, y1;  // whole pixels from the bottom-left corner, high edges outside
};

// The frame fixture on a screen of the given pixels and units per pixel.
class FrameProjection : public LayoutFixture {
protected:
    void SetUp() override {
        m_savedUnitsPerPixel = FrameGetUnitsPerPixel();
        m_savedScreen = IFrameGetScreenSize();
        LayoutFixture::SetUp();
    }
    void TearDown() override {
        IGrTransformResetStacks();
        LayoutFixture::TearDown();
        IFrameSetUnitsPerPixel(m_savedUnitsPerPixel);
        IFrameSetScreenSize(m_savedScreen.x, m_savedScreen.y);
    }
    void UseScreen(uint32_t widthPixels, uint32_t heightPixels, float unitsPerPixel) {
        IFrameSetUnitsPerPixel(unitsPerPixel);
        IFrameSetScreenSize((float)widthPixels * unitsPerPixel, (float)heightPixels * unitsPerPixel);
        FrameInvalidateLayout(m_rootId);
        FrameLayoutPass();
    }
    // A clipping frame at a rect of its parent's client area, laid out.
    static uint32_t MakeClipping(uint32_t parentId, float x, float y, float w, float h) {
        return MakeLaidOut(parentId, x, y, w, h, FRAME_STYLE_CLIP);
    }
    // What an earlier drawing left on the stacks, which the set-up must not build on.
    static void LoadSomething() {
        GrTransformScaleUniform(GR_TRANSFORM_PROJECTION, 3);
        GrTransformTranslate(GR_TRANSFORM_VIEW, {5, 6, 7});
    }
    static bool IsIdentity(uint32_t transform) {
        const GrMatrix& m = *GrTransformGetMatrix(transform);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                    return false;
        return true;
    }

    float m_savedUnitsPerPixel = 1;
    Vec2 m_savedScreen = {};
};

TEST_F(FrameProjection, MapsTheSnappedAreaOntoTheScreenSquareWithTheCornerOnAPixel) {
    struct Case {
        const char* name;
        float unitsPerPixel;
        float x, y, w, h;        // the frame in the root's client area
        FrameBox area;           // its clip rect snapped outwards
        float cornerX, cornerY;  // its client corner on the nearest pixel
    };
    const Case cases[] = {
        {"whole", 1, 100, 50, 200, 100, {100, 50, 300, 150}, 100, 50},
        {"fractional", 1, 20.4f, 30.6f, 10, 6, {20, 30, 31, 37}, 20, 31},
        {"half units", 0.5f, 10.3f, 5.1f, 20, 12.2f, {10, 5, 30.5f, 17.5f}, 10.5f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseScreen(800, 600, c.unitsPerPixel);
        Frame* frame = IFrameGet(MakeClipping(0, c.x, c.y, c.w, c.h));
        ASSERT_EQ(IFrameRectSnap(frame->rect.m_clipRect), c.area);
        LoadSomething();
        FrameSetupClientProjection(frame);

        const GrMatrix& p = *GrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
        const float w = c.area.x1 - c.area.x0, h = c.area.y1 - c.area.y0;
        const float expected[3][4] = {{2 * DEPTH / w, 0, 0, -DEPTH * (c.area.x0 + c.area.x1) / w},
                                      {0, 2 * DEPTH / h, 0, -DEPTH * (c.area.y0 + c.area.y1) / h},
                                      {0, 0, DEPTH, 0}};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_FLOAT_EQ(p.m[r][col], expected[r][col]) << r << "," << col;
        // The perspective form: the drivers divide by W, which stays the depth factor.
        EXPECT_FALSE(p.flags & GR_MATRIX_ORTHOGRAPHIC);

        const GrMatrix& v = *GrTransformGetMatrix(GR_TRANSFORM_VIEW);
        EXPECT_EQ(v.m[0][3], c.cornerX);
        EXPECT_EQ(v.m[1][3], c.cornerY);
        EXPECT_EQ(v.m[2][3], 1.0f);

        // The client origin and the frame's far corner where the screen square puts them.
        const Vec2 points[2] = {{0, 0}, {c.w, c.h}};
        for (const Vec2& point : points) {
            Vec2 screen;
            GrTransformProjectPoint(&screen, {point.x, point.y, 0});
            EXPECT_NEAR(screen.x, 2 * (c.cornerX + point.x - c.area.x0) / w - 1, 1e-5f);
            EXPECT_NEAR(screen.y, 2 * (c.cornerY + point.y - c.area.y0) / h - 1, 1e-5f);
            // Unprojected on the near plane, the screen point is the client point again.
            Vec3 back;
            GrTransformUnprojectPoint(&back, screen.x, screen.y, 0);
            EXPECT_NEAR(back.x, point.x, 1e-3f);
            EXPECT_NEAR(back.y, point.y, 1e-3f);
            EXPECT_NEAR(back.z, 0, 1e-4f);
        }
        FrameDestroy(IFrameGetId(frame));
    }
}

// The drivers' 4 x 4 clip matrix puts content on the near plane, depth 0, with W 1: it is
// drawn in front of anything and its X and Y are not shrunk by the depth factor.
TEST_F(FrameProjection, ContentLiesOnTheNearPlaneOfTheClipMatrix) {
    Frame* frame = IFrameGet(MakeClipping(0, 20.4f, 30.6f, 10, 6));
    FrameSetupClientProjection(frame);
    float view[16], projection[16];
    GrTransformGetViewProjection(view, projection);
    const float point[4] = {10, 6, 0, 1};  // the frame's high corner, client coordinates
    float eye[4] = {}, clip[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            eye[c] += point[r] * view[r * 4 + c];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            clip[c] += eye[r] * projection[r * 4 + c];
    EXPECT_FLOAT_EQ(clip[3], 1);
    EXPECT_NEAR(clip[2], 0, 1e-6f);
    EXPECT_NEAR(clip[0], 2 * (30 - 20) / 11.0f - 1, 1e-5f);
    EXPECT_NEAR(clip[1], 2 * (37 - 30) / 7.0f - 1, 1e-5f);
}

TEST_F(FrameProjection, TheParentClipVariantUsesTheParentsSnappedClip) {
    uint32_t parent = MakeClipping(0, 10.5f, 10.25f, 60.5f, 40);
    Frame* child = IFrameGet(MakeClipping(parent, 5.3f, 4.6f, 8, 8));
    LoadSomething();
    FrameSetupFrameProjection(child);
    const GrMatrix& p = *GrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
    // Parent clip {10, 10, 71, 51}.
    EXPECT_FLOAT_EQ(p.m[0][0], 2 * DEPTH / 61);
    EXPECT_FLOAT_EQ(p.m[0][3], -DEPTH * 81 / 61);
    EXPECT_FLOAT_EQ(p.m[1][1], 2 * DEPTH / 41);
    EXPECT_FLOAT_EQ(p.m[1][3], -DEPTH * 61 / 41);
    const GrMatrix& v = *GrTransformGetMatrix(GR_TRANSFORM_VIEW);
    EXPECT_EQ(v.m[0][3], 16);  // 15.8
    EXPECT_EQ(v.m[1][3], 15);  // 14.85
}

TEST_F(FrameProjection, AFrameWithoutAVisibleAreaLeavesIdentities) {
    // Laid out outside its clipping parent: an inverted clip rect; never laid out (made after
    // the last layout pass): an empty one.
    uint32_t parent = MakeClipping(0, 100, 100, 50, 50);
    Frame* outside = IFrameGet(MakeClipping(parent, 80, 10, 20, 20));
    Frame* flat = IFrameGet(MakeClipping(0, 10, 10, 30, 0));
    Frame* inParentOfNoArea = IFrameGet(MakeClipping(IFrameGetId(flat), 0, 0, 5, 5));
    Frame* unplaced = IFrameGet(Make(0));
    struct Case {
        const char* name;
        const Frame* frame;
        void (*setup)(const Frame*);
    };
    const Case cases[] = {
        {"unplaced client", unplaced, FrameSetupClientProjection},
        {"outside its parent", outside, FrameSetupClientProjection},
        {"no height", flat, FrameSetupClientProjection},
        {"parent of no height", inParentOfNoArea, FrameSetupFrameProjection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadSomething();
        c.setup(c.frame);
        EXPECT_TRUE(IsIdentity(GR_TRANSFORM_PROJECTION));
        EXPECT_TRUE(IsIdentity(GR_TRANSFORM_VIEW));
    }
}

// ---- Drawn through the device

constexpr uint32_t WIDTH = 96;
constexpr uint32_t HEIGHT = 64;
constexpr uint32_t BACKGROUND = 0xFF203040;
// A checker of one-texel squares, drawn one texel a pixel: a quad that lands between pixels
// blends neighbouring texels under the linear filter, and its edges blend with the background.
constexpr uint32_t CHECKER_DIMS = 64;
constexpr uint32_t LIGHT = 0xFFF0D060;
constexpr uint32_t DARK = 0xFF3070C0;
// Texture operation 0 and the layer flags of an art material: the texture drawn as it is.
constexpr uint32_t TEX_OP = 0;
constexpr uint32_t LAYER_FLAGS = 0x192;
constexpr uint32_t MATERIAL_FLAGS = 0x20003e0;

uint32_t Checker(uint32_t column, uint32_t row) {
    return (column + row) & 1 ? DARK : LIGHT;
}

class FrameProjectionPicture : public FrameProjection {
protected:
    static void SetUpTestSuite() { GlTestUseOffscreen(); }
    void SetUp() override {
        FrameProjection::SetUp();
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
        // With the event layer linked in, the context carries an event context and the clock
        // reads its time.
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        IGrTransformResetStacks();
        ASSERT_NO_FATAL_FAILURE(GlTestOpenDevice(WIDTH, HEIGHT, &m_device, &m_context));
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        const Coord2u dims = {CHECKER_DIMS, CHECKER_DIMS};
        void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
        uint32_t* texels = (uint32_t*)slots[0];
        for (uint32_t row = 0; row < CHECKER_DIMS; ++row)
            for (uint32_t column = 0; column < CHECKER_DIMS; ++column)
                texels[row * CHECKER_DIMS + column] = Checker(column, row);
        HGrTexture texture =
            GrTextureCreate(slots, GR_FORMAT_ARGB_8888, dims, 1,
                            GR_TEXTURE_FULL_SIZE | GR_TEXTURE_ONE_LEVEL | GR_TEXTURE_TRANSFER_OWNERSHIP);
        ASSERT_NE(texture, nullptr);
        m_material = GrMaterialCreate(1, &texture, &TEX_OP, &LAYER_FLAGS, nullptr, nullptr, MATERIAL_FLAGS, 0);
        HandleClose(texture);
        ASSERT_NE(m_material, nullptr);
    }
    void TearDown() override {
        if (m_material)
            HandleClose(m_material);
        if (m_device)
            HandleClose(m_device);
        EXPECT_EQ(GlEglGetRefCount(), 0u);
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrIdShutdown();
        OsSdlRelease();
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
        FrameProjection::TearDown();
    }

    // The quad (client coordinates) drawn alone with the projection just set up, one texel of
    // the checker a pixel from the texture's top-left corner, into the viewport of area as the
    // frame system's command list sets it; the picture, bottom row first. The device samples
    // these materials half a texel back (what the art quads' half-texel insets are made for),
    // so the coordinates start half a texel in.
    std::vector<uint32_t> Draw(const float quad[4], const FrameBox& area) {
        const float u = FrameGetUnitsPerPixel() * CHECKER_DIMS;
        const Vec2 end = {(quad[2] - quad[0]) / u, (quad[3] - quad[1]) / u};
        const float h = 0.5f / CHECKER_DIMS;
        HGrModel model = FrameBuildQuad(quad, {h, h}, {end.x + h, end.y + h}, m_material);
        GrModelSetFrustum(model);
        IGrTextureResetFrameCount();
        IGrTextureEndFrame();
        const FrameBox a = IFrameRectSnap(area);
        const Vec2 screen = IFrameGetScreenSize();
        GrDeviceClear(m_device, 3, BACKGROUND);
        GrDeviceSetViewport(m_device, {a.x0 / screen.x, a.y0 / screen.y, a.x1 / screen.x, a.y1 / screen.y});
        GrDeviceRenderModels(m_device, 1, &model, 0);
        std::vector<uint32_t> top = GlTestRead(m_device, WIDTH, HEIGHT);
        GrDeviceSetViewport(m_device, {0, 0, 1, 1});
        GrDeviceEndFrame(m_device);
        HandleClose(model);
        std::vector<uint32_t> bottom(top.size());
        for (uint32_t y = 0; y < HEIGHT; ++y)
            memcpy(&bottom[y * WIDTH], &top[(HEIGHT - 1 - y) * WIDTH], WIDTH * 4);
        return bottom;
    }
    // Inside the visible rect each pixel is its own texel of the checker, counted from the
    // quad's top-left pixel (quad: its whole pixels, before the clip); the rest is background.
    static void ExpectCovers(const std::vector<uint32_t>& picture, const Pixels& quad, const Pixels& visible) {
        unsigned wrong = 0;
        for (int y = 0; y < (int)HEIGHT; ++y) {
            for (int x = 0; x < (int)WIDTH; ++x) {
                const bool inside = x >= visible.x0 && x < visible.x1 && y >= visible.y0 && y < visible.y1;
                const uint32_t want = inside ? Checker(x - quad.x0, quad.y1 - 1 - y) : BACKGROUND;
                const uint32_t pixel = picture[y * WIDTH + x] | 0xFF000000;
                if (pixel != want && ++wrong <= 8)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel << ", not " << want;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }

    PropContext* m_prop = nullptr;
    HGrDevice m_device = nullptr;
    GlContext* m_context = nullptr;
    HGrMaterial m_material = nullptr;
};

TEST_F(FrameProjectionPicture, AClientQuadLandsOnItsPixels) {
    struct Case {
        const char* name;
        float unitsPerPixel;
        float x, y, w, h;  // the frame
        float quad[4];     // client coordinates
        Pixels pixels;     // where the quad's corners land
        Pixels visible;    // the part of it inside the snapped clip
    };
    const Case cases[] = {
        {"whole", 1, 8, 4, 40, 30, {0, 0, 10, 6}, {8, 4, 18, 10}, {8, 4, 18, 10}},
        // Corner (20.4, 30.6) drawn at (20, 31); the clip {20.4, 30.6, 30.4, 36.6} snaps to
        // {20, 30, 31, 37}.
        {"fractional", 1, 20.4f, 30.6f, 10, 6, {0, 0, 10, 6}, {20, 31, 30, 37}, {20, 31, 30, 37}},
        {"fractional inside", 1, 20.6f, 10.4f, 30, 20, {3, 2, 17, 9}, {24, 12, 38, 19}, {24, 12, 38, 19}},
        // Overhanging the frame: cut at the snapped clip {50, 20, 71, 31}.
        {"cut at the clip", 1, 50.5f, 20.5f, 20, 10, {-5, -5, 30, 30}, {46, 16, 81, 51}, {50, 20, 71, 31}},
        // Two pixels a unit: corner (10.3, 5.1) drawn at (10.5, 5), pixels (21, 10).
        {"half units", 0.5f, 10.3f, 5.1f, 20, 12, {0, 0, 5, 4}, {21, 10, 31, 18}, {21, 10, 31, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseScreen(WIDTH, HEIGHT, c.unitsPerPixel);
        Frame* frame = IFrameGet(MakeClipping(0, c.x, c.y, c.w, c.h));
        FrameSetupClientProjection(frame);
        ExpectCovers(Draw(c.quad, frame->rect.m_clipRect), c.pixels, c.visible);
        FrameDestroy(IFrameGetId(frame));
    }
}

// The frame layers' projection: the child's client coordinates, the parent's snapped clip
// {10, 10, 71, 51} as the area; the quad from (6, 5) to (36, 35) is cut at the clip's low edges.
TEST_F(FrameProjectionPicture, AFrameQuadLandsOnItsPixelsInTheParentClip) {
    UseScreen(WIDTH, HEIGHT, 1);
    uint32_t parent = MakeClipping(0, 10.5f, 10.25f, 60.5f, 40);
    Frame* child = IFrameGet(MakeClipping(parent, 5.3f, 4.6f, 8, 8));
    FrameSetupFrameProjection(child);
    const float quad[4] = {-10, -10, 20, 20};
    ExpectCovers(Draw(quad, IFrameGetParentClip(child)), {6, 5, 36, 35}, {10, 10, 36, 35});
}

}  // namespace
