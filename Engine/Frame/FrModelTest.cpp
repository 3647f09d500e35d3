#include "Engine/Frame/FrModel.h"

#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

struct ModelData {
    std::vector<FrameModelVertex> vertices;
    std::vector<uint16_t> indices;
};

const GrSubmodel& Submodel(HGrModel model) {
    return IGrModelGet(model)->m_submodel[0];
}

ModelData DataOf(HGrModel model) {
    const CIGrGeosetData* data = Submodel(model).m_geoset->m_data;
    const FrameModelVertex* v = (const FrameModelVertex*)data->m_vertices.Ptr();
    ModelData out;
    out.vertices.assign(v, v + data->m_vertexCount);
    out.indices.assign(data->m_index.Ptr(), data->m_index.Ptr() + data->m_indexCount);
    return out;
}

// The first texture row of a model's material.
std::vector<uint32_t> TextureRow(HGrModel model, uint32_t row) {
    const CIGrTexture2dData* data = Submodel(model).m_material->m_textureSet->m_texture[0]->m_data;
    const uint32_t* texels = (const uint32_t*)data->m_bits[0];
    return std::vector<uint32_t>(texels + row * data->m_dims[0], texels + (row + 1) * data->m_dims[0]);
}

void ExpectVertex(const FrameModelVertex& v, float x, float y, float u, float t) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_EQ(v.z, 0);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, t);
}

class FrameModels : public ::testing::Test {
protected:
    void TearDown() override {
        FrameFlushArtCache();
        EXPECT_EQ(IFrameArtCacheCount(), 0u);
    }
};

}  // namespace

TEST_F(FrameModels, AQuadMapsTheTextureTopToTheHighEdge) {
    HGrTexture texture = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {4, 4}, 0, 0);
    const uint32_t op = 0, flags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, 0);
    const float rect[4] = {10, 20, 30, 60};
    HGrModel model = FrameBuildQuad(rect, {0.25f, 0.125f}, {0.75f, 0.5f}, material);
    ModelData d = DataOf(model);
    ASSERT_EQ(d.vertices.size(), 4u);
    ExpectVertex(d.vertices[0], 10, 20, 0.25f, 0.5f);
    ExpectVertex(d.vertices[1], 30, 20, 0.75f, 0.5f);
    ExpectVertex(d.vertices[2], 10, 60, 0.25f, 0.125f);
    ExpectVertex(d.vertices[3], 30, 60, 0.75f, 0.125f);
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(IGrModelGetDebugId(IGrModelGet(model)), FRAME_MODEL_DEBUG_ID);
    EXPECT_EQ(IGrModelGet(model)->m_category, FRAME_MODEL_CATEGORY);
    HandleClose(model);
    HandleClose(material);
    HandleClose(texture);
}

TEST_F(FrameModels, AnArtQuadIsInsetByHalfATexel) {
    const float rect[4] = {0, 0, 16, 16};
    HGrModel model = FrameBuildArtQuad(rect, u"art/frame.tga", {256, 128}, {32, 0}, {16, 16}, 0, 0);
    ModelData d = DataOf(model);
    ASSERT_EQ(d.vertices.size(), 4u);
    const float ua = 32.5f / 256, ub = 47.5f / 256, va = 0.5f / 128, vb = 15.5f / 128;
    ExpectVertex(d.vertices[0], 0, 0, ua, vb);
    ExpectVertex(d.vertices[1], 16, 0, ub, vb);
    ExpectVertex(d.vertices[2], 16, 16, ub, va);
    ExpectVertex(d.vertices[3], 0, 16, ua, va);
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    HandleClose(model);
}

TEST_F(FrameModels, BlendingTextureOperationsSortAfterTheRest) {
    const float rect[4] = {0, 0, 8, 8};
    HGrTexture texture = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {4, 4}, 0, 0);
    for (uint32_t op : {0u, 12u, 13u, 20u}) {
        SCOPED_TRACE(op);
        HGrModel model = FrameBuildArtQuad(rect, u"art/frame.tga", {64, 64}, {0, 0}, {8, 8}, op, 0);
        // Below 13 the material picks its own order, as for sort order 0.
        const uint32_t layerFlags = 0x192;
        HGrMaterial reference =
            GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, 0x20003e0, 0);
        const uint32_t expected =
            op >= 13 ? 12u : static_cast<GrMaterial*>(HandleGetObject(reference, GR_MATERIAL_ACCESS_KEY))->m_sortOrder;
        EXPECT_EQ(Submodel(model).m_material->m_sortOrder, expected);
        HandleClose(reference);
        HandleClose(model);
    }
    HandleClose(texture);
}

