#include "Engine/Gr/GrBuild.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/Img/ImgDxt.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <math.h>
#include <string.h>

static_assert(GR_BUILD_FVF == (GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0), "GR_BUILD_FVF");
static_assert(sizeof(GrBuildVertex) == 32, "GR_BUILD_FVF vertex");

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
// A one-colour texture is one block for its 4 x 4, 2 x 2 and 1 x 1 levels alike.
constexpr uint32_t COLOR_LEVELS = 3;
constexpr Coord2u COLOR_DIMS = {4, 4};

GrBuildVertex Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return {{x, y, z}, {nx, ny, nz}, {u, v}};
}

HGrGeoset Finish(const TArrayExact<GrBuildVertex>& vertices, const TArrayExact<uint16_t>& indices) {
    return GrGeosetCreate(vertices.Count(), GR_BUILD_FVF, vertices.Ptr(), indices.Count(), indices.Ptr(), 0);
}

// The model holds the only reference to the geoset.
HGrModel ModelOf(HGrGeoset geoset, HGrMaterial material) {
    ASSERT(geoset);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    return model;
}

}  // namespace

HGrGeoset GrBuildBox(const Vec3& minPoint, const Vec3& maxPoint) {
    ASSERT(maxPoint.x >= minPoint.x);
    ASSERT(maxPoint.y >= minPoint.y);
    ASSERT(maxPoint.z >= minPoint.z);
    const float x0 = minPoint.x, y0 = minPoint.y, z0 = minPoint.z;
    const float x1 = maxPoint.x, y1 = maxPoint.y, z1 = maxPoint.z;
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // Texture rows: the bottom's rim at v 0.25, the top's at 0.75; the sides go round in u.
    const GrBuildVertex vertices[GR_BUILD_BOX_VERTICES] = {
        Vertex(cx, cy, z0, 0, 0, -1, 0, 0),
        Vertex(x0, y0, z0, 0, 0, -1, 0, 0.25f),
        Vertex(x1, y0, z0, 0, 0, -1, 0.25f, 0.25f),
        Vertex(x1, y1, z0, 0, 0, -1, 0.5f, 0.25f),
        Vertex(x0, y1, z0, 0, 0, -1, 0.75f, 0.25f),
        Vertex(cx, cy, z1, 0, 0, 1, 0, 1),
        Vertex(x0, y0, z1, 0, 0, 1, 0, 0.75f),
        Vertex(x1, y0, z1, 0, 0, 1, 0.25f, 0.75f),
        Vertex(x1, y1, z1, 0, 0, 1, 0.5f, 0.75f),
        Vertex(x0, y1, z1, 0, 0, 1, 0.75f, 0.75f),
        Vertex(x0, y0, z0, 0, -1, 0, 0, 0.25f),
        Vertex(x1, y0, z0, 0, -1, 0, 0.25f, 0.25f),
        Vertex(x0, y0, z1, 0, -1, 0, 0, 0.75f),
        Vertex(x1, y0, z1, 0, -1, 0, 0.25f, 0.75f),
        Vertex(x1, y0, z0, 1, 0, 0, 0.25f, 0.25f),
        Vertex(x1, y1, z0, 1, 0, 0, 0.5f, 0.25f),
        Vertex(x1, y0, z1, 1, 0, 0, 0.25f, 0.75f),
        Vertex(x1, y1, z1, 1, 0, 0, 0.5f, 0.75f),
        Vertex(x1, y1, z0, 0, 1, 0, 0.5f, 0.25f),
        Vertex(x0, y1, z0, 0, 1, 0, 0.75f, 0.25f),
        Vertex(x1, y1, z1, 0, 1, 0, 0.5f, 0.75f),
        Vertex(x0, y1, z1, 0, 1, 0, 0.75f, 0.75f),
        Vertex(x0, y1, z0, -1, 0, 0, 0.75f, 0.25f),
        Vertex(x0, y0, z0, -1, 0, 0, 1, 0.25f),
        Vertex(x0, y1, z1, -1, 0, 0, 0.75f, 0.75f),
        Vertex(x0, y0, z1, -1, 0, 0, 1, 0.75f),
    };
    uint16_t indices[GR_BUILD_BOX_INDICES] = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4,
                                              5, 6, 7, 5, 7, 8, 5, 8, 9, 5, 9, 6};
    uint16_t* side = indices + 24;
    for (uint16_t s = 10; s < GR_BUILD_BOX_VERTICES; s += 4) {
        const uint16_t quad[6] = {s, (uint16_t)(s + 1), (uint16_t)(s + 2),
                                  (uint16_t)(s + 2), (uint16_t)(s + 1), (uint16_t)(s + 3)};
        memcpy(side, quad, sizeof(quad));
        side += 6;
    }
    return GrGeosetCreate(GR_BUILD_BOX_VERTICES, GR_BUILD_FVF, vertices, GR_BUILD_BOX_INDICES, indices, 0);
}

