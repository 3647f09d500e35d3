#include "Engine/Gr/GrBuild.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <math.h>
#include <string.h>
#include <vector>

namespace {

struct Shape {
    uint32_t fvf;
    std::vector<GrBuildVertex> vertices;
    std::vector<uint16_t> indices;
};

CIGrGeoset* GeosetOf(HGrGeoset handle) {
    return static_cast<CIGrGeoset*>(HandleGetObject(handle, GR_GEOSET_ACCESS_KEY));
}

// The arrays of a geoset, which is closed.
Shape Take(HGrGeoset handle) {
    Shape shape{};
    EXPECT_NE(handle, nullptr);
    if (!handle)
        return shape;
    const CIGrGeosetData* data = GeosetOf(handle)->m_data;
    shape.fvf = data->m_fvf;
    EXPECT_EQ(data->m_vertexSize, sizeof(GrBuildVertex));
    shape.vertices.resize(data->m_vertexCount);
    memcpy(shape.vertices.data(), data->m_vertices.Ptr(), shape.vertices.size() * sizeof(GrBuildVertex));
    shape.indices.assign(data->m_index.Ptr(), data->m_index.Ptr() + data->m_indexCount);
    HandleClose(handle);
    return shape;
}

void ExpectVertex(const GrBuildVertex& got, const GrBuildVertex& want, float tolerance, unsigned index) {
    const float* g = &got.position.x;
    const float* w = &want.position.x;
    for (unsigned c = 0; c < 8; ++c)
        EXPECT_NEAR(g[c], w[c], tolerance) << "vertex " << index << " element " << c;
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Every index names a vertex, every vertex is used, every normal has unit length, and every
// triangle winds the same way round its vertices' normals (counter-clockwise seen from the
// side the normals point to): a swapped index or a misplaced vertex breaks one of them.
void ExpectClosedAndWound(const Shape& shape) {
    ASSERT_EQ(shape.indices.size() % 3, 0u);
    std::vector<bool> used(shape.vertices.size());
    for (uint16_t i : shape.indices) {
        ASSERT_LT(i, shape.vertices.size());
        used[i] = true;
    }
    for (size_t v = 0; v < shape.vertices.size(); ++v) {
        EXPECT_TRUE(used[v]) << "vertex " << v;
        EXPECT_NEAR(Dot(shape.vertices[v].normal, shape.vertices[v].normal), 1.0f, 1e-5f) << "vertex " << v;
    }
    for (size_t t = 0; t < shape.indices.size(); t += 3) {
        const GrBuildVertex* v[3] = {&shape.vertices[shape.indices[t]], &shape.vertices[shape.indices[t + 1]],
                                     &shape.vertices[shape.indices[t + 2]]};
        Vec3 face = Cross(Sub(v[1]->position, v[0]->position), Sub(v[2]->position, v[0]->position));
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_GT(Dot(face, v[k]->normal), 0.0f) << "triangle " << t / 3 << " corner " << k;
    }
}

class GrBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown() override {
        // Whatever a builder made is gone with the handles the test closed.
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        EXPECT_EQ(IGrTextureCubeGetCount(), 0u);
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

GrBuildVertex V(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return {{x, y, z}, {nx, ny, nz}, {u, v}};
}

TEST_F(GrBuildTest, BoxHasItsSixFacesInOrder) {
    Shape box = Take(GrBuildBox({1, 2, 3}, {5, 8, 11}));
    EXPECT_EQ(box.fvf, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0);
    // Centre (3, 5); bottom z 3, top z 11.
    const GrBuildVertex want[] = {
        V(3, 5, 3, 0, 0, -1, 0, 0),
        V(1, 2, 3, 0, 0, -1, 0, 0.25f),
        V(5, 2, 3, 0, 0, -1, 0.25f, 0.25f),
        V(5, 8, 3, 0, 0, -1, 0.5f, 0.25f),
        V(1, 8, 3, 0, 0, -1, 0.75f, 0.25f),
        V(3, 5, 11, 0, 0, 1, 0, 1),
        V(1, 2, 11, 0, 0, 1, 0, 0.75f),
        V(5, 2, 11, 0, 0, 1, 0.25f, 0.75f),
        V(5, 8, 11, 0, 0, 1, 0.5f, 0.75f),
        V(1, 8, 11, 0, 0, 1, 0.75f, 0.75f),
        V(1, 2, 3, 0, -1, 0, 0, 0.25f),
        V(5, 2, 3, 0, -1, 0, 0.25f, 0.25f),
        V(1, 2, 11, 0, -1, 0, 0, 0.75f),
        V(5, 2, 11, 0, -1, 0, 0.25f, 0.75f),
        V(5, 2, 3, 1, 0, 0, 0.25f, 0.25f),
        V(5, 8, 3, 1, 0, 0, 0.5f, 0.25f),
        V(5, 2, 11, 1, 0, 0, 0.25f, 0.75f),
        V(5, 8, 11, 1, 0, 0, 0.5f, 0.75f),
        V(5, 8, 3, 0, 1, 0, 0.5f, 0.25f),
        V(1, 8, 3, 0, 1, 0, 0.75f, 0.25f),
        V(5, 8, 11, 0, 1, 0, 0.5f, 0.75f),
        V(1, 8, 11, 0, 1, 0, 0.75f, 0.75f),
        V(1, 8, 3, -1, 0, 0, 0.75f, 0.25f),
        V(1, 2, 3, -1, 0, 0, 1, 0.25f),
        V(1, 8, 11, -1, 0, 0, 0.75f, 0.75f),
        V(1, 2, 11, -1, 0, 0, 1, 0.75f),
    };
    ASSERT_EQ(box.vertices.size(), 26u);
    for (unsigned i = 0; i < 26; ++i)
        ExpectVertex(box.vertices[i], want[i], 0.0f, i);
    const std::vector<uint16_t> triangles = {
        0,  2,  1,  0,  3,  2,  0,  4,  3,  0,  1,  4,  5,  6,  7,  5,  7,  8,  5,  8,  9,  5,  9,  6,
        10, 11, 12, 12, 11, 13, 14, 15, 16, 16, 15, 17, 18, 19, 20, 20, 19, 21, 22, 23, 24, 24, 23, 25,
    };
    EXPECT_EQ(box.indices, triangles);
    ExpectClosedAndWound(box);
}

// A flat box is accepted: its two caps lie on each other.
TEST_F(GrBuildTest, BoxOfNoHeightHasCoincidentCaps) {
    Shape box = Take(GrBuildBox({-1, -1, 4}, {1, 1, 4}));
    ASSERT_EQ(box.vertices.size(), 26u);
    ASSERT_EQ(box.indices.size(), 48u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(box.vertices[i].position.x, box.vertices[i + 5].position.x) << i;
        EXPECT_EQ(box.vertices[i].position.y, box.vertices[i + 5].position.y) << i;
        EXPECT_EQ(box.vertices[i].position.z, 4.0f) << i;
        EXPECT_EQ(box.vertices[i + 5].position.z, 4.0f) << i;
    }
}

TEST_F(GrBuildTest, DiscIsAFanFacingDown) {
    const float r = 1e-5f;
    struct Case {
        uint32_t uvMode;
        Vec2 centreUv;
        Vec2 rimUv[4];  // angles 0, 90, 180, 270 degrees
    };
    const Case cases[] = {
        {1, {0.5f, 0.5f}, {{1, 0.5f}, {0.5f, 0}, {0, 0.5f}, {0.5f, 1}}},
        {0, {0, 0}, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
        {2, {0, 0}, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uvMode);
        Shape disc = Take(IGrBuildDisc({1, 2, 3}, 2, 4, c.uvMode));
        ASSERT_EQ(disc.vertices.size(), 5u);
        ExpectVertex(disc.vertices[0], V(1, 2, 3, 0, 0, -1, c.centreUv.x, c.centreUv.y), 0, 0);
        const Vec2 rim[4] = {{3, 2}, {1, 4}, {-1, 2}, {1, 0}};
        for (unsigned k = 0; k < 4; ++k)
            ExpectVertex(disc.vertices[k + 1], V(rim[k].x, rim[k].y, 3, 0, 0, -1, c.rimUv[k].x, c.rimUv[k].y), r,
                         k + 1);
        EXPECT_EQ(disc.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4}));
        ExpectClosedAndWound(disc);
    }
}

// Three rings: four vertices, the last triangle closing back on the first rim vertex.
TEST_F(GrBuildTest, DiscOfThreeRingsClosesOnItsFirstRimVertex) {
    Shape disc = Take(IGrBuildDisc({0, 0, 0}, 1, 3, 1));
    EXPECT_EQ(disc.vertices.size(), 4u);
    EXPECT_EQ(disc.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 1, 3}));
    ExpectClosedAndWound(disc);
    Shape many = Take(IGrBuildDisc({0, 0, 0}, 1, 40, 0));
    EXPECT_EQ(many.vertices.size(), 41u);
    EXPECT_EQ(many.indices.size(), 120u);
    ExpectClosedAndWound(many);
}