TEST_F(FrameModels, NinePartGrids) {
    // Art 64 x 32; h and k are half texels.
    const float h = 0.5f / 64, k = 0.5f / 32;
    struct Case {
        const char* name;
        float rect[4];
        float margins[4];  // left, bottom, right, top
        float x[4], u[4];
        float y[4], v[4];  // v of each row, from the low edge
    };
    const float u8 = 8.0f / 64 * (1 - 2 * h) + h, u56 = (1 - 8.0f / 64) * (1 - 2 * h) + h;
    const float v6lo = 1 - (6.0f / 32 * (1 - 2 * k) + k), v6hi = 6.0f / 32 * (1 - 2 * k) + k;
    const Case cases[] = {
        {"wide and high", {0, 0, 100, 50}, {8, 6, 8, 6},
         {0, 8, 92, 100}, {h, u8, u56, 1 - h},
         {0, 6, 44, 50}, {1 - k, v6lo, v6hi, k}},
        {"exactly l + r wide: an empty middle, corners kept", {10, 0, 26, 50}, {8, 6, 8, 6},
         {10, 18, 18, 26}, {h, 8.0f / 64, 1 - 8.0f / 64, 1 - h},
         {0, 6, 44, 50}, {1 - k, v6lo, v6hi, k}},
        {"half as wide: corners shrink in proportion", {10, 0, 18, 50}, {8, 6, 8, 6},
         {10, 14, 14, 18}, {h, 4.0f / 64, 1 - 4.0f / 64, 1 - h},
         {0, 6, 44, 50}, {1 - k, v6lo, v6hi, k}},
        {"unequal margins split l : r", {0, 0, 8, 50}, {2, 6, 6, 6},
         {0, 2, 2, 8}, {h, 2.0f / 64, 1 - 6.0f / 64, 1 - h},
         {0, 6, 44, 50}, {1 - k, v6lo, v6hi, k}},
        {"no margins and no width: the split sits at the low edge", {10, 0, 10, 50}, {0, 6, 0, 6},
         {10, 10, 10, 10}, {h, 0, 1, 1 - h},
         {0, 6, 44, 50}, {1 - k, v6lo, v6hi, k}},
        {"rows too low: the proportional split", {0, 0, 100, 6}, {8, 2, 8, 6},
         {0, 8, 92, 100}, {h, u8, u56, 1 - h},
         {0, 1.5f, 1.5f, 6}, {1 - k, 1 - 1.5f / 32, 4.5f / 32, k}},
        {"a mirrored rect", {100, 0, 0, 50}, {8, 6, 8, 6},
         {100, 92, 8, 0}, {h, u8, u56, 1 - h},
         {0, 6, 44, 50}, {1 - k, v6lo, v6hi, k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameModelVertex vertices[16];
        uint16_t indices[54];
        IFrameBuildGridVertices(c.rect, c.margins, {64, 32}, vertices, indices);
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
                ExpectVertex(vertices[row * 4 + col], c.x[col], c.y[row], c.u[col], c.v[row]);
            }
        }
    }
}

TEST_F(FrameModels, UnequalVerticalMarginsCutEachTextureRowWithItsOwnEdge) {
    const float k = 0.5f / 32;
    const float rect[4] = {0, 0, 100, 50}, margins[4] = {8, 4, 8, 10};
    FrameModelVertex vertices[16];
    uint16_t indices[54];
    IFrameBuildGridVertices(rect, margins, {64, 32}, vertices, indices);
    EXPECT_FLOAT_EQ(vertices[4].y, 4);
    EXPECT_FLOAT_EQ(vertices[4].v, 1 - (4.0f / 32 * (1 - 2 * k) + k));
    EXPECT_FLOAT_EQ(vertices[8].y, 40);
    EXPECT_FLOAT_EQ(vertices[8].v, 10.0f / 32 * (1 - 2 * k) + k);
}

TEST_F(FrameModels, AGridIsNineCellsOfTwoTriangles) {
    const float rect[4] = {0, 0, 100, 50}, margins[4] = {8, 6, 8, 6};
    HGrModel model = FrameBuildArtGrid(rect, margins, u"art/grid.tga", {64, 32}, 0, 0);
    ModelData d = DataOf(model);
    EXPECT_EQ(d.vertices.size(), 16u);
    ASSERT_EQ(d.indices.size(), 54u);
    // The first cell and the centre.
    EXPECT_EQ(std::vector<uint16_t>(d.indices.begin(), d.indices.begin() + 6),
              (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    EXPECT_EQ(std::vector<uint16_t>(d.indices.begin() + 24, d.indices.begin() + 30),
              (std::vector<uint16_t>{5, 9, 6, 6, 9, 10}));
    // Every crossing is used by some cell.
    std::vector<int> used(16, 0);
    for (uint16_t i : d.indices)
        ++used[i];
    for (int n : used)
        EXPECT_GT(n, 0);
    HandleClose(model);
}

TEST_F(FrameModels, OutlinesCarryTheirDashPattern) {
    const float rect[4] = {10, 20, 74, 36};  // 64 x 16
    struct Case {
        uint32_t mask;
        uint32_t on, off;  // texels on, then off, repeating
    };
    const Case cases[] = {{0xFFFFFFFF, 32, 0}, {0x0000FFFF, 16, 16}, {0x0F0F0F0F, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        HGrModel model = FrameBuildOutline(rect, 0xFF20C040, c.mask);
        for (uint32_t row : {0u, 17u, 31u}) {
            std::vector<uint32_t> texels = TextureRow(model, row);
            ASSERT_EQ(texels.size(), 32u);
            for (uint32_t i = 0; i < 32; ++i)
                EXPECT_EQ(texels[i], i % (c.on + c.off) < c.on ? 0xFF20C040u : 0u) << i;
        }
        ModelData d = DataOf(model);
        ASSERT_EQ(d.vertices.size(), 8u);
        ExpectVertex(d.vertices[0], 10, 20, 0, 0);
        ExpectVertex(d.vertices[1], 74, 20, 2, 0);
        ExpectVertex(d.vertices[2], 10, 36, 0, 0);
        ExpectVertex(d.vertices[3], 74, 36, 2, 0);
        ExpectVertex(d.vertices[4], 10, 20, 0, 0);
        ExpectVertex(d.vertices[5], 10, 36, 0.5f, 0);
        ExpectVertex(d.vertices[6], 74, 20, 0, 0);
        ExpectVertex(d.vertices[7], 74, 36, 0.5f, 0);
        EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7}));
        HandleClose(model);
    }
}

