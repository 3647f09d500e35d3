#include "Engine/Frame/FrImgList.h"

#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

// A modifiable ARGB 8888 texture of one colour.
HGrTexture Solid(Coord2u dims, uint32_t colour) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        ((uint32_t*)slots[0])[i] = colour;
    return GrTextureCreate(slots, GR_FORMAT_ARGB_8888, dims, 1,
                           GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_ONE_LEVEL | GR_TEXTURE_TRANSFER_OWNERSHIP);
}

uint32_t Pixel(HGrTexture texture, uint32_t x, uint32_t y) {
    const CIGrTexture2dData* data = IGrTextureGet(texture)->m_data;
    return ((const uint32_t*)data->m_bits[0])[y * data->m_dims[0] + x];
}

const CRefObject* MaterialObject(HGrMaterial material) {
    return HandleGetObject(material, GR_MATERIAL_ACCESS_KEY);
}

class FrameImageLists : public ::testing::Test {
protected:
    void TearDown() override {
        IGrTextureResetFrameCount();
        IGrTextureEndFrame();
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        IGrIdShutdown();
    }
};

}  // namespace

TEST_F(FrameImageLists, ACreatedListHasOneImagePerPage) {
    struct Case {
        Coord2u img;
        Coord2u page;
    };
    const Case cases[] = {{{40, 40}, {64, 64}}, {{32, 20}, {32, 32}}, {{1, 3}, {1, 4}}, {{512, 300}, {512, 512}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.img.x << " x " << c.img.y);
        HFrameImageList list = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, c.img);
        Coord2u page = IFrameImageListGetPageDims(list);
        EXPECT_EQ(page.x, c.page.x);
        EXPECT_EQ(page.y, c.page.y);
        Vec2 dims = FrameImageListGetDims(list);
        EXPECT_EQ(dims.x, (float)c.img.x);
        EXPECT_EQ(dims.y, (float)c.img.y);
        HandleClose(list);
    }
}

TEST_F(FrameImageLists, CellsOfCreatedAndLoadedLists) {
    HFrameImageList created = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {40, 40});
    HFrameImageList loaded =
        FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {32, 32}, {256, 256}, u"art/icons.tga", 100);
    ASSERT_NE(loaded, nullptr);
    struct Case {
        HFrameImageList list;
        uint32_t index;
        uint32_t page;
        Coord2u pos;
    };
    const Case cases[] = {
        {created, 0, 0, {0, 0}},   {created, 5, 5, {0, 0}},    {loaded, 0, 0, {0, 0}},
        {loaded, 1, 0, {32, 0}},   {loaded, 7, 0, {224, 0}},   {loaded, 8, 0, {0, 32}},
        {loaded, 9, 0, {32, 32}},  {loaded, 63, 0, {224, 224}}, {loaded, 64, 1, {0, 0}},
        {loaded, 99, 1, {96, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        uint32_t page = 99;
        Coord2u pos = {99, 99};
        IFrameImageListGetCell(c.list, c.index, &page, &pos);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(pos.x, c.pos.x);
        EXPECT_EQ(pos.y, c.pos.y);
    }
    HandleClose(created);
    HandleClose(loaded);
}

TEST_F(FrameImageLists, ImageCoordinatesAreInsetByHalfATexel) {
    HFrameImageList created = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {40, 40});
    HFrameImageList loaded =
        FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {32, 32}, {256, 256}, u"art/icons.tga", 100);
    for (int i = 0; i < 6; ++i)
        FrameImageListAllocIndex(created);
    struct Case {
        HFrameImageList list;
        uint32_t index;
        Vec2 pos, dims;
    };
    const Case cases[] = {
        {created, 5, {0.5f / 64, 0.5f / 64}, {39.0f / 64, 39.0f / 64}},
        {loaded, 9, {32.5f / 256, 32.5f / 256}, {31.0f / 256, 31.0f / 256}},
        {loaded, 64, {0.5f / 256, 0.5f / 256}, {31.0f / 256, 31.0f / 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Vec2 pos = {}, dims = {};
        HGrMaterial material = FrameImageListGetImage(c.list, c.index, &dims, &pos);
        EXPECT_NE(material, nullptr);
        EXPECT_FLOAT_EQ(pos.x, c.pos.x);
        EXPECT_FLOAT_EQ(pos.y, c.pos.y);
        EXPECT_FLOAT_EQ(dims.x, c.dims.x);
        EXPECT_FLOAT_EQ(dims.y, c.dims.y);
        HandleClose(material);
    }
    // A composed image sits in a texture of its own, rounded up to powers of two.
    Vec2 pos = {}, dims = {};
    HGrTexture image = FrameImageListCreateImage(created, 5, &dims, &pos);
    EXPECT_FLOAT_EQ(pos.x, 0.5f / 64);
    EXPECT_FLOAT_EQ(dims.y, 39.0f / 64);
    HandleClose(image);
    HandleClose(created);
    HandleClose(loaded);
}

TEST_F(FrameImageLists, IndicesAreReusedLastFreedFirst) {
    HFrameImageList list = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {16, 16});
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(FrameImageListAllocIndex(list), i);
    FrameImageListFreeIndex(list, 3);
    FrameImageListFreeIndex(list, 7);
    EXPECT_EQ(FrameImageListAllocIndex(list), 7u);
    EXPECT_EQ(FrameImageListAllocIndex(list), 3u);
    EXPECT_EQ(FrameImageListAllocIndex(list), 10u);
    HandleClose(list);
}

