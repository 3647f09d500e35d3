#include "Engine/Frame/FrModel.h"

#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>

namespace {

constexpr uint32_t MODEL_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
constexpr uint32_t ART_TEXTURE_FLAGS = 0x30;
constexpr uint32_t LAYER_FLAGS_ADDED = 0x180;
constexpr uint32_t LAYER_FLAGS_DEFAULT = 0x12;    // added unless the caller holds the next bit
constexpr uint32_t LAYER_FLAGS_KEEP = 0x100000;
constexpr uint32_t MATERIAL_LAYER_FLAGS = 0x20003e0;
constexpr uint32_t SORT_ORDER_BLENDED = 12;  // texture operations from 13 up
constexpr uint32_t TEX_OP_BLENDED_FIRST = 13;
constexpr uint32_t OUTLINE_DIMS = 32;
constexpr uint32_t OUTLINE_TEX_OP = 7;
constexpr uint32_t OUTLINE_LAYER_FLAGS = 0x400312;
constexpr float REFERENCE_ASPECT = 1.3333334f;  // the field of view is given for a 4:3 window

static_assert(sizeof(FrameModelVertex) == 20, "position and one texture set");

// ---- Art cache

struct ArtKey {
    const char16_t* name;

    unsigned GetHash() const { return StrHashI(name); }
    bool operator==(const ArtKey& other) const { return StrCmpI(name, other.name) == 0; }
};

struct ArtRecord : ArtKey {
    HGrTexture texture;
    THashLink m_hashLink;
};

THash<ArtRecord, ArtKey> s_art(&ArtRecord::m_hashLink);

HGrTexture ArtTexture(const char16_t* name) {
    FRAME_CHECK(name, "artFilename");
    if (ArtRecord* record = s_art.Find(ArtKey{name}))
        return record->texture;
    ArtRecord* record = new ArtRecord{{StrDup(name)}, GrTextureCreateFromFile(name, ART_TEXTURE_FLAGS), {}};
    s_art.Add(record);
    return record->texture;
}

HGrMaterial ArtMaterial(const char16_t* name, uint32_t texOp, uint32_t materialFlags) {
    HGrTexture texture = ArtTexture(name);
    uint32_t layerFlags = materialFlags | LAYER_FLAGS_ADDED;
    if (!(materialFlags & LAYER_FLAGS_KEEP))
        layerFlags |= LAYER_FLAGS_DEFAULT;
    const uint32_t sortOrder = texOp >= TEX_OP_BLENDED_FIRST ? SORT_ORDER_BLENDED : 0;
    return GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, MATERIAL_LAYER_FLAGS, sortOrder);
}

// ---- Models

HGrModel MakeModel(const FrameModelVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                   uint32_t indexCount, HGrMaterial material) {
    HGrGeoset geoset = GrGeosetCreate(vertexCount, MODEL_FVF, vertices, indexCount, indices, 0);
    FRAME_CHECK(geoset, "model");
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    FRAME_CHECK(model, "model");
    GrModelSetDebugId(model, FRAME_MODEL_DEBUG_ID);
    GrModelSetCategory(model, FRAME_MODEL_CATEGORY);
    IGrModelResetTransform(IGrModelGet(model), 0);
    return model;
}

// One axis of the grid: the four positions and their texture coordinates (in the axis's own
// direction, from the low edge). lo and hi are the margins at the low and high edge.
void GridAxis(float p0, float p1, float lo, float hi, float size, float pos[4], float tex[4]) {
    const float half = 0.5f / size;
    pos[0] = p0;
    pos[3] = p1;
    tex[0] = half;
    tex[3] = 1 - half;
    const float extent = fabsf(p1 - p0);
    if (extent <= lo + hi) {
        // No room for a middle: the corners shrink in proportion. Without margins there is
        // no proportion to keep; the split sits at the low edge.
        const float split = lo + hi > 0 ? p0 + (p1 - p0) * lo / (lo + hi) : p0;
        pos[1] = pos[2] = split;
        tex[1] = fabsf(split - p0) / size;
        tex[2] = 1 - fabsf(p1 - split) / size;
        return;
    }
    if (p1 > p0) {
        pos[1] = p0 + lo;
        pos[2] = p1 - hi;
    } else {
        pos[1] = p0 - lo;
        pos[2] = p1 + hi;
    }
    tex[1] = lo / size * (1 - 2 * half) + half;
    tex[2] = (1 - hi / size) * (1 - 2 * half) + half;
}

}  // namespace