HGrGeoset IGrBuildDisc(const Vec3& centre, float radius, uint32_t rings, uint32_t uvMode) {
    ASSERT(rings >= 3);
    ASSERT(rings <= GR_BUILD_DISC_MAX_RINGS);
    const bool square = uvMode == 1;
    TArrayExact<GrBuildVertex> vertices;
    vertices.SetCount(rings + 1);
    vertices[0] = Vertex(centre.x, centre.y, centre.z, 0, 0, -1, square ? 0.5f : 0, square ? 0.5f : 0);
    for (uint32_t k = 1; k <= rings; ++k) {
        float theta = (float)(k - 1) * TWO_PI / (float)rings;
        float c = cosf(theta), s = sinf(theta);
        vertices[k] = Vertex(centre.x + radius * c, centre.y + radius * s, centre.z, 0, 0, -1,
                             square ? 0.5f + 0.5f * c : c, square ? 0.5f - 0.5f * s : s);
    }
    TArrayExact<uint16_t> indices;
    indices.SetCount(3 * rings);
    for (uint32_t k = 1; k <= rings; ++k) {
        uint16_t* t = &indices[3 * (k - 1)];
        t[0] = 0;
        t[1] = (uint16_t)(k % rings + 1);
        t[2] = (uint16_t)k;
    }
    return Finish(vertices, indices);
}

HGrModel GrBuildDiscModel(const Vec3& centre, float radius, uint32_t rings, uint32_t uvMode, HGrMaterial material) {
    ASSERT(material);
    return ModelOf(IGrBuildDisc(centre, radius, rings, uvMode), material);
}

HGrGeoset GrBuildCylinder(const Vec2& centre, float radius, const Vec2& zRange, uint32_t rings) {
    ASSERT(rings >= 3);
    ASSERT(rings <= GR_BUILD_CYLINDER_MAX_RINGS);
    const float z0 = zRange.x, z1 = zRange.y;
    // The caps' rims sit on v in proportion to the angle they are seen at from the axis.
    const float h = atan2f(fabsf(z1 - z0) * 0.5f, radius) / PI;
    const float vTop = 0.5f + h, vBottom = 0.5f - h;
    const uint32_t bottom = rings + 2, sideStart = 2 * rings + 4;
    TArrayExact<GrBuildVertex> vertices;
    vertices.SetCount(4 * rings + 6);
    vertices[0] = Vertex(centre.x, centre.y, z1, 0, 0, 1, 0.5f, 1);
    vertices[bottom] = Vertex(centre.x, centre.y, z0, 0, 0, -1, 0.5f, 0);
    for (uint32_t i = 0; i <= rings; ++i) {
        // The seam's column repeats the first at angle exactly 0.
        float theta = i == rings ? 0.0f : (float)i * TWO_PI / (float)rings;
        float u = (float)i / (float)rings;
        float c = cosf(theta), s = sinf(theta);
        float x = centre.x + radius * c, y = centre.y + radius * s;
        vertices[1 + i] = Vertex(x, y, z1, 0, 0, 1, u, vTop);
        vertices[bottom + 1 + i] = Vertex(x, y, z0, 0, 0, -1, u, vBottom);
        vertices[sideStart + 2 * i] = Vertex(x, y, z1, c, s, 0, u, vTop);
        vertices[sideStart + 2 * i + 1] = Vertex(x, y, z0, c, s, 0, u, vBottom);
    }
    TArrayExact<uint16_t> indices;
    indices.SetCount(12 * rings);
    uint16_t* t = indices.Ptr();
    for (uint32_t j = 0; j < rings; ++j) {
        t[0] = 0;
        t[1] = (uint16_t)(j + 1);
        t[2] = (uint16_t)(j + 2);
        t += 3;
    }
    for (uint32_t k = 0; k < rings; ++k) {
        t[0] = (uint16_t)bottom;
        t[1] = (uint16_t)(rings + k + 4);
        t[2] = (uint16_t)(rings + k + 3);
        t += 3;
    }
    for (uint32_t l = 0; l < rings; ++l) {
        uint16_t s = (uint16_t)(sideStart + 2 * l);
        const uint16_t quad[6] = {s, (uint16_t)(s + 1), (uint16_t)(s + 2),
                                  (uint16_t)(s + 2), (uint16_t)(s + 1), (uint16_t)(s + 3)};
        memcpy(t, quad, sizeof(quad));
        t += 6;
    }
    return Finish(vertices, indices);
}