TEST_F(GrBuildTest, CylinderHasCapsAndASideWithASeam) {
    // Radius 1 and half height 1: the rims are seen at 45 degrees, a quarter of v each way.
    Shape cyl = Take(GrBuildCylinder({10, 20}, 1, {0, 2}, 4));
    ASSERT_EQ(cyl.vertices.size(), 22u);
    ASSERT_EQ(cyl.indices.size(), 48u);
    const float r = 1e-5f;
    struct Row {
        unsigned index;
        GrBuildVertex want;
    };
    const Row rows[] = {
        {0, V(10, 20, 2, 0, 0, 1, 0.5f, 1)},       {1, V(11, 20, 2, 0, 0, 1, 0, 0.75f)},
        {2, V(10, 21, 2, 0, 0, 1, 0.25f, 0.75f)},  {4, V(10, 19, 2, 0, 0, 1, 0.75f, 0.75f)},
        {5, V(11, 20, 2, 0, 0, 1, 1, 0.75f)},      {6, V(10, 20, 0, 0, 0, -1, 0.5f, 0)},
        {7, V(11, 20, 0, 0, 0, -1, 0, 0.25f)},     {8, V(10, 21, 0, 0, 0, -1, 0.25f, 0.25f)},
        {11, V(11, 20, 0, 0, 0, -1, 1, 0.25f)},    {12, V(11, 20, 2, 1, 0, 0, 0, 0.75f)},
        {13, V(11, 20, 0, 1, 0, 0, 0, 0.25f)},     {14, V(10, 21, 2, 0, 1, 0, 0.25f, 0.75f)},
        {17, V(9, 20, 0, -1, 0, 0, 0.5f, 0.25f)},  {20, V(11, 20, 2, 1, 0, 0, 1, 0.75f)},
        {21, V(11, 20, 0, 1, 0, 0, 1, 0.25f)},
    };
    for (const Row& row : rows)
        ExpectVertex(cyl.vertices[row.index], row.want, r, row.index);
    // The seam's column is the first one again at angle exactly 0, not 2 pi rounded.
    for (unsigned first : {1u, 7u, 12u, 13u}) {
        unsigned seam = first < 12 ? first + 4 : first + 8;
        EXPECT_EQ(memcmp(&cyl.vertices[seam], &cyl.vertices[first], sizeof(Vec3) * 2), 0) << first;
    }
    EXPECT_EQ(cyl.vertices[20].normal.y, 0.0f);
    ExpectClosedAndWound(cyl);
}

