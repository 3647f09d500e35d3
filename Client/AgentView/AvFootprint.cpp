#include "Client/AgentView/AvFootprint.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"
#include "Client/AgentView/AvManager.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapQuery.h"

#include <math.h>
#include <string.h>

namespace {

// Capabilities that select the detailed footprints: programmable stages without the
// fixed-function fallback.
constexpr uint32_t DETAILED_CAPS_MASK = 0x2008200;
constexpr uint32_t DETAILED_CAPS = 0x2008000;
constexpr uint32_t TEXTURE_DETAILED = 191423;
constexpr uint32_t TEXTURE_PLAIN = 87548;
constexpr uint32_t TEXTURE_FLAGS = 16;
constexpr uint32_t PLAIN_TEXOP = 14;       // modulate twice: the print darkens or lightens
constexpr uint32_t PLAIN_TEXFLAGS = 384;   // clamped in u and v
constexpr uint32_t PLAIN_MATERIAL_FLAGS = 64;
constexpr uint32_t PLAIN_SORT = 4;
constexpr uint32_t CATEGORY = 2;

constexpr float HALF_WIDTH = 3.5f;   // times the size
constexpr float HALF_LENGTH = 7.0f;
constexpr float MIN_SPACING_SQ = 9;  // a footprint within 3 units of the last is refused
constexpr float LIFT = 1;            // above the ground (z grows downward)
constexpr float DIAGONAL = 0.70710677f;
constexpr float SPLIT_EPSILON = 1e-8f;
constexpr uint32_t TRAIL_MARK = 0x8000;
constexpr uint32_t TRAIL_SUB = 63;

// The detailed mode's material: a serialised block of one layer that modulates the ground
// twice by the print texture, clamped, in the translucent sort order of the plain material.
// Words in the block's little-endian layout.
alignas(4) constexpr uint32_t DETAILED_BLOCK[] = {
    0x54414D4D, 4,                              // "MMAT", version 4
    0x544D5247, 24,                             // "GRMT": properties
    0x03000101,                                 // one uv set, one texture, no transform, sort code 3
    0x00000080,                                 // translucent; no cube textures
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
    0x4E535247, 44,                             // "GRSN": one layer
    1, 20, 20, 20, 20, 20,                      // count, then each array 20 bytes past its field
    13,                                         // stored op of modulate twice
    0,                                          // uv set 0
    0xFFFFFFFF,                                 // no texture transform
    0xC0,                                       // stored flags of clamped u and v
    0,                                          // texture 0
};

struct ClipVertex {
    float x, y, z, u, v;
};
struct Plane {
    float nx, ny, nz, d;
};
// A polygon of the cut: a run of clip-vertex indices in the index pool.
struct Polygon {
    uint32_t first;
    uint32_t count;
};

// Footprints of a chunk, oldest first: a ring as large as a chunk can hold (each footprint
// has at least four vertices).
constexpr unsigned HISTORY_CAPACITY = FOOTPRINT_CHUNK_VERTICES / 4 + 1;
struct History {
    uint32_t indexCount;
    uint32_t vertexCount;
};

struct Chunk : THashKeyVal<uint64_t> {
    int32_t cellX = 0, cellY = 0;
    HGrDynaset dynaset = nullptr;
    History history[HISTORY_CAPACITY];
    unsigned historyHead = 0;
    unsigned historyCount = 0;
    uint32_t freed = 0;
    float zMin = INFINITY, zMax = -INFINITY;
    uint32_t indexCount = 0;
    HGrModel model = nullptr;
    uint32_t vertexCount = 0;
    uint32_t vertexIndex = 0;  // the ring's write position
    // Once the ring has wrapped, prints go round it: growing the set then would put a new
    // print where the ring comes next, over vertices whose indices would outlive them.
    bool wrapped = false;
    THashLink hashLink;
    TLink listLink;
};

bool s_detailed;
HGrMaterial s_material;
THash<Chunk, THashKeyVal<uint64_t>> s_chunkHash(&Chunk::hashLink);
TList<Chunk> s_chunkList(&Chunk::listLink);  // drawn longest ago first
unsigned s_chunkCount;
Vec3 s_lastFootprint = {INFINITY, INFINITY, INFINITY};
TArray<ClipVertex> s_bufferVertex;
TArray<Polygon> s_polygons;
TArray<uint32_t> s_polyIndices;
TArray<Plane> s_planes;
TArray<uint16_t> s_bufferIndex;
TArray<float> s_distances;
TArray<uint32_t> s_slots;
TArray<uint8_t> s_vertexBytes;
TArray<uint16_t> s_trail;
uint32_t s_trailColumns, s_trailRows;
float s_rect[4];  // the map's left, top, right, bottom

uint64_t CellKey(int32_t x, int32_t y) {
    return (uint64_t)(uint32_t)x | (uint64_t)(uint32_t)y << 32;
}

void DestroyChunk(Chunk* chunk) {
    s_chunkHash.Unlink(chunk);
    s_chunkList.Unlink(chunk);
    HandleCloseOptional(chunk->model);
    HandleCloseOptional(chunk->dynaset);
    delete chunk;
}

Chunk* FindChunk(int32_t x, int32_t y) {
    return s_chunkHash.Find(THashKeyVal<uint64_t>(CellKey(x, y)));
}

Chunk* GetChunk(int32_t x, int32_t y) {
    if (Chunk* chunk = FindChunk(x, y))
        return chunk;
    Chunk* chunk = new Chunk();
    chunk->m_value = CellKey(x, y);
    chunk->cellX = x;
    chunk->cellY = y;
    chunk->dynaset = GrDynasetCreate(s_detailed ? FOOTPRINT_FVF_DETAILED : FOOTPRINT_FVF_PLAIN);
    // Room for a full ring at once (a fan has fewer triangles than vertices, times three
    // indices), so that prints going round it allocate nothing.
    GrDynasetLockVertices(chunk->dynaset, FOOTPRINT_CHUNK_VERTICES);
    GrDynasetUnlockVertices(chunk->dynaset, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    GrDynasetLockVertices(chunk->dynaset, 0);
    GrDynasetUnlockVertices(chunk->dynaset, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    GrDynasetLockIndices(chunk->dynaset, 3 * FOOTPRINT_CHUNK_VERTICES);
    GrDynasetUnlockIndices(chunk->dynaset);
    GrDynasetLockIndices(chunk->dynaset, 0);
    GrDynasetUnlockIndices(chunk->dynaset);
    HGrGeoset geometry = chunk->dynaset;
    chunk->model = GrModelCreate(1, &geometry, &s_material, nullptr, nullptr);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(chunk->model, 0);
    GrModelSetCategory(chunk->model, CATEGORY);
    s_chunkHash.Add(chunk);
    if (s_chunkCount == FOOTPRINT_CHUNKS)
        DestroyChunk(s_chunkList.Head());
    else
        ++s_chunkCount;
    s_chunkList.Link(chunk);
    return chunk;
}

// Scale and texture row by ground type; detailed and plain modes differ.
void GroundLook(int ground, float* scale, uint32_t* row) {
    static const float SCALES[13] = {0, 1, 1, 4, 4, 1, 0.1f, 4, 1, 1, 2, 0.15f, 4};
    if (!s_detailed) {
        *scale = 1;
        *row = ground == 24 || ground == 44 || ground == 48 ? 0 : 1;
        return;
    }
    unsigned index = (unsigned)ground / 4;
    if (ground < 0 || index >= 13) {
        *scale = 1;
        *row = 0;
        return;
    }
    *scale = SCALES[index];
    *row = index == 12 ? 1 : 0;
}

float GroundZ(float x, float y) {
    return MapGetAltitude(PathPosition{{x, y}, 0, nullptr}, 0) - LIFT;
}

uint32_t AddClipVertex(float x, float y, float u, float v) {
    s_bufferVertex.Add(ClipVertex{x, y, GroundZ(x, y), u, v});
    return s_bufferVertex.Count() - 1;
}

// Splits polygon p by the plane when it has vertices on both sides: it becomes the front
// part and the back part is appended.
void SplitPolygon(unsigned p, const Plane& plane) {
    Polygon poly = s_polygons[p];
    ASSERT_MSG(poly.count, "poly.Count()");
    s_distances.SetCount(poly.count);
    bool front = false, back = false;
    for (uint32_t i = 0; i < poly.count; ++i) {
        const ClipVertex& c = s_bufferVertex[s_polyIndices[poly.first + i]];
        float d = plane.nx * c.x + plane.ny * c.y + plane.nz * c.z + plane.d;
        s_distances[i] = d;
        front |= d > SPLIT_EPSILON;
        back |= d < -SPLIT_EPSILON;
    }
    if (!front || !back)
        return;
    // Each part has at most one more vertex than the polygon; both runs go to the pool's end.
    uint32_t frontFirst = s_polyIndices.Count();
    s_polyIndices.SetCount(frontFirst + 2 * (poly.count + 1));
    uint32_t backFirst = frontFirst + poly.count + 1;
    uint32_t frontCount = 0, backCount = 0;
    for (uint32_t i = 0; i < poly.count; ++i) {
        uint32_t j = (i + 1) % poly.count;
        uint32_t vi = s_polyIndices[poly.first + i];
        float d0 = s_distances[i], d1 = s_distances[j];
        bool onPlane = d0 <= SPLIT_EPSILON && d0 >= -SPLIT_EPSILON;
        if (d0 > SPLIT_EPSILON || onPlane)
            s_polyIndices[frontFirst + frontCount++] = vi;
        if (d0 < -SPLIT_EPSILON || onPlane)
            s_polyIndices[backFirst + backCount++] = vi;
        if ((d0 > SPLIT_EPSILON && d1 < -SPLIT_EPSILON) || (d0 < -SPLIT_EPSILON && d1 > SPLIT_EPSILON)) {
            float t = d0 / (d0 - d1);
            // Copies: adding a vertex may move the array.
            ClipVertex a = s_bufferVertex[vi];
            ClipVertex b = s_bufferVertex[s_polyIndices[poly.first + j]];
            uint32_t added = AddClipVertex(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.u + t * (b.u - a.u),
                                           a.v + t * (b.v - a.v));
            s_polyIndices[frontFirst + frontCount++] = added;
            s_polyIndices[backFirst + backCount++] = added;
        }
    }
    s_polygons[p] = Polygon{frontFirst, frontCount};
    s_polygons.Add(Polygon{backFirst, backCount});
}

Plane DiagonalThrough(int32_t i, int32_t j) {
    return Plane{-DIAGONAL, DIAGONAL, 0, -FOOTPRINT_TERRAIN_CELL * DIAGONAL * (float)(j - i)};
}

// Builds the quad and cuts it; the clip vertices and the new indices (from base) are left in
// the scratch arrays. Returns the side vector (unmirrored) and forward vector used.
void BuildAndCut(const Vec3& f, const Vec3& forward, const Vec3& normal, float size, uint32_t kind, uint32_t row,
                 uint32_t base, Vec3* sideOut, Vec3* forwardOut) {
    Vec3 side = {normal.y * forward.z - normal.z * forward.y, normal.z * forward.x - normal.x * forward.z,
                 normal.x * forward.y - normal.y * forward.x};
    side = {side.x * HALF_WIDTH * size, side.y * HALF_WIDTH * size, side.z * HALF_WIDTH * size};
    Vec3 fwd = {forward.x * HALF_LENGTH * size, forward.y * HALF_LENGTH * size, forward.z * HALF_LENGTH * size};
    *sideOut = side;
    *forwardOut = fwd;
    float r = (float)(RandomU32() & 1);
    float u0 = kind < 2 ? 0.5f + 0.25f * r : 0.25f * r;
    bool mirrored = kind & 1;
    float left = mirrored ? u0 + 0.25f : u0;
    float right = mirrored ? u0 : u0 + 0.25f;
    float front = row ? 0.5f : 0.0f;
    float rear = row ? 1.0f : 0.5f;

    s_polyIndices.Trim(0);
    s_polygons.Trim(0);
    uint32_t corners[4] = {
        AddClipVertex(f.x - side.x + fwd.x, f.y - side.y + fwd.y, left, front),
        AddClipVertex(f.x + side.x + fwd.x, f.y + side.y + fwd.y, right, front),
        AddClipVertex(f.x + side.x - fwd.x, f.y + side.y - fwd.y, right, rear),
        AddClipVertex(f.x - side.x - fwd.x, f.y - side.y - fwd.y, left, rear),
    };
    for (uint32_t c : corners)
        s_polyIndices.Add(c);
    s_polygons.Add(Polygon{0, 4});

    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (uint32_t c : corners) {
        const ClipVertex& v = s_bufferVertex[c];
        minX = fminf(minX, v.x);
        maxX = fmaxf(maxX, v.x);
        minY = fminf(minY, v.y);
        maxY = fmaxf(maxY, v.y);
    }
    int32_t i0 = (int32_t)floorf(minX / FOOTPRINT_TERRAIN_CELL), i1 = (int32_t)ceilf(maxX / FOOTPRINT_TERRAIN_CELL);
    int32_t j0 = (int32_t)floorf(minY / FOOTPRINT_TERRAIN_CELL), j1 = (int32_t)ceilf(maxY / FOOTPRINT_TERRAIN_CELL);
    s_planes.Trim(0);
    if (i1 - i0 < 2 && j1 - j0 < 2) {
        s_planes.Add(DiagonalThrough(i0, j0));
    } else {
        for (int32_t i = i0; i <= i1; ++i)
            s_planes.Add(Plane{1, 0, 0, -FOOTPRINT_TERRAIN_CELL * (float)i});
        for (int32_t j = j0; j <= j1; ++j)
            s_planes.Add(Plane{0, 1, 0, -FOOTPRINT_TERRAIN_CELL * (float)j});
        for (int32_t i = i0 - (j1 - j0); i <= i1 - 1; ++i)
            s_planes.Add(DiagonalThrough(i, j0));
    }
    for (unsigned q = 0; q < s_planes.Count(); ++q) {
        Plane plane = s_planes[q];
        unsigned present = s_polygons.Count();
        for (unsigned p = 0; p < present; ++p)
            SplitPolygon(p, plane);
    }
    for (unsigned p = 0; p < s_polygons.Count(); ++p) {
        Polygon poly = s_polygons[p];
        if (poly.count <= 2)
            continue;
        uint32_t first = s_polyIndices[poly.first];
        for (uint32_t k = 1; k + 1 < poly.count; ++k) {
            s_bufferIndex.Add((uint16_t)(base + first));
            s_bufferIndex.Add((uint16_t)(base + s_polyIndices[poly.first + k]));
            s_bufferIndex.Add((uint16_t)(base + s_polyIndices[poly.first + k + 1]));
        }
    }
}

// The scratch clip vertices in the chunk's vertex layout.
const uint8_t* ExpandVertices(const Vec3& normal, const Vec3& side, const Vec3& back) {
    unsigned count = s_bufferVertex.Count();
    if (!s_detailed) {
        static_assert(sizeof(ClipVertex) == sizeof(AvFootprintPlainVertex));
        return (const uint8_t*)s_bufferVertex.Ptr();
    }
    s_vertexBytes.SetCount(count * (unsigned)sizeof(AvFootprintDetailedVertex));
    AvFootprintDetailedVertex* out = (AvFootprintDetailedVertex*)s_vertexBytes.Ptr();
    for (unsigned i = 0; i < count; ++i) {
        const ClipVertex& c = s_bufferVertex[i];
        out[i] = {{c.x, c.y, c.z}, normal, side, back, c.u, c.v};
    }
    return s_vertexBytes.Ptr();
}

void Fill(AvFootprintChunkInfo* info, const Chunk* chunk) {
    info->cellX = chunk->cellX;
    info->cellY = chunk->cellY;
    info->vertexCount = chunk->vertexCount;
    info->indexCount = chunk->indexCount;
    info->ringPosition = chunk->vertexIndex;
    info->freed = chunk->freed;
    info->footprints = chunk->historyCount;
    info->zMin = chunk->zMin;
    info->zMax = chunk->zMax;
    info->dynaset = chunk->dynaset;
    info->model = chunk->model;
}

constexpr unsigned SCRATCH_VERTICES = 64;

template <class T>
void Reserve(TArray<T>* array, unsigned capacity) {
    if (array->Capacity() < capacity)
        array->SetCapacity(capacity);
}

bool Finite(const Vec3& v) {
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

}  // namespace

void AvFootprintInit() {
    // A map started again without its end starts afresh.
    while (Chunk* chunk = s_chunkList.Head())
        DestroyChunk(chunk);
    s_chunkCount = 0;
    HandleCloseOptional(s_material);
    s_material = nullptr;
    // Without a device, or before its mode is set, nothing speaks for the detailed prints.
    uint32_t caps = 0;
    if (GrDeviceGetDefaultId() != DDI_INVALID_ID && GrDeviceGetMode(nullptr) < GR_MODES)
        caps = GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
    s_detailed = (caps & DETAILED_CAPS_MASK) == DETAILED_CAPS;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, s_detailed ? TEXTURE_DETAILED : TEXTURE_PLAIN);
    HGrTexture texture = GrTextureCreateFromFile(path, TEXTURE_FLAGS);
    if (s_detailed) {
        s_material = GrMaterialCreateFromData(sizeof(DETAILED_BLOCK), DETAILED_BLOCK, 1, &texture, 0, nullptr, 0);
    } else {
        s_material = GrMaterialCreate(1, &texture, &PLAIN_TEXOP, &PLAIN_TEXFLAGS, nullptr, nullptr,
                                      PLAIN_MATERIAL_FLAGS, PLAIN_SORT);
    }
    HandleCloseOptional(texture);
    // Room for the cuts of a large print, so that a walk's frames allocate nothing.
    Reserve(&s_bufferVertex, SCRATCH_VERTICES);
    Reserve(&s_polygons, SCRATCH_VERTICES);
    Reserve(&s_polyIndices, 8 * SCRATCH_VERTICES);
    Reserve(&s_planes, SCRATCH_VERTICES);
    Reserve(&s_bufferIndex, 3 * SCRATCH_VERTICES);
    Reserve(&s_distances, SCRATCH_VERTICES);
    Reserve(&s_slots, SCRATCH_VERTICES);
    Reserve(&s_vertexBytes, SCRATCH_VERTICES * (unsigned)sizeof(AvFootprintDetailedVertex));
    s_lastFootprint = {INFINITY, INFINITY, INFINITY};
    s_trail.Clear();
    s_trailColumns = s_trailRows = 0;
    if (!MapIsCreated())
        return;
    MapGetRect(s_rect);
    float width = s_rect[2] - s_rect[0], height = s_rect[3] - s_rect[1];
    if (!(width >= 0) || !(height >= 0) || width > 1e7f || height > 1e7f) {
        LogWrite(LOG_TYPE_ERROR, "Footprint trail: map rectangle %g x %g refused", width, height);
        return;
    }
    s_trailColumns = (uint32_t)floorf(width / FOOTPRINT_TRAIL_CELL) + 1;
    s_trailRows = (uint32_t)floorf(height / FOOTPRINT_TRAIL_CELL) + 1;
    s_trail.SetCountZero(s_trailColumns * s_trailRows);
}

void AvFootprintShutdown() {
    while (Chunk* chunk = s_chunkList.Head())
        DestroyChunk(chunk);
    s_chunkCount = 0;
    s_bufferVertex.Clear();
    s_polygons.Clear();
    s_polyIndices.Clear();
    s_planes.Clear();
    s_bufferIndex.Clear();
    s_distances.Clear();
    s_slots.Clear();
    s_vertexBytes.Clear();
    s_trail.Clear();
    s_trailColumns = s_trailRows = 0;
    HandleCloseOptional(s_material);
    s_material = nullptr;
}

void AvFootprintAdd(const PathPosition& position, const Vec3& foot, const Vec2& direction, float size,
                    uint32_t kind) {
    if (!s_material || !MapIsCreated() || !Finite(foot) || !(size > 0) || !isfinite(size) || kind > 3)
        return;
    float rect[4];
    MapGetRect(rect);
    float reach = HALF_LENGTH * size;
    if (foot.x - reach < rect[0] || foot.x + reach > rect[2] || foot.y - reach < rect[1] || foot.y + reach > rect[3])
        return;
    float dx = foot.x - s_lastFootprint.x, dy = foot.y - s_lastFootprint.y, dz = foot.z - s_lastFootprint.z;
    if (dx * dx + dy * dy + dz * dz < MIN_SPACING_SQ)
        return;
    if (position.plane)
        return;
    s_lastFootprint = foot;

    int ground = MapQueryGroundType(position);
    if (ground == 8 || ground == 12 || ground == 28 || ground == 40)
        return;
    float groundScale;
    uint32_t row;
    GroundLook(ground, &groundScale, &row);

    Vec3 n = {0, 0, -1};
    MapQueryGroundNormal(position, 0, &n);
    // The facing projected on the ground: N x (d x N).
    Vec3 d = {direction.x, direction.y, 0};
    Vec3 dn = {d.y * n.z - d.z * n.y, d.z * n.x - d.x * n.z, d.x * n.y - d.y * n.x};
    Vec3 forward = {n.y * dn.z - n.z * dn.y, n.z * dn.x - n.x * dn.z, n.x * dn.y - n.y * dn.x};
    float lengthSq = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z;
    if (!(lengthSq > 1e-12f) || !isfinite(lengthSq))
        return;  // no facing to lay the print along
    MathFastRecipSqrt(&lengthSq);
    forward = {forward.x * lengthSq, forward.y * lengthSq, forward.z * lengthSq};

    int32_t cellX = (int32_t)floorf(foot.x / FOOTPRINT_CELL), cellY = (int32_t)floorf(foot.y / FOOTPRINT_CELL);
    Chunk* chunk = GetChunk(cellX, cellY);

    s_bufferVertex.Trim(0);
    s_bufferIndex.Trim(0);
    Vec3 side, fwd;
    BuildAndCut(foot, forward, n, size, kind, row, chunk->vertexCount, &side, &fwd);
    uint32_t k = s_bufferVertex.Count(), count = s_bufferIndex.Count();
    if (!count)
        return;
    Vec3 storedSide = kind & 1 ? Vec3{-side.x, -side.y, -side.z} : side;
    Vec3 back = {-fwd.x, -fwd.y, -fwd.z};
    if (s_detailed) {
        storedSide = {storedSide.x * groundScale, storedSide.y * groundScale, storedSide.z * groundScale};
        back = {back.x * groundScale, back.y * groundScale, back.z * groundScale};
    }
    uint32_t n0 = chunk->vertexCount;
    uint32_t vertexSize = s_detailed ? (uint32_t)sizeof(AvFootprintDetailedVertex) : (uint32_t)sizeof(ClipVertex);
    bool append = !chunk->wrapped && k + n0 <= FOOTPRINT_CHUNK_VERTICES;
    if (!append && k >= n0) {
        // A print larger than the ring (only a huge size makes one) cannot be shown.
        LogWrite(LOG_TYPE_ERROR, "Footprint of %u vertices refused: the cell's ring holds %u", k, n0);
        return;
    }
    chunk->zMin = fminf(chunk->zMin, foot.z - HALF_LENGTH);
    chunk->zMax = fmaxf(chunk->zMax, foot.z + HALF_LENGTH);
    const uint8_t* vertices = ExpandVertices(n, storedSide, back);
    Vec3 boundsMin = {(float)cellX * FOOTPRINT_CELL, (float)cellY * FOOTPRINT_CELL, chunk->zMin};
    Vec3 boundsMax = {boundsMin.x + FOOTPRINT_CELL, boundsMin.y + FOOTPRINT_CELL, chunk->zMax};

    if (append) {
        uint8_t* out = (uint8_t*)GrDynasetLockVertices(chunk->dynaset, n0 + k);
        memcpy(out + (size_t)n0 * vertexSize, vertices, (size_t)k * vertexSize);
        GrDynasetUnlockVertices(chunk->dynaset, boundsMin, boundsMax);
        chunk->vertexCount += k;
        uint16_t* indices = GrDynasetLockIndices(chunk->dynaset, chunk->indexCount + count);
        memcpy(indices + chunk->indexCount, s_bufferIndex.Ptr(), count * sizeof(uint16_t));
        GrDynasetUnlockIndices(chunk->dynaset);
        chunk->indexCount += count;
    } else {
        chunk->wrapped = true;
        ASSERT_MSG(chunk->vertexIndex < chunk->vertexCount, "chunk->vertexIndex < chunk->vertexCount");
        ASSERT_MSG(k < chunk->vertexCount, "s_bufferVertex.Count() < chunk->vertexCount");
        uint32_t dropped = 0;
        while (chunk->freed < k) {
            ASSERT_MSG(chunk->historyCount, "m_count");
            const History& oldest = chunk->history[chunk->historyHead];
            dropped += oldest.indexCount;
            chunk->freed += oldest.vertexCount;
            chunk->historyHead = (chunk->historyHead + 1) % HISTORY_CAPACITY;
            --chunk->historyCount;
        }
        uint8_t* out = (uint8_t*)GrDynasetLockVertices(chunk->dynaset, chunk->vertexCount);
        s_slots.SetCount(k);
        for (uint32_t i = 0; i < k; ++i) {
            s_slots[i] = chunk->vertexIndex;
            memcpy(out + (size_t)chunk->vertexIndex * vertexSize, vertices + (size_t)i * vertexSize, vertexSize);
            if (++chunk->vertexIndex == chunk->vertexCount)
                chunk->vertexIndex = 0;
        }
        GrDynasetUnlockVertices(chunk->dynaset, boundsMin, boundsMax);
        uint32_t kept = chunk->indexCount - dropped;
        uint16_t* indices = GrDynasetLockIndices(chunk->dynaset, kept + count);
        memmove(indices, indices + dropped, kept * sizeof(uint16_t));
        for (uint32_t i = 0; i < count; ++i)
            indices[kept + i] = (uint16_t)s_slots[s_bufferIndex[i] - n0];
        GrDynasetUnlockIndices(chunk->dynaset);
        chunk->freed -= k;
        chunk->indexCount = kept + count;
    }
    ASSERT(chunk->historyCount < HISTORY_CAPACITY);
    chunk->history[(chunk->historyHead + chunk->historyCount) % HISTORY_CAPACITY] = History{count, k};
    ++chunk->historyCount;
}

void AvFootprintCollect(TArray<HGrModel>* models) {
    if (!s_chunkCount)
        return;
    Vec3 eye = AvGetCameraEye();
    if (!isfinite(eye.x) || !isfinite(eye.y))
        return;
    int32_t cx = (int32_t)floorf(eye.x / FOOTPRINT_CELL), cy = (int32_t)floorf(eye.y / FOOTPRINT_CELL);
    unsigned first = models->Count();
    for (int32_t y = cy - 1; y <= cy + 1; ++y)
        for (int32_t x = cx - 1; x <= cx + 1; ++x) {
            Chunk* chunk = FindChunk(x, y);
            if (!chunk || !chunk->indexCount)
                continue;
            models->Add(HandleDuplicate(chunk->model));
            s_chunkList.Unlink(chunk);
            s_chunkList.Link(chunk);
        }
    if (unsigned added = models->Count() - first)
        GrModelSetFrustums(added, models->Ptr() + first);
}

void AvFootprintMarkTrail(const Vec2& p) {
    if (!s_trailColumns || !isfinite(p.x) || !isfinite(p.y))
        return;
    if (!(p.x >= s_rect[0] && p.x < s_rect[2] && p.y >= s_rect[1] && p.y < s_rect[3]))
        return;
    float fx = (p.x - s_rect[0]) / FOOTPRINT_TRAIL_CELL, fy = (p.y - s_rect[1]) / FOOTPRINT_TRAIL_CELL;
    uint32_t c = (uint32_t)floorf(fx), r = (uint32_t)floorf(fy);
    if (c >= s_trailColumns || r >= s_trailRows || s_trail[r * s_trailColumns + c])
        return;
    uint32_t subColumn = (uint32_t)floorf((fx - (float)c) * (float)TRAIL_SUB);
    uint32_t subRow = (uint32_t)floorf((fy - (float)r) * (float)TRAIL_SUB);
    uint32_t rowEnd = r + 2 < s_trailRows ? r + 2 : s_trailRows;
    uint32_t columnEnd = c + 2 < s_trailColumns ? c + 2 : s_trailColumns;
    for (uint32_t i = r ? r - 1 : 0; i < rowEnd; ++i)
        for (uint32_t j = c ? c - 1 : 0; j < columnEnd; ++j) {
            uint32_t word = s_trail[i * s_trailColumns + j];
            if (!word)
                continue;
            float x = s_rect[0] + FOOTPRINT_TRAIL_CELL * (float)j +
                      FOOTPRINT_TRAIL_CELL * (float)(word & TRAIL_SUB) / (float)TRAIL_SUB;
            float y = s_rect[1] + FOOTPRINT_TRAIL_CELL * (float)i +
                      FOOTPRINT_TRAIL_CELL * (float)((word >> 6) & TRAIL_SUB) / (float)TRAIL_SUB;
            float dx = x - p.x, dy = y - p.y;
            if (dx * dx + dy * dy < FOOTPRINT_TRAIL_CELL * FOOTPRINT_TRAIL_CELL)
                return;
        }
    s_trail[r * s_trailColumns + c] = (uint16_t)(TRAIL_MARK | subRow << 6 | subColumn);
}

const uint16_t* AvGetFootprintGrid(uint32_t* columns, uint32_t* rows) {
    *columns = s_trailColumns;
    *rows = s_trailRows;
    return s_trailColumns ? s_trail.Ptr() : nullptr;
}

unsigned IAvFootprintGetChunkCount() {
    return s_chunkCount;
}

bool IAvFootprintGetChunk(int32_t cellX, int32_t cellY, AvFootprintChunkInfo* info) {
    const Chunk* chunk = FindChunk(cellX, cellY);
    if (chunk)
        Fill(info, chunk);
    return chunk != nullptr;
}

bool IAvFootprintGetChunkAt(unsigned index, AvFootprintChunkInfo* info) {
    for (const Chunk* chunk = s_chunkList.Head(); chunk; chunk = s_chunkList.Next(chunk))
        if (!index--) {
            Fill(info, chunk);
            return true;
        }
    return false;
}

bool IAvFootprintIsDetailed() {
    return s_detailed;
}

void IAvFootprintForgetLast() {
    s_lastFootprint = {INFINITY, INFINITY, INFINITY};
}
