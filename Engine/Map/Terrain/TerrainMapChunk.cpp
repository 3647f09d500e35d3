#include "Engine/Map/Terrain/TerrainMapChunk.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainHeight.h"
#include "Engine/Map/Terrain/TerrainLight.h"

#include <math.h>
#include <string.h>
#include <vector>

float TerrainLightElevation(uint8_t code) {
    return (float)(code * 282.74334716796875 / 45720);
}

// Runs each step inside its weighted range of the progress; the first failing step ends it.
template <class Context>
struct TerrainStep {
    bool (*run)(Context* context);
    float weight;
};

template <class Context, size_t N>
static bool TerrainRunSteps(const TerrainStep<Context> (&steps)[N], Context* context, MsProgress* progress) {
    for (const TerrainStep<Context>& step : steps) {
        MsProgressPush(progress, step.weight);
        bool ok = step.run(context);
        MsProgressPop(progress);
        if (!ok)
            return false;
    }
    return true;
}

// Conversion: Stripped to Bloated.

struct TerrainBloatContext {
    TerrainRect mapRect;
    const uint8_t* cursor;
    const uint8_t* end;
    TArray<uint8_t>* out;
    uint32_t dims[2];
    float lightElevation;
    unsigned heightsAt;  // output offset of the heights
};

static size_t Left(const TerrainBloatContext* c) {
    return (size_t)(c->end - c->cursor);
}

static bool StripTag(TerrainBloatContext* c, unsigned tag) {
    return MsChunkReadTag(MAP_STAGE_STRIP, &c->cursor, c->end, tag, nullptr);
}

static void BloatTag(TerrainBloatContext* c, unsigned tag, uint32_t length) {
    MsChunkWriteTag(MAP_STAGE_BLOAT, tag, length, nullptr, c->out);
}

static bool BloatCopy(TerrainBloatContext* c, unsigned tag, size_t bytes) {
    if (!StripTag(c, tag) || Left(c) < bytes)
        return false;
    BloatTag(c, tag, (uint32_t)bytes);
    c->out->Add(c->cursor, (unsigned)bytes);
    c->cursor += bytes;
    return true;
}

static size_t Samples(const TerrainBloatContext* c) {
    return (size_t)c->dims[0] * c->dims[1];
}

static bool BloatMagic(TerrainBloatContext* c) {
    if (Left(c) < 8 || MsGetU32(c->cursor) != TERRAIN_CHUNK_MAGIC || MsGetU32(c->cursor + 4) != TERRAIN_CHUNK_VERSION)
        return false;
    c->out->Add(c->cursor, 8);
    c->cursor += 8;
    return true;
}

static bool BloatHeader(TerrainBloatContext* c) {
    if (!StripTag(c, TERRAIN_TAG_HEADER) || Left(c) < TERRAIN_STRIPPED_HEADER_BYTES)
        return false;
    const uint8_t* h = c->cursor;
    c->cursor += TERRAIN_STRIPPED_HEADER_BYTES;
    if ((h[0] & 0xC0) != 0x80 || h[1] != (uint8_t)TERRAIN_XY_DIST || h[2] >= 128 || h[3] >= 128)
        return false;
    c->dims[0] = (h[3] + 1u) * TERRAIN_CHUNK_SIZE;
    c->dims[1] = (h[2] + 1u) * TERRAIN_CHUNK_SIZE;
    // The map file's rectangle must hold the terrain exactly; a file where it does not is bad.
    if (c->dims[0] * TERRAIN_XY_DIST != c->mapRect.x1 - c->mapRect.x0 ||
        c->dims[1] * TERRAIN_XY_DIST != c->mapRect.y1 - c->mapRect.y0) {
        LogWrite(LOG_TYPE_ERROR, "Terrain: %ux%u samples do not fill the map rectangle", c->dims[0], c->dims[1]);
        return false;
    }
    c->lightElevation = TerrainLightElevation(h[4]);
    BloatTag(c, TERRAIN_TAG_HEADER, TERRAIN_BLOATED_HEADER_BYTES);
    MsPutU32(c->out, c->dims[0]);
    MsPutU32(c->out, c->dims[1]);
    MsPutF32(c->out, (float)(h[0] & 0x3F) * (TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE));
    MsPutF32(c->out, c->lightElevation);
    MsPutU16(c->out, MsGetU16(h + 5));
    MsPutF32(c->out, h[7] * 2.0f / 255.0f);
    MsPutF32(c->out, h[8] * 2.0f / 255.0f);
    return true;
}