TEST_F(FrameModels, TheArtCacheKeepsOneTexturePerNameIgnoringCase) {
    const float rect[4] = {0, 0, 8, 8};
    HGrModel a = FrameBuildArtQuad(rect, u"Art/Button.tga", {64, 64}, {0, 0}, {8, 8}, 0, 0);
    HGrModel b = FrameBuildArtQuad(rect, u"art/button.TGA", {64, 64}, {8, 0}, {8, 8}, 0, 0);
    HGrModel c = FrameBuildArtQuad(rect, u"art/other.tga", {64, 64}, {0, 0}, {8, 8}, 0, 0);
    EXPECT_EQ(IFrameArtCacheCount(), 2u);
    // A file that is not there still leaves its texture in the cache.
    HGrTexture texture = IFrameArtCacheFind(u"ART/BUTTON.TGA");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Submodel(a).m_material->m_textureSet->m_texture[0], IGrTextureGet(texture));
    EXPECT_EQ(Submodel(b).m_material->m_textureSet->m_texture[0], IGrTextureGet(texture));
    // Models keep their textures past a flush.
    FrameFlushArtCache();
    EXPECT_EQ(IFrameArtCacheCount(), 0u);
    EXPECT_EQ(IFrameArtCacheFind(u"art/button.tga"), nullptr);
    EXPECT_NE(Submodel(a).m_material->m_textureSet->m_texture[0], nullptr);
    HandleClose(a);
    HandleClose(b);
    HandleClose(c);
}

namespace {

class FrameProjections : public LayoutFixture {
protected:
    void TearDown() override {
        IGrTransformResetStacks();
        LayoutFixture::TearDown();
    }
    static GrMatrix Projection() { return *GrTransformGetMatrix(GR_TRANSFORM_PROJECTION); }
    static void ExpectSame(const GrMatrix& a, const GrMatrix& b) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(a.m[r][c], b.m[r][c]) << r << "," << c;
        EXPECT_EQ(a.flags, b.flags);
    }
};

}  // namespace

TEST_F(FrameProjections, AThreeDimensionalViewHasTheClipRectsAspect) {
    uint32_t frame = MakeLaidOut(0, 100, 100, 200, 100, FRAME_STYLE_CLIP);
    ASSERT_EQ(FrameGetClipRect(frame), (FrameBox{100, 100, 300, 200}));
    struct Case {
        uint32_t type;
        float fov;  // as GrTransformPerspective receives it
    };
    const Case cases[] = {
        {GR_PERSPECTIVE_DIAGONAL, 0.8f},
        {GR_PERSPECTIVE_HORIZONTAL, GrPerspectiveConvertFov(0.8f, 1.3333334f, 0, GR_PERSPECTIVE_HORIZONTAL)},
        {GR_PERSPECTIVE_VERTICAL, GrPerspectiveConvertFov(0.8f, 1.3333334f, 0, GR_PERSPECTIVE_VERTICAL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, c.fov, 500, 2.0f, c.type);
        const GrMatrix expected = Projection();
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformScaleUniform(GR_TRANSFORM_PROJECTION, 3);  // anything left from before is dropped
        FrameSetProjection(frame, 0.8f, 500, c.type);
        ExpectSame(Projection(), expected);
    }
}

TEST_F(FrameProjections, AFrameWithoutAVisibleAreaLeavesTheIdentity) {
    uint32_t frame = Make(0);  // never laid out: no clip rect
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    const GrMatrix identity = Projection();
    GrTransformScaleUniform(GR_TRANSFORM_PROJECTION, 3);
    FrameSetProjection(frame, 0.8f, 500, 0);
    ExpectSame(Projection(), identity);
}

TEST(FrameProjectionsDeathTest, ArgumentsAreChecked) {
    EXPECT_DEATH(FrameSetProjection(0, 0.8f, 500, 0), "frameId");
    EXPECT_DEATH(FrameSetProjection(1, 0, 500, 0), "fov > 0.0f");
    EXPECT_DEATH(FrameSetProjection(1, 0.8f, 0, 0), "zFar > 0.0f");
}