HGrModel GrBuildCylinderModel(const Vec2& centre, float radius, const Vec2& zRange, uint32_t rings,
                              HGrMaterial material) {
    ASSERT(material);
    return ModelOf(GrBuildCylinder(centre, radius, zRange, rings), material);
}

HGrGeoset GrBuildQuadGeoset(const RectF& rect, float depth, uint32_t uvSet) {
    const bool unit = uvSet == 1;
    const GrBuildVertex vertices[4] = {
        Vertex(rect.x0, rect.y0, depth, 0, 0, -1, unit ? 0.0f : -1.0f, unit ? 1.0f : -1.0f),
        Vertex(rect.x0, rect.y1, depth, 0, 0, -1, unit ? 0.0f : -1.0f, unit ? 0.0f : 1.0f),
        Vertex(rect.x1, rect.y0, depth, 0, 0, -1, 1.0f, unit ? 1.0f : -1.0f),
        Vertex(rect.x1, rect.y1, depth, 0, 0, -1, 1.0f, unit ? 0.0f : 1.0f),
    };
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    return GrGeosetCreate(4, GR_BUILD_FVF, vertices, 6, indices, 0);
}

HGrModel GrBuildQuad(const RectF& rect, float depth, uint32_t uvSet, HGrMaterial material) {
    ASSERT(material);
    return ModelOf(GrBuildQuadGeoset(rect, depth, uvSet), material);
}

uint32_t IGrBuildEncodeColorBlock(uint32_t color, uint8_t block[16]) {
    const uint32_t alpha = color >> 24;
    if (alpha == 0) {
        // Three-colour mode with every index 3: transparent black.
        memset(block, 0xFF, 8);
        return GR_FORMAT_DXT1;
    }
    if (alpha == 255) {
        ImgDxtEncodeSolidBlock(block, color, true);
        return GR_FORMAT_DXT1;
    }
    // DXT5 colour halves always decode in four-colour mode.
    ImgDxtEncodeSolidAlpha(block, alpha);
    ImgDxtEncodeSolidBlock(block + 8, color, false);
    return GR_FORMAT_DXT5;
}

HGrTexture GrBuildColorTexture(uint32_t color) {
    return GrBuildColorTextureEx(color, 0);
}

HGrTexture GrBuildColorTextureEx(uint32_t color, uint32_t textureFlags) {
    uint8_t block[16];
    uint32_t format = IGrBuildEncodeColorBlock(color, block);
    void* levels[COLOR_LEVELS] = {block, block, block};
    // The block is ours on the stack: the texture copies it.
    return GrTextureCreate(levels, format, COLOR_DIMS, COLOR_LEVELS, textureFlags & ~GR_TEXTURE_TRANSFER_OWNERSHIP);
}

HGrTextureCube GrBuildColorTextureCube(uint32_t color, uint32_t textureFlags) {
    uint8_t block[16];
    uint32_t format = IGrBuildEncodeColorBlock(color, block);
    void* levels[COLOR_LEVELS] = {block, block, block};
    void** faces[6] = {levels, levels, levels, levels, levels, levels};
    return GrTextureCubeCreate(faces, format, COLOR_DIMS, COLOR_LEVELS,
                               textureFlags & ~GR_TEXTURE_TRANSFER_OWNERSHIP);
}

HGrMaterial GrBuildColorMaterial(uint32_t color) {
    return GrBuildColorMaterialEx(color, 0, 0);
}

HGrMaterial GrBuildColorMaterialEx(uint32_t color, uint32_t materialFlags, uint32_t textureFlags) {
    HGrTexture texture = GrBuildColorTextureEx(color, textureFlags);
    const uint32_t op = (color >> 24) == 255 ? GR_TEXOP_LOAD : GR_TEXOP_BLEND;
    const uint32_t texFlags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &texFlags, nullptr, nullptr, materialFlags, GR_SORT_DEFAULT);
    // The material holds its own reference.
    HandleClose(texture);
    return material;
}