TEST_F(GrBuildTest, CylinderTrianglesOfThreeRings) {
    Shape cyl = Take(GrBuildCylinder({0, 0}, 2, {-1, 3}, 3));
    EXPECT_EQ(cyl.vertices.size(), 18u);
    const std::vector<uint16_t> want = {
        0,  1,  2,  0,  2,  3,  0,  3,  4,                                       // top fan
        5,  7,  6,  5,  8,  7,  5,  9,  8,                                       // bottom fan
        10, 11, 12, 12, 11, 13, 12, 13, 14, 14, 13, 15, 14, 15, 16, 16, 15, 17,  // side
    };
    EXPECT_EQ(cyl.indices, want);
    ExpectClosedAndWound(cyl);
    // v in proportion to the angle the rims are seen at: atan2(2, 2) / pi = 0.25.
    EXPECT_NEAR(cyl.vertices[1].uv.y, 0.75f, 1e-6f);
    EXPECT_NEAR(cyl.vertices[6].uv.y, 0.25f, 1e-6f);
    // A range given top first spans the same v.
    Shape flipped = Take(GrBuildCylinder({0, 0}, 2, {3, -1}, 3));
    EXPECT_NEAR(flipped.vertices[1].uv.y, 0.75f, 1e-6f);
}

TEST_F(GrBuildTest, QuadCornersAndTextureSets) {
    struct Case {
        uint32_t uvSet;
        Vec2 uv[4];
    };
    const Case cases[] = {
        {1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {0, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}},
        {7, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uvSet);
        Shape quad = Take(GrBuildQuadGeoset({10, 20, 30, 60}, 0.5f, c.uvSet));
        EXPECT_EQ(quad.fvf, GR_BUILD_FVF);
        const Vec2 corners[4] = {{10, 20}, {10, 60}, {30, 20}, {30, 60}};
        ASSERT_EQ(quad.vertices.size(), 4u);
        for (unsigned i = 0; i < 4; ++i)
            ExpectVertex(quad.vertices[i], V(corners[i].x, corners[i].y, 0.5f, 0, 0, -1, c.uv[i].x, c.uv[i].y), 0, i);
        EXPECT_EQ(quad.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
        ExpectClosedAndWound(quad);
    }
}

// Colour words against the block a texture got: its format, its bytes as the image library's
// decoder reads them, and three levels of that one block.
struct ColorCase {
    uint32_t color;
    uint32_t format;
};
const ColorCase s_colors[] = {
    {0xFF336699, GR_FORMAT_DXT1}, {0xFEC08040, GR_FORMAT_DXT5}, {0x01204060, GR_FORMAT_DXT5},
    {0x00FFFFFF, GR_FORMAT_DXT1}, {0x00123456, GR_FORMAT_DXT1}, {0xFF000000, GR_FORMAT_DXT1},
    {0x80FFFFFF, GR_FORMAT_DXT5},
};

// The 16 pixels a block decodes to.
std::vector<uint32_t> Decode(const void* block, uint32_t format) {
    std::vector<uint32_t> pixels(DXT_BLOCK_PIXELS);
    ImgDxtDecodeBlock(pixels.data(), block, format == GR_FORMAT_DXT1 ? DXT_ALPHA_1BIT : DXT_ALPHA_INTERP,
                      DXT_VARIANT_PLAIN);
    return pixels;
}

// One colour within the 5-6-5 steps of the wanted one (exact alpha); alpha 0 is transparent
// (the library's decoder gives that index the midpoint colour, white here).
void ExpectDecodesTo(const void* block, uint32_t format, uint32_t color) {
    for (uint32_t p : Decode(block, format)) {
        if (!(color >> 24)) {
            EXPECT_EQ(p >> 24, 0u);
            continue;
        }
        EXPECT_EQ(p >> 24, color >> 24);
        for (unsigned shift : {0u, 8u, 16u})
            EXPECT_NEAR((double)(p >> shift & 255), (double)(color >> shift & 255), 4.0) << std::hex << p;
    }
}

size_t BlockBytes(uint32_t format) {
    return format == GR_FORMAT_DXT1 ? 8 : 16;
}

void ExpectColorLevels(void* const* levels, uint32_t levelCount, uint32_t format, uint32_t color) {
    ASSERT_EQ(levelCount, 3u);
    for (uint32_t level = 0; level < levelCount; ++level) {
        EXPECT_EQ(memcmp(levels[level], levels[0], BlockBytes(format)), 0) << level;
        ExpectDecodesTo(levels[level], format, color);
    }
}

TEST_F(GrBuildTest, ColorBlocksPickTheirFormatByAlpha) {
    for (const ColorCase& c : s_colors) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.color);
        uint8_t block[16];
        memset(block, 0xAB, sizeof(block));
        ASSERT_EQ(IGrBuildEncodeColorBlock(c.color, block), c.format);
        ExpectDecodesTo(block, c.format, c.color);
        uint8_t want[16];
        if (!(c.color >> 24)) {
            memset(want, 0xFF, 8);
        } else if (c.format == GR_FORMAT_DXT1) {
            // Opaque: the three-colour mode may serve, its transparent index never used.
            ImgDxtEncodeSolidBlock(want, c.color, true);
        } else {
            ImgDxtEncodeSolidAlpha(want, c.color >> 24);
            ImgDxtEncodeSolidBlock(want + 8, c.color, false);
        }
        EXPECT_EQ(memcmp(block, want, BlockBytes(c.format)), 0);
    }
}