static bool BloatHeights(TerrainBloatContext* c) {
    if (!StripTag(c, TERRAIN_TAG_HEIGHTS))
        return false;
    BloatTag(c, TERRAIN_TAG_HEIGHTS, (uint32_t)(4 * Samples(c)));
    c->heightsAt = c->out->Count();
    return HeightDecode(c->dims, &c->cursor, c->end, c->out);
}

static bool BloatTileIds(TerrainBloatContext* c) {
    return BloatCopy(c, TERRAIN_TAG_TILE_IDS, Samples(c));
}

// 8 bits count n; when n > 0, 3 bits width w (at least 1) and n values of w bits, padded to
// a byte. Written as the count byte and a byte per value; an empty list writes no record.
static bool BloatPackedList(TerrainBloatContext* c, unsigned tag) {
    if (!StripTag(c, tag) || !Left(c))
        return false;
    uint32_t n = c->cursor[0];
    if (!n) {
        ++c->cursor;
        return true;
    }
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, c->cursor, c->end);
    uint32_t value, width;
    TerrainBitReaderRead(&reader, 8, &value);
    if (!TerrainBitReaderRead(&reader, 3, &width) || !width)
        return false;
    size_t bytes = (width * n + 18) / 8;
    if (Left(c) < bytes)
        return false;
    BloatTag(c, tag, n + 1);
    MsPutU8(c->out, (uint8_t)n);
    for (uint32_t i = 0; i < n; ++i) {
        TerrainBitReaderRead(&reader, width, &value);
        MsPutU8(c->out, (uint8_t)value);
    }
    c->cursor += bytes;
    return true;
}

static bool BloatTileTypes(TerrainBloatContext* c) {
    return BloatPackedList(c, TERRAIN_TAG_TILE_TYPES);
}

static bool BloatGroundTypes(TerrainBloatContext* c) {
    return BloatPackedList(c, TERRAIN_TAG_GROUND_TYPES);
}

static bool BloatVariants(TerrainBloatContext* c) {
    return BloatCopy(c, TERRAIN_TAG_VARIANTS, Samples(c) / 4);
}

static bool BloatIntensity(TerrainBloatContext* c) {
    BloatTag(c, TERRAIN_TAG_INTENSITY, (uint32_t)Samples(c));
    unsigned at = c->out->Count();
    c->out->SetCount(at + (unsigned)Samples(c));
    Vec3 lightDir = {cosf(c->lightElevation), 0, sinf(c->lightElevation)};
    TerrainIntensityGrid(c->dims, lightDir, c->out->Ptr() + c->heightsAt, c->out->Ptr() + at);
    return true;
}

static bool BloatShadows(TerrainBloatContext* c) {
    if (!StripTag(c, TERRAIN_TAG_SHADOWS))
        return false;
    unsigned lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, TERRAIN_TAG_SHADOWS, 0, &lengthPos, c->out);
    uint32_t chunks = (c->dims[0] / TERRAIN_CHUNK_SIZE) * (c->dims[1] / TERRAIN_CHUNK_SIZE);
    for (uint32_t i = 0; i < chunks; ++i) {
        if (Left(c) < 4)
            return false;
        uint32_t n = MsGetU32(c->cursor);
        if (Left(c) - 4 < (size_t)n + TERRAIN_CELL_MASK_BYTES)
            return false;
        size_t record = 4 + (size_t)n + TERRAIN_CELL_MASK_BYTES;
        c->out->Add(c->cursor, (unsigned)record);
        c->cursor += record;
    }
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, c->out);
    return true;
}

static bool BloatNormalMap(TerrainBloatContext* c) {
    if (!Left(c) || c->cursor[0] != TERRAIN_TAG_VARIANTS)
        return true;
    return BloatCopy(c, TERRAIN_TAG_VARIANTS, TERRAIN_NORMAL_MAP_BYTES);
}

static bool BloatEnd(TerrainBloatContext* c) {
    if (!StripTag(c, TERRAIN_TAG_END))
        return false;
    BloatTag(c, TERRAIN_TAG_END, 0);
    return true;
}