TEST_F(FrameImageLists, PagesAreMadeOnFirstWriteAndMaterialsFollowThem) {
    HFrameImageList list =
        FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {32, 32}, {256, 256}, u"art/icons.tga", 100);
    EXPECT_NE(IFrameImageListGetPage(list, 0, 0), nullptr);  // the art
    EXPECT_EQ(IFrameImageListGetPage(list, 0, 1), nullptr);
    FrameImageListAddImage(list, GR_FORMAT_ARGB_8888, 0, 0);

    HGrTexture red = Solid({32, 32}, 0xFFFF0000);
    FrameImageListCopyTexture(list, 64, red, {0, 0}, 0, 0);
    EXPECT_NE(IFrameImageListGetPage(list, 0, 1), nullptr);
    EXPECT_EQ(IFrameImageListGetPage(list, 1, 1), nullptr);

    Vec2 pos, dims;
    HGrMaterial before = FrameImageListGetImage(list, 64, &dims, &pos);
    HGrMaterial again = FrameImageListGetImage(list, 65, &dims, &pos);
    EXPECT_EQ(MaterialObject(before), MaterialObject(again)) << "one material per page";
    // Writing the second layer adds its page texture; the page's material is made anew.
    FrameImageListCopyTexture(list, 64, red, {0, 0}, 0, 2);
    EXPECT_NE(IFrameImageListGetPage(list, 1, 1), nullptr);
    HGrMaterial after = FrameImageListGetImage(list, 64, &dims, &pos);
    EXPECT_NE(MaterialObject(after), MaterialObject(before));
    HandleClose(before);
    HandleClose(again);
    HandleClose(after);
    HandleClose(red);
    HandleClose(list);
}

TEST_F(FrameImageLists, CopiesLandInTheCell) {
    HFrameImageList list = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {8, 8});
    HFrameImageList other = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {8, 8});
    for (int i = 0; i < 3; ++i) {
        FrameImageListAllocIndex(list);
        FrameImageListAllocIndex(other);
    }
    HGrTexture green = Solid({8, 8}, 0xFF00FF00);
    HGrTexture blue = Solid({4, 4}, 0xFF0000FF);
    FrameImageListCopyTexture(other, 1, green, {0, 0}, 0, 0);
    FrameImageListCopyImage(list, 2, other, 1, 0);
    // A smaller rect at an offset inside the cell.
    const int32_t offset[2] = {2, 4};
    const uint32_t rect[4] = {0, 0, 2, 2};
    FrameImageListCopyTextureRect(list, 2, offset, blue, rect, 0, 0);

    Vec2 pos, dims;
    HGrTexture image = FrameImageListCreateImage(list, 2, &dims, &pos);
    IGrTextureResetFrameCount();
    IGrTextureEndFrame();
    EXPECT_EQ(Pixel(image, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(image, 7, 7), 0xFF00FF00u);
    EXPECT_EQ(Pixel(image, 2, 4), 0xFF0000FFu);
    EXPECT_EQ(Pixel(image, 3, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(image, 4, 5), 0xFF00FF00u);
    HandleClose(image);
    HandleClose(green);
    HandleClose(blue);
    HandleClose(list);
    HandleClose(other);
}

TEST_F(FrameImageLists, ALoadThatCannotDescribeAListGivesNone) {
    struct Case {
        const char* name;
        Coord2u img, art;
        const char16_t* file;
    };
    const Case cases[] = {
        {"no file", {32, 32}, {256, 256}, nullptr},
        {"no image width", {0, 32}, {256, 256}, u"a.tga"},
        {"no image height", {32, 0}, {256, 256}, u"a.tga"},
        {"art narrower than an image", {32, 32}, {16, 256}, u"a.tga"},
        {"art lower than an image", {32, 32}, {256, 16}, u"a.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, c.img, c.art, c.file, 4), nullptr);
    }
}

TEST(FrameImageListsDeathTest, MisuseStops) {
    HFrameImageList list = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {8, 8});
    HFrameImageList wider = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, {16, 8});
    FrameImageListAllocIndex(list);
    FrameImageListAllocIndex(list);
    FrameImageListAllocIndex(wider);
    FrameImageListFreeIndex(list, 1);
    Vec2 pos, dims;
    EXPECT_DEATH(FrameImageListFreeIndex(list, 1), "index != \\*ptr");
    EXPECT_DEATH(FrameImageListFreeIndex(list, 2), "index < m_nextIndex");
    EXPECT_DEATH(FrameImageListGetImage(list, 0, nullptr, &pos), "texDims");
    EXPECT_DEATH(FrameImageListGetImage(list, 0, &dims, nullptr), "texPos");
    EXPECT_DEATH(FrameImageListCopyImage(list, 0, wider, 0, 0), "m_imgDims == srcList.m_imgDims");
    EXPECT_DEATH(FrameImageListAllocIndex(nullptr), "imgList");
    FrameImageListAddImage(list, GR_FORMAT_ARGB_8888, 0, 0);
    EXPECT_DEATH(FrameImageListAddImage(list, GR_FORMAT_ARGB_8888, 0, 0), "layer < LAYERS");
    HandleClose(list);
    HandleClose(wider);
}