TEST_F(GrBuildTest, ColorTexturesAreOneBlockOnThreeLevels) {
    for (const ColorCase& c : s_colors) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.color);
        HGrTexture texture = GrBuildColorTexture(c.color);
        ASSERT_NE(texture, nullptr);
        auto* data = static_cast<CIGrTexture2dData*>(IGrObjectGetData(IGrTextureGet(texture)));
        EXPECT_EQ(data->m_format, c.format);
        EXPECT_EQ(data->m_dims[0], 4u);
        EXPECT_EQ(data->m_dims[1], 4u);
        ExpectColorLevels(data->m_bits, data->m_levels, c.format, c.color);
        HandleClose(texture);
    }
}

TEST_F(GrBuildTest, ColorTextureFlagsReachTheTexture) {
    HGrTexture texture = GrBuildColorTextureEx(0xFF00FF00, GR_TEXTURE_PRIORITY);
    auto* data = static_cast<CIGrTexture2dData*>(IGrObjectGetData(IGrTextureGet(texture)));
    EXPECT_TRUE(data->m_flags & GR_TEXTURE_PRIORITY);
    ExpectColorLevels(data->m_bits, data->m_levels, GR_FORMAT_DXT1, 0xFF00FF00);
    HandleClose(texture);
    // The block is the builder's own: a caller's transfer flag never hands it over.
    texture = GrBuildColorTextureEx(0x80FF0000, GR_TEXTURE_TRANSFER_OWNERSHIP);
    data = static_cast<CIGrTexture2dData*>(IGrObjectGetData(IGrTextureGet(texture)));
    ExpectColorLevels(data->m_bits, data->m_levels, GR_FORMAT_DXT5, 0x80FF0000);
    HandleClose(texture);
}