static const TerrainStep<TerrainBloatContext> s_bloatSteps[] = {
    {BloatMagic, 0.04f},     {BloatHeader, 0.1f},    {BloatHeights, 0.1f},   {BloatTileIds, 0.1f},
    {BloatTileTypes, 0.1f},  {BloatGroundTypes, 0.1f}, {BloatVariants, 0.1f}, {BloatIntensity, 0.1f},
    {BloatShadows, 0.1f},    {BloatNormalMap, 0.04f}, {BloatEnd, 0.04f},
};

bool TerrainBloat(const TerrainRect& mapRect, uint32_t bytes, const void* data, MsProgress* progress,
                  TArray<uint8_t>* buffer) {
    const void* stripData = data;
    uint32_t stripDataLength = bytes;
    ASSERT(!stripDataLength || stripData);
    ASSERT(buffer);
    ASSERT(progress);
    const uint8_t* start = static_cast<const uint8_t*>(data);
    TerrainBloatContext context = {mapRect, start, start + bytes, buffer, {0, 0}, 0, 0};
    unsigned entry = buffer->Count();
    if (TerrainRunSteps(s_bloatSteps, &context, progress))
        return true;
    buffer->Trim(entry);
    return false;
}

// Import: Bloated to a terrain.

struct TerrainImportContext {
    TerrainRect mapRect;
    uint32_t flags;
    const uint8_t* cursor;
    const uint8_t* end;
    Terrain* terrain;
};

// The body of the record with tag, at least bytes long; the cursor moves past the record.
static const uint8_t* ImportRecord(TerrainImportContext* c, unsigned tag, size_t bytes, uint32_t* length = nullptr) {
    uint32_t found;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &c->cursor, c->end, tag, &found) || found < bytes)
        return nullptr;
    const uint8_t* body = c->cursor;
    c->cursor += found;
    if (length)
        *length = found;
    return body;
}

static size_t Samples(const TerrainImportContext* c) {
    return (size_t)c->terrain->dims[0] * c->terrain->dims[1];
}

static bool ImportMagic(TerrainImportContext* c) {
    if ((size_t)(c->end - c->cursor) < 8 || MsGetU32(c->cursor) != TERRAIN_CHUNK_MAGIC ||
        MsGetU32(c->cursor + 4) != TERRAIN_CHUNK_VERSION)
        return false;
    c->cursor += 8;
    return true;
}

bool TerrainHeaderRead(const uint8_t* h, TerrainHeader* header) {
    *header = {{MsGetU32(h), MsGetU32(h + 4)}, MsGetF32(h + 8),  MsGetF32(h + 12),
               MsGetU16(h + 16),                 MsGetF32(h + 18), MsGetF32(h + 22)};
    for (uint32_t d : header->dims)
        if (!d || d > TERRAIN_MAX_DIMS || d % TERRAIN_CHUNK_SIZE)
            return false;
    return (uint64_t)header->dims[0] * header->dims[1] <= 16777216u && header->viewDistance >= 0 &&
           header->lightElevation >= 0 && (double)header->lightElevation <= TERRAIN_MAX_LIGHT_ELEVATION;
}

static bool ImportHeader(TerrainImportContext* c) {
    const uint8_t* body = ImportRecord(c, TERRAIN_TAG_HEADER, TERRAIN_BLOATED_HEADER_BYTES);
    TerrainHeader h;
    if (!body || !TerrainHeaderRead(body, &h))
        return false;
    // The heights, tile ids, variants and intensities must follow: a header alone makes no
    // terrain of its size.
    uint64_t samples = (uint64_t)h.dims[0] * h.dims[1];
    if ((uint64_t)(c->end - c->cursor) < 6 * samples + samples / 4)
        return false;
    Terrain* terrain = c->terrain = TerrainAlloc(h.dims, c->mapRect, c->flags);
    TerrainSetViewRadius(&terrain->update, h.viewDistance);
    TerrainTexMgr* tex = &terrain->texMgr;
    TerrainTexSetAmbientTerm(tex, terrain, h.ambientTerm >= 0.01f ? h.ambientTerm : 0.01f);
    TerrainTexSetLightAngle(tex, terrain, h.lightElevation);
    TerrainTexSetShadowColor565(tex, terrain, h.shadowColor);
    TerrainTexSetDiffuseTerm(tex, terrain, h.diffuseTerm >= 0.01f ? h.diffuseTerm : 0.01f);
    return true;
}