void IFrameBuildGridVertices(const float rect[4], const float margins[4], Coord2u artSize,
                             FrameModelVertex vertices[16], uint16_t indices[54]) {
    float x[4], u[4], y[4], t[4];
    GridAxis(rect[0], rect[2], margins[0], margins[2], (float)artSize.x, x, u);
    // Each texture row is cut with the margin of its own edge.
    GridAxis(rect[1], rect[3], margins[1], margins[3], (float)artSize.y, y, t);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Rows run upwards, the image's rows downwards.
            vertices[row * 4 + col] = {x[col], y[row], 0, u[col], 1 - t[row]};
        }
    }
    uint16_t* out = indices;
    for (uint16_t row = 0; row < 3; ++row) {
        for (uint16_t col = 0; col < 3; ++col) {
            const uint16_t v00 = row * 4 + col, v10 = v00 + 1, v01 = v00 + 4, v11 = v00 + 5;
            const uint16_t cell[6] = {v00, v01, v10, v10, v01, v11};
            for (uint16_t i : cell)
                *out++ = i;
        }
    }
}

HGrModel FrameBuildQuad(const float rect[4], Vec2 texPos, Vec2 texEnd, HGrMaterial material) {
    const FrameModelVertex vertices[4] = {
        {rect[0], rect[1], 0, texPos.x, texEnd.y},
        {rect[2], rect[1], 0, texEnd.x, texEnd.y},
        {rect[0], rect[3], 0, texPos.x, texPos.y},
        {rect[2], rect[3], 0, texEnd.x, texPos.y},
    };
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    return MakeModel(vertices, 4, indices, 6, material);
}

HGrModel FrameBuildArtQuad(const float rect[4], const char16_t* artFilename, Coord2u artSize, Coord2u artPos,
                           Coord2u regionSize, uint32_t texOp, uint32_t materialFlags) {
    const float w = (float)artSize.x, h = (float)artSize.y;
    const float ua = ((float)artPos.x + 0.5f) / w, ub = ((float)artPos.x + (float)regionSize.x - 0.5f) / w;
    const float va = ((float)artPos.y + 0.5f) / h, vb = ((float)artPos.y + (float)regionSize.y - 0.5f) / h;
    const FrameModelVertex vertices[4] = {
        {rect[0], rect[1], 0, ua, vb},
        {rect[2], rect[1], 0, ub, vb},
        {rect[2], rect[3], 0, ub, va},
        {rect[0], rect[3], 0, ua, va},
    };
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    HGrMaterial material = ArtMaterial(artFilename, texOp, materialFlags);
    HGrModel model = MakeModel(vertices, 4, indices, 6, material);
    HandleClose(material);
    return model;
}

HGrModel FrameBuildArtGrid(const float rect[4], const float margins[4], const char16_t* artFilename,
                           Coord2u artSize, uint32_t texOp, uint32_t materialFlags) {
    FrameModelVertex vertices[16];
    uint16_t indices[54];
    IFrameBuildGridVertices(rect, margins, artSize, vertices, indices);
    HGrMaterial material = ArtMaterial(artFilename, texOp, materialFlags);
    HGrModel model = MakeModel(vertices, 16, indices, 54, material);
    HandleClose(material);
    return model;
}