TEST_F(GrBuildTest, ColorCubesHaveTheBlockOnEveryFace) {
    for (const ColorCase& c : s_colors) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.color);
        HGrTextureCube cube = GrBuildColorTextureCube(c.color, 0);
        ASSERT_NE(cube, nullptr);
        auto* data = static_cast<CIGrTextureCubeData*>(IGrObjectGetData(IGrTextureCubeGet(cube)));
        EXPECT_EQ(data->m_format, c.format);
        EXPECT_EQ(data->m_dims[0], 4u);
        for (unsigned face = 0; face < 6; ++face)
            ExpectColorLevels(data->m_bits[face], data->m_levels, c.format, c.color);
        HandleClose(cube);
    }
}

// An opaque colour loads its layer; any other alpha blends it. The material holds the only
// reference to its texture.
TEST_F(GrBuildTest, ColorMaterialsBlendAllButOpaqueColours) {
    struct Case {
        uint32_t color;
        uint32_t op;
        uint32_t format;
    };
    const Case cases[] = {
        {0xFF4080C0, GR_TEXOP_LOAD, GR_FORMAT_DXT1},
        {0xFE4080C0, GR_TEXOP_BLEND, GR_FORMAT_DXT5},
        {0x014080C0, GR_TEXOP_BLEND, GR_FORMAT_DXT5},
        {0x004080C0, GR_TEXOP_BLEND, GR_FORMAT_DXT1},
    };
    for (const Case& c : cases) {
        for (uint32_t flags : {0u, (uint32_t)GR_MATERIAL_DISABLE_CULLING}) {
            SCOPED_TRACE(::testing::Message() << std::hex << c.color << " flags " << flags);
            HGrMaterial built = flags ? GrBuildColorMaterialEx(c.color, flags, 0) : GrBuildColorMaterial(c.color);
            ASSERT_NE(built, nullptr);
            GrMaterial* m = IGrMaterialGet(built);
            ASSERT_EQ(m->m_textureSet->m_texture.Count(), 1u);
            CIGrTexture* texture = m->m_textureSet->m_texture[0];
            EXPECT_EQ(texture->GetRefCount(), 1u);
            auto* data = static_cast<CIGrTexture2dData*>(IGrObjectGetData(texture));
            EXPECT_EQ(data->m_format, c.format);
            ExpectColorLevels(data->m_bits, data->m_levels, c.format, c.color);
            EXPECT_EQ(m->m_flags, flags);
            // The shader is the one a one-layer material of the wanted operation gets.
            HGrTexture other = GrBuildColorTexture(c.color);
            const uint32_t texFlags = 0;
            HGrMaterial reference =
                GrMaterialCreate(1, &other, &c.op, &texFlags, nullptr, nullptr, flags, GR_SORT_DEFAULT);
            HandleClose(other);
            EXPECT_EQ(m->m_shader, IGrMaterialGet(reference)->m_shader);
            EXPECT_EQ(m->m_sortOrder, IGrMaterialGet(reference)->m_sortOrder);
            HandleClose(reference);
            HandleClose(built);
        }
    }
}