static bool ImportHeights(TerrainImportContext* c) {
    const uint8_t* body = ImportRecord(c, TERRAIN_TAG_HEIGHTS, 4 * Samples(c));
    if (!body)
        return false;
    TerrainMapMgr& mgr = c->terrain->mapMgr;
    float* heights = mgr.heights.storage.Ptr();
    memcpy(heights, body, 4 * Samples(c));
    // A height that is no number would break every range and rounding taken from it.
    for (size_t i = 0; i < Samples(c); ++i)
        if (!isfinite(heights[i]))
            return false;
    SampleGridFillBorder(&mgr.heights);
    TerrainComputeChunkRanges(c->terrain);
    return true;
}

static bool ImportBytes(TerrainImportContext* c, unsigned tag, SampleGrid<uint8_t>* grid) {
    const uint8_t* body = ImportRecord(c, tag, Samples(c));
    if (!body)
        return false;
    memcpy(grid->storage.Ptr(), body, Samples(c));
    SampleGridFillBorder(grid);
    return true;
}

static bool ImportTileIds(TerrainImportContext* c) {
    return ImportBytes(c, TERRAIN_TAG_TILE_IDS, &c->terrain->mapMgr.tileIds);
}

// A count byte and that many bytes.
static const uint8_t* ImportList(TerrainImportContext* c, unsigned tag, uint32_t* count) {
    uint32_t length;
    const uint8_t* body = ImportRecord(c, tag, 1, &length);
    if (!body || length < 1u + body[0])
        return nullptr;
    *count = body[0];
    return body + 1;
}

static bool ImportTileTypes(TerrainImportContext* c) {
    uint32_t n;
    const uint8_t* types = ImportList(c, TERRAIN_TAG_TILE_TYPES, &n);
    if (!types || n > TERRAIN_MAX_TILES)
        return false;
    TerrainMapMgr& mgr = c->terrain->mapMgr;
    mgr.tileTypes.Clear();
    mgr.tileTypes.Add(types, n);
    // Every tile id must name a tile: texturing and the ground-type query index by it.
    const uint8_t* ids = mgr.tileIds.storage.Ptr();
    for (size_t i = 0; i < Samples(c); ++i)
        if (ids[i] >= n)
            return false;
    return true;
}

static bool ImportGroundTypes(TerrainImportContext* c) {
    uint32_t n;
    const uint8_t* types = ImportList(c, TERRAIN_TAG_GROUND_TYPES, &n);
    TerrainMapMgr& mgr = c->terrain->mapMgr;
    if (!types || n < mgr.GetTileCount())
        return false;
    mgr.tileGroundTypes.Clear();
    for (uint32_t i = 0; i < n; ++i)
        mgr.tileGroundTypes.Add(types[i] & 0x7F);
    return true;
}

static bool ImportVariants(TerrainImportContext* c) {
    const uint8_t* body = ImportRecord(c, TERRAIN_TAG_VARIANTS, Samples(c) / 4);
    if (!body)
        return false;
    Terrain* terrain = c->terrain;
    uint8_t* out = terrain->mapMgr.tileVariants.bytes.Ptr();
    uint32_t rowBytes = terrain->dims[0] / 4, chunkRowBytes = TERRAIN_CHUNK_SIZE / 4;
    for (uint32_t cy = 0; cy < terrain->chunkDims[1]; ++cy)
        for (uint32_t cx = 0; cx < terrain->chunkDims[0]; ++cx)
            for (uint32_t r = 0; r < TERRAIN_CHUNK_SIZE; ++r, body += chunkRowBytes)
                memcpy(out + (size_t)(cy * TERRAIN_CHUNK_SIZE + r) * rowBytes + cx * chunkRowBytes, body,
                       chunkRowBytes);
    return true;
}

static bool ImportIntensity(TerrainImportContext* c) {
    return ImportBytes(c, TERRAIN_TAG_INTENSITY, &c->terrain->mapMgr.intensity);
}