HGrModel FrameBuildOutline(const float rect[4], uint32_t color, uint32_t dashMask) {
    const Coord2u dims = {OUTLINE_DIMS, OUTLINE_DIMS};
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    uint32_t* texels = (uint32_t*)slots[0];
    for (uint32_t i = 0; i < OUTLINE_DIMS; ++i)
        texels[i] = (dashMask >> i) & 1 ? color : 0;
    for (uint32_t row = 1; row < OUTLINE_DIMS; ++row)
        MemCopy(texels + row * OUTLINE_DIMS, texels, OUTLINE_DIMS * sizeof(uint32_t));
    HGrTexture texture =
        GrTextureCreate(slots, GR_FORMAT_ARGB_8888, dims, 1, GR_TEXTURE_ONE_LEVEL | GR_TEXTURE_TRANSFER_OWNERSHIP);
    const uint32_t texOp = OUTLINE_TEX_OP, layerFlags = OUTLINE_LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, MATERIAL_LAYER_FLAGS, 0);
    HandleClose(texture);

    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    const float across = (x1 - x0) / OUTLINE_DIMS, up = (y1 - y0) / OUTLINE_DIMS;
    const FrameModelVertex vertices[8] = {
        {x0, y0, 0, 0, 0}, {x1, y0, 0, across, 0},  // bottom
        {x0, y1, 0, 0, 0}, {x1, y1, 0, across, 0},  // top
        {x0, y0, 0, 0, 0}, {x0, y1, 0, up, 0},      // left
        {x1, y0, 0, 0, 0}, {x1, y1, 0, up, 0},      // right
    };
    // One degenerate triangle per edge: the device draws it as the edge's line.
    const uint16_t indices[12] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7};
    HGrModel model = MakeModel(vertices, 8, indices, 12, material);
    HandleClose(material);
    return model;
}

void FrameSetProjection(uint32_t frameId, float fov, float zFar, uint32_t perspectiveType) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(fov > 0.0f, "fov > 0.0f");
    FRAME_CHECK(zFar > 0.0f, "zFar > 0.0f");
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    const FrameBox clip = FrameGetClipRect(frameId);
    const float width = clip.x1 - clip.x0, height = clip.y1 - clip.y0;
    if (!(width > 0) || !(height > 0))
        return;
    const float f = perspectiveType ? GrPerspectiveConvertFov(fov, REFERENCE_ASPECT, GR_PERSPECTIVE_DIAGONAL,
                                                              perspectiveType)
                                    : fov;
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, f, zFar, width / height, perspectiveType);
}

// Content models lie at view z 1. The projection is the orthographic mapping of the area onto
// the viewport in the perspective form, scaled as a whole by the depth of the near plane at
// unit distance: W becomes that depth, so the models sit on the near plane (depth 0, in
// front of everything) while X/W and Y/W stay the plain mapping and unprojecting a pixel on
// the near plane gives back its client point.
static void SetupProjection(const Frame* frame, const FrameBox& area) {
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    const FrameBox c = IFrameRectSnap(area);
    const float width = c.x1 - c.x0, height = c.y1 - c.y0;
    if (!(width > 0) || !(height > 0))
        return;
    Vec3 unit;
    GrTransformUnprojectPoint(&unit, 1, 1, 0);
    const float depth = unit.z;
    const float sx = 2 * depth / width, sy = 2 * depth / height;
    GrTransformScaleTranslate(GR_TRANSFORM_PROJECTION, {sx, sy, depth},
                              {-sx * (c.x0 + c.x1) / 2, -sy * (c.y0 + c.y1) / 2, 0});
    const FrameBox& client = frame->rect.m_clientRect;
    const Vec2 corner = FrameRoundPointToPixel({client.x0, client.y0});
    GrTransformTranslate(GR_TRANSFORM_VIEW, {corner.x, corner.y, 1.0f});
}

void FrameSetupClientProjection(const Frame* frame) {
    SetupProjection(frame, frame->rect.m_clipRect);
}

void FrameSetupFrameProjection(const Frame* frame) {
    SetupProjection(frame, IFrameGetParentClip(frame));
}

void FrameFlushArtCache() {
    while (ArtRecord* record = s_art.Head()) {
        s_art.Unlink(record);
        HandleCloseOptional(record->texture);
        MemFree((void*)record->name);
        delete record;
    }
}

HGrTexture IFrameArtCacheFind(const char16_t* artFilename) {
    ArtRecord* record = s_art.Find(ArtKey{artFilename});
    return record ? record->texture : nullptr;
}

unsigned IFrameArtCacheCount() {
    unsigned count = 0;
    for (ArtRecord* record = s_art.Head(); record; record = s_art.Next(record))
        ++count;
    return count;
}