TEST_F(GrBuildTest, ColorMaterialTextureFlagsReachTheTexture) {
    HGrMaterial built = GrBuildColorMaterialEx(0xFF102030, 0, GR_TEXTURE_ONE_LEVEL);
    auto* data = static_cast<CIGrTexture2dData*>(IGrObjectGetData(IGrMaterialGet(built)->m_textureSet->m_texture[0]));
    EXPECT_EQ(data->m_levels, 1u);
    ExpectDecodesTo(data->m_bits[0], GR_FORMAT_DXT1, 0xFF102030);
    HandleClose(built);
}

// One submodel on the shape's geoset and the caller's material; the model holds every
// reference to the geoset, so closing the model frees it.
TEST_F(GrBuildTest, ModelsHoldTheirShapeAlone) {
    HGrMaterial material = GrBuildColorMaterial(0xFF808080);
    struct Case {
        const char* name;
        HGrModel model;
        uint32_t vertices, indices;
    };
    const Case cases[] = {
        {"disc", GrBuildDiscModel({0, 0, 1}, 2, 5, 1, material), 6, 15},
        {"cylinder", GrBuildCylinderModel({0, 0}, 1, {0, 1}, 5, material), 26, 60},
        {"quad", GrBuildQuad({0, 0, 1, 1}, 0, 1, material), 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.model, nullptr);
        CGrModel* model = IGrModelGet(c.model);
        ASSERT_EQ(model->m_submodel.Count(), 1u);
        const GrSubmodel& sub = model->m_submodel[0];
        EXPECT_EQ(sub.m_material, IGrMaterialGet(material));
        EXPECT_EQ(sub.m_shown, 1u);
        EXPECT_EQ(sub.m_color, 0xFFFFFFFFu);
        ASSERT_NE(sub.m_geoset, nullptr);
        EXPECT_EQ(sub.m_geoset->m_data->m_fvf, GR_BUILD_FVF);
        EXPECT_EQ(IGrGeosetGetVertexCount(sub.m_geoset), c.vertices);
        EXPECT_EQ(IGrGeosetGetIndexCount(sub.m_geoset), c.indices);
        CIGrGeoset* geoset = sub.m_geoset;
        EXPECT_EQ(geoset->GetRefCount(), sub.m_rayGeoset == geoset ? 2u : 1u);
        geoset->IncRef();
        HandleClose(c.model);
        EXPECT_EQ(geoset->GetRefCount(), 1u);
        geoset->DecRef();
    }
    // The caller's material handle stays the caller's.
    EXPECT_NE(IGrMaterialGet(material), nullptr);
    HandleClose(material);
}

