// Frame models drawn through the device front end by the OpenGL ES driver on Mesa's
// llvmpipe into a fixed-size pbuffer, against committed pictures (MG_UPDATE_PICTURES=1
// writes them): a nine-part grid over a fixture art at three sizes, an image-list page, a
// paragraph in each alignment, and what the driver makes of an outline.

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"

#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrTestArt.h"
#include "Engine/Frame/FrTestGlPicture.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestPicture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 256;
constexpr uint32_t HEIGHT = 256;
constexpr float DEPTH = 200;
constexpr float MIDDLE = 100;
constexpr uint32_t BACKGROUND = 0xFF203040;
constexpr int CHANNEL_TOLERANCE = 3;
constexpr size_t MAX_DIFFERING = 24;
// Texture operation 0 and no layer flags beyond the standard ones: the art is drawn as it is.
constexpr uint32_t TEX_OP = 0;

std::string Reference(const std::string& name) {
    return std::string(MG_FRAME_TEST_DATA) + "/" + name + ".png";
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A 32 x 32 art with 8-texel margins: each of the nine parts its own colour, with a
// one-texel darker frame around the whole, so stretched and kept parts tell apart.
std::vector<uint32_t> GridArt() {
    std::vector<uint32_t> art(32 * 32);
    const uint32_t colors[3][3] = {{0xFFE04040, 0xFF40C040, 0xFFE0A020},
                                   {0xFF4080E0, 0xFFF0F0F0, 0xFF8040C0},
                                   {0xFF40C0C0, 0xFFC0C040, 0xFFC04080}};
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint32_t col = x < 8 ? 0 : x < 24 ? 1 : 2, row = y < 8 ? 0 : y < 24 ? 1 : 2;
            const bool edge = x == 0 || y == 0 || x == 31 || y == 31;
            art[y * 32 + x] = edge ? 0xFF101010 : colors[row][col];
        }
    }
    return art;
}

class FramePictureTest : public FrameGlPictureFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenDevice("FramePicture", WIDTH, HEIGHT, 1000));
        // One unit a pixel, y up; the models' z of 0 moved into the view's depth range.
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, (float)WIDTH, (float)HEIGHT}, DEPTH);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformTranslate(GR_TRANSFORM_VIEW, {0, 0, MIDDLE});
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        IFrameSetUnitsPerPixel(1);
    }
    void TearDown() override {
        for (HGrModel model : m_models)
            HandleClose(model);
        for (HandleRec* handle : m_handles)
            HandleClose(handle);
        FrameFlushArtCache();
        IFrameFontReset();
        CloseDevice();
    }

    // An ARGB art written as a TGA file; its path.
    std::u16string WriteArt(const std::string& name, const std::vector<uint32_t>& argb, Coord2u dims) {
        return FrameTestWriteArt(m_folder, name, argb, dims);
    }
    // Waits for a texture's file read and applies it.
    static void Ready(HGrTexture texture) {
        ASSERT_NE(texture, nullptr);
        IGrTexturePrepare(IGrTextureGet(texture));
        ASSERT_TRUE(IGrTextureIsReady(IGrTextureGet(texture)));
        const CIGrTexture2dData* data = IGrTextureGet(texture)->m_data;
        // A file that failed would be the transparent placeholder.
        ASSERT_TRUE(data->m_valid);
        ASSERT_NE(data->m_bits, nullptr);
    }
    void Add(HGrModel model) {
        ASSERT_NE(model, nullptr);
        m_models.push_back(model);
    }
    void Shot(const std::string& name) {
        for (HGrModel model : m_models)
            GrModelSetFrustum(model);
        IGrTextureResetFrameCount();
        IGrTextureEndFrame();
        GrDeviceClear(m_device, 3, BACKGROUND);
        GrDeviceRenderModels(m_device, (uint32_t)m_models.size(), m_models.data(), 0);
        TestExpectDevicePicture(Reference(name), m_device, WIDTH, HEIGHT, CHANNEL_TOLERANCE, MAX_DIFFERING);
    }

    std::vector<HGrModel> m_models;
    std::vector<HandleRec*> m_handles;
};

}  // namespace

// Wide: the corners keep their 8 texels and the edges stretch. Exactly l + r wide: the
// middle column is gone, the corners whole. Half that: the corners shrink to 4 units.
TEST_F(FramePictureTest, NinePartGridAtThreeSizes) {
    const std::u16string art = WriteArt("grid.tga", GridArt(), {32, 32});
    const float margins[4] = {8, 8, 8, 8};
    const float rects[3][4] = {{16, 120, 240, 240}, {16, 16, 32, 100}, {80, 40, 88, 60}};
    for (const float* rect : rects)
        Add(FrameBuildArtGrid(rect, margins, art.c_str(), {32, 32}, TEX_OP, 0));
    ASSERT_NO_FATAL_FAILURE(Ready(IFrameArtCacheFind(art.c_str())));
    Shot("grid");
}