static bool ImportShadows(TerrainImportContext* c) {
    uint32_t length;
    const uint8_t* body = ImportRecord(c, TERRAIN_TAG_SHADOWS, 0, &length);
    if (!body)
        return false;
    TerrainMapMgr& mgr = c->terrain->mapMgr;
    uint32_t chunks = mgr.m_shadowData.Count();
    if (length < 4ull * chunks)
        return false;
    mgr.shadowStore.Clear();
    mgr.shadowStore.SetCapacity(length - 4 * chunks);
    std::vector<uint32_t> offsets(chunks);
    const uint8_t* end = body + length;
    for (uint32_t i = 0; i < chunks; ++i) {
        if (end - body < 4)
            return false;
        uint32_t n = MsGetU32(body);
        body += 4;
        if ((size_t)(end - body) < (size_t)n + TERRAIN_CELL_MASK_BYTES)
            return false;
        offsets[i] = mgr.shadowStore.Count();
        mgr.shadowStore.Add(body, n);
        body += n;
        memcpy(mgr.m_shadowData[i].cellMask, body, TERRAIN_CELL_MASK_BYTES);
        body += TERRAIN_CELL_MASK_BYTES;
        mgr.m_shadowData[i].bytes = n;
    }
    mgr.shadowStore.SetCapacity(mgr.shadowStore.Count());
    for (uint32_t i = 0; i < chunks; ++i)
        mgr.m_shadowData[i].runs = mgr.shadowStore.Ptr() + offsets[i];
    return true;
}

static bool ImportNormalMap(TerrainImportContext* c) {
    if (c->cursor == c->end || c->cursor[0] != TERRAIN_TAG_VARIANTS)
        return true;
    const uint8_t* body = ImportRecord(c, TERRAIN_TAG_VARIANTS, TERRAIN_NORMAL_MAP_BYTES);
    if (!body)
        return false;
    TerrainTexSetShiny(&c->terrain->texMgr, nullptr, MsGetF32(body + 13), MsGetF32(body + 9), MsGetF32(body + 1),
                       MsGetF32(body + 5));
    return true;
}

static bool ImportEnd(TerrainImportContext* c) {
    return ImportRecord(c, TERRAIN_TAG_END, 0) != nullptr;
}

static const TerrainStep<TerrainImportContext> s_importSteps[] = {
    {ImportMagic, 0.04f},       {ImportHeader, 0.1f},    {ImportHeights, 0.1f},   {ImportTileIds, 0.1f},
    {ImportTileTypes, 0.1f},    {ImportGroundTypes, 0.1f}, {ImportVariants, 0.1f}, {ImportIntensity, 0.12f},
    {ImportShadows, 0.12f},     {ImportNormalMap, 0.04f}, {ImportEnd, 0.12f},
};

// The dependency list: names each ended by a NUL, the list by an empty name; with the normal
// map flag the first is the normal map, the others are the tile textures in tile-id order.
static void TerrainLoadDependencies(Terrain* terrain, const char16_t* paths) {
    std::vector<const char16_t*> names;
    for (const char16_t* name = paths; *name; name += std::char_traits<char16_t>::length(name) + 1)
        names.push_back(name);
    TerrainTexMgr* tex = &terrain->texMgr;
    size_t first = 0;
    if (terrain->flags & TERRAIN_FLAG_NORMAL_MAP && !names.empty()) {
        TerrainTexSetShiny(tex, names[0], tex->m_shinyStrength, tex->m_shinyScale, tex->m_normalScale,
                           tex->m_shinyHeight);
        first = 1;
    }
    TerrainTexLoadTiles(tex, (unsigned)(names.size() - first), names.data() + first);
}

static Terrain* TerrainImport(const TerrainRect& mapRect, uint32_t flags, uint32_t dataLength, const void* data,
                              const char16_t* paths, MsProgress* progress) {
    ASSERT(!dataLength || data);
    // A map file without the terrain's dependency chunk gives no list: no names.
    if (!paths)
        paths = u"";
    const uint8_t* start = static_cast<const uint8_t*>(data);
    TerrainImportContext context = {mapRect, flags, start, start + dataLength, nullptr};
    if (!TerrainRunSteps(s_importSteps, &context, progress)) {
        if (context.terrain)
            TerrainDestroy(context.terrain);
        return nullptr;
    }
    TerrainLoadDependencies(context.terrain, paths);
    return context.terrain;
}

Terrain* TerrainCreate(const TerrainRect& mapRect, uint32_t flags, uint32_t bloatDataLength, const void* bloatData,
                       const char16_t* deps, MsProgress* progress) {
    // An empty or missing chunk is bad data: the import fails on it.
    ASSERT(!bloatDataLength || bloatData);
    ASSERT(progress);
    Terrain* terrain = TerrainImport(mapRect, flags, bloatDataLength, bloatData, deps, progress);
    if (!terrain)
        LogWrite(LOG_TYPE_ERROR, "Terrain: Failed to import data.");
    return terrain;
}