using GrBuildDeathTest = GrBuildTest;

TEST_F(GrBuildDeathTest, DegenerateArgumentsStop) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(GrBuildBox({0, 0, 0}, {-1, 1, 1}), "maxPoint.x >= minPoint.x");
    EXPECT_ASSERT(GrBuildBox({0, 0, 0}, {1, -0.5f, 1}), "maxPoint.y >= minPoint.y");
    EXPECT_ASSERT(GrBuildBox({0, 0, 2}, {1, 1, 1}), "maxPoint.z >= minPoint.z");
    EXPECT_ASSERT(GrBuildBox({0, 0, 0}, {1, 1, NAN}), "maxPoint.z >= minPoint.z");
    EXPECT_ASSERT(IGrBuildDisc({0, 0, 0}, 1, 2, 1), "rings >= 3");
    EXPECT_ASSERT(GrBuildCylinder({0, 0}, 1, {0, 1}, 2), "rings >= 3");
    EXPECT_ASSERT(GrBuildCylinder({0, 0}, 1, {0, 1}, 0), "rings >= 3");
    HGrMaterial none = nullptr;
    EXPECT_ASSERT(GrBuildDiscModel({0, 0, 0}, 1, 8, 1, none), "material");
    EXPECT_ASSERT(GrBuildCylinderModel({0, 0}, 1, {0, 1}, 8, none), "material");
    EXPECT_ASSERT(GrBuildQuad({0, 0, 1, 1}, 0, 1, none), "material");
}

// 16-bit indices reach 65,536 vertices: more rings would wrap them onto the wrong vertices.
TEST_F(GrBuildDeathTest, RingsBeyondSixteenBitIndicesStop) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(IGrBuildDisc({0, 0, 0}, 1, 65536, 1), "rings <= GR_BUILD_DISC_MAX_RINGS");
    EXPECT_ASSERT(GrBuildCylinder({0, 0}, 1, {0, 1}, 16383), "rings <= GR_BUILD_CYLINDER_MAX_RINGS");
}

TEST_F(GrBuildTest, TheLargestRingCountsReachTheirLastVertex) {
    Shape disc = Take(IGrBuildDisc({0, 0, 0}, 1, GR_BUILD_DISC_MAX_RINGS, 1));
    EXPECT_EQ(disc.vertices.size(), 65536u);
    EXPECT_EQ(*std::max_element(disc.indices.begin(), disc.indices.end()), 65535);
    Shape cyl = Take(GrBuildCylinder({0, 0}, 1, {0, 1}, GR_BUILD_CYLINDER_MAX_RINGS));
    EXPECT_EQ(cyl.vertices.size(), 65534u);
    EXPECT_EQ(cyl.indices.size(), 12u * GR_BUILD_CYLINDER_MAX_RINGS);
    EXPECT_EQ(*std::max_element(cyl.indices.begin(), cyl.indices.end()), 65533);
}

}  // namespace