// A 64 x 64 art of sixteen 16 x 16 images, each its own colour with a dark first row, drawn
// through the list's page material; index 16 on the second page written from a texture.
TEST_F(FramePictureTest, ImageListPage) {
    std::vector<uint32_t> pixels(64 * 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t index = y / 16 * 4 + x / 16;
            const uint32_t color = 0xFF000000 | (index * 15 + 30) << 16 | (255 - index * 12) << 8 | (index * 7 + 60);
            pixels[y * 64 + x] = y % 16 == 0 ? 0xFF000000 : color;
        }
    }
    const std::u16string art = WriteArt("icons.tga", pixels, {64, 64});
    HFrameImageList list = FrameImageListLoad(GR_FORMAT_ARGB_8888, TEX_OP, 0, {16, 16}, {64, 64}, art.c_str(), 16);
    ASSERT_NE(list, nullptr);
    m_handles.push_back(list);
    ASSERT_NO_FATAL_FAILURE(Ready(IFrameImageListGetPage(list, 0, 0)));
    EXPECT_EQ(FrameImageListAllocIndex(list), 16u);
    std::vector<uint32_t> white(16 * 16, 0xFFFFFFFF);
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {16, 16}, 1, nullptr);
    memcpy(slots[0], white.data(), white.size() * 4);
    HGrTexture source = GrTextureCreate(slots, GR_FORMAT_ARGB_8888, {16, 16}, 1,
                                        GR_TEXTURE_ONE_LEVEL | GR_TEXTURE_TRANSFER_OWNERSHIP);
    m_handles.push_back(source);
    FrameImageListCopyTexture(list, 16, source, {0, 0}, 0, 0);
    for (uint32_t index = 0; index < 17; ++index) {
        Vec2 dims, pos;
        HGrMaterial material = FrameImageListGetImage(list, index, &dims, &pos);
        const float x = 8 + (float)(index % 6) * 40, y = 200 - (float)(index / 6) * 40;
        const float rect[4] = {x, y, x + 32, y + 32};
        Add(FrameBuildQuad(rect, pos, {pos.x + dims.x, pos.y + dims.y}, material));
        HandleClose(material);
    }
    Shot("imagelist");
}

// The same paragraph left, centred and right in three bands, broken at its spaces.
TEST_F(FramePictureTest, ParagraphInEachAlignment) {
    const std::string file = std::string(MG_FONT_FIXTURES) + "/Latin16x14_0021.fnt";
    const std::u16string name = Wide(file);
    const char16_t* names[] = {name.c_str()};
    const FrameFontRange ranges[] = {{0x21, 0xA1}};
    FrameFontRegister(0, 0, 0, 0, {16, 14}, 1, names, ranges, 0);
    FrameRegisterTextStyle(0, 0, 0, 0xFFF0E0C0, nullptr);
    FrameText text;
    text.m_style = 0;
    const char16_t* paragraph = u"The quick brown fox jumps over the lazy dog.";
    const uint32_t flags[3] = {0, FRAME_TEXT_CENTER, FRAME_TEXT_RIGHT};
    for (int i = 0; i < 3; ++i) {
        const float top = 250 - (float)i * 84;
        const float rect[4] = {8 + (float)i * 40, top - 80, 168 + (float)i * 40, top};
        TArray<HGrModel> models;
        FrameLayoutText(&text, paragraph, -1, rect, flags[i], 0, 0, 0, nullptr, &models);
        EXPECT_GE(models.Count(), 2u);
        for (unsigned m = 0; m < models.Count(); ++m)
            Add(models[m]);
    }
    Shot("paragraph");
}

// The outline's edges are degenerate triangles (two of their corners the same vertex): the
// driver draws triangles, so they cover no pixel and nothing of the outline shows. A quad
// drawn beside it shows that the pipeline draws frame models at all.
TEST_F(FramePictureTest, AnOutlineDrawsNothingAsTriangles) {
    const std::u16string art = WriteArt("grid.tga", GridArt(), {32, 32});
    const float outline[4] = {20, 20, 200, 120};
    const float quad[4] = {40, 160, 72, 192};
    Add(FrameBuildOutline(outline, 0xFFFFFFFF, 0xFFFFFFFF));
    Add(FrameBuildArtQuad(quad, art.c_str(), {32, 32}, {8, 8}, {16, 16}, TEX_OP, 0));
    ASSERT_NO_FATAL_FAILURE(Ready(IFrameArtCacheFind(art.c_str())));
    for (HGrModel model : m_models)
        GrModelSetFrustum(model);
    GrDeviceClear(m_device, 3, BACKGROUND);
    GrDeviceRenderModels(m_device, (uint32_t)m_models.size(), m_models.data(), 0);
    std::vector<uint32_t> shot = GlTestRead(m_device, WIDTH, HEIGHT);
    auto lit = [&shot](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        size_t n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                n += (shot[(HEIGHT - 1 - y) * WIDTH + x] & 0xFFFFFF) != (BACKGROUND & 0xFFFFFF);
        return n;
    };
    // Rows counted from the bottom: everything up to above the outline stays background.
    EXPECT_EQ(lit(0, 0, WIDTH, 140), 0u);
    EXPECT_EQ(lit(44, 164, 68, 188), 24u * 24u);
}
