// Converting the zones chunk from the Stripped stage (as shipped) to the Bloated stage (the
// local cache): the zones gain their coverage bitmaps and cell rectangles.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Map/Zones/ZnData.h"

namespace {
struct Converter {
    ZoneComponent* zones;
    MsReader in;
    TArray<uint8_t>* out;
};

struct StrippedZone {
    uint32_t defId;
    uint8_t seed;
    float altitude;
    std::vector<Vec2> vertices;
    uint32_t coverageOffset;
    RectI cells;
};
}  // namespace

static bool Fail(const char* what) {
    LogWrite(LOG_TYPE_ERROR, "Zones: %s", what);
    return false;
}

static bool ReadTag(Converter* c, unsigned tag) {
    return MsChunkReadTag(MAP_STAGE_STRIP, &c->in.cursor, c->in.end, tag, nullptr);
}

static bool CopyBytes(Converter* c, uint64_t bytes) {
    if (!c->in.Has(bytes))
        return false;
    c->out->Add(c->in.cursor, (unsigned)bytes);
    c->in.cursor += bytes;
    return true;
}

static bool ConvertHeader(Converter* c) {
    uint32_t magic;
    uint8_t version;
    if (!c->in.U32(&magic) || !c->in.U8(&version) || magic != ZONES_MAGIC || version != ZONES_VERSION)
        return false;
    MsPutU32(c->out, ZONES_MAGIC);
    MsPutU32(c->out, ZONES_VERSION);
    return true;
}

static bool SkipName(Converter* c) {
    for (;;) {
        uint16_t ch;
        if (!c->in.U16(&ch))
            return false;
        if (!ch)
            return true;
    }
}

static bool ConvertDefinitions(Converter* c) {
    uint32_t unused, count;
    if (!ReadTag(c, ZONES_TAG_DEFS) || !c->in.U32(&unused) || !c->in.U32(&count))
        return false;
    unsigned lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, ZONES_TAG_DEFS, 0, &lengthPos, c->out);
    MsPutU32(c->out, count);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t id, layerCount, modelCount;
        if (!c->in.U32(&id) || !SkipName(c) || !c->in.U32(&layerCount) || !c->in.U32(&modelCount))
            return Fail("Definition entry truncated");
        MsPutU32(c->out, id);
        MsPutU32(c->out, layerCount);
        MsPutU32(c->out, modelCount);
        if (!CopyBytes(c, ZoneDefArrayBytes(layerCount, modelCount)))
            return Fail("Definition entry truncated");
    }
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, c->out);
    return true;
}

// A record kept as it stands: tag, length and body.
static bool CopyRecord(Converter* c) {
    uint8_t tag;
    uint32_t length;
    if (!c->in.U8(&tag) || !c->in.U32(&length))
        return false;
    MsPutU8(c->out, tag);
    MsPutU32(c->out, length);
    return CopyBytes(c, length);
}

static float AltitudeFromCode(uint16_t code) {
    return (float)code * 0.76293945f - 25000.0f;
}

static bool ConvertZones(Converter* c) {
    uint32_t unused, count;
    if (!ReadTag(c, ZONES_TAG_ZONES) || !c->in.U32(&unused) || !c->in.U32(&count))
        return false;
    ZoneSet* set = &c->zones->zoneSet;
    std::vector<StrippedZone> made;
    std::vector<Vec2> vertices;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t defId, vertexCount;
        uint8_t seed;
        uint16_t code;
        if (!c->in.U32(&defId) || !c->in.U8(&seed) || !c->in.U16(&code) || !c->in.U32(&vertexCount) ||
            !ZoneVerticesRead(&c->in, vertexCount, &vertices))
            return Fail("Zone entry truncated");
        if (vertexCount < 3)
            return Fail("Zone of fewer than 3 vertices");
        StrippedZone z = {defId, seed, AltitudeFromCode(code), vertices, set->coverage.Count(), {0, 0, 0, 0}};
        // The loader skips such a zone; its polygon work, quadratic in its vertices, would be
        // lost, so it keeps an empty rectangle.
        if (vertexCount <= ZONES_VERTEX_LIMIT) {
            IZones::Zone* zone = ZoneCreate(set, nullptr, seed, z.altitude, vertices.data(), vertexCount, 0, nullptr);
            z.coverageOffset = zone->coverageOffset;
            z.cells = zone->cells;
        }
        made.push_back(std::move(z));
    }
    ZoneTrimArrays(set);
    unsigned lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, ZONES_TAG_ZONES, 0, &lengthPos, c->out);
    MsPutU32(c->out, count);
    for (const StrippedZone& z : made) {
        MsPutU32(c->out, z.defId);
        MsPutU8(c->out, z.seed);
        MsPutF32(c->out, z.altitude);
        MsPutU32(c->out, (uint32_t)z.vertices.size());
        for (const Vec2& v : z.vertices) {
            MsPutF32(c->out, v.x);
            MsPutF32(c->out, v.y);
        }
        MsPutU32(c->out, z.coverageOffset);
        MsPutU32(c->out, (uint32_t)z.cells.x0);
        MsPutU32(c->out, (uint32_t)z.cells.y0);
        MsPutU32(c->out, (uint32_t)z.cells.x1);
        MsPutU32(c->out, (uint32_t)z.cells.y1);
    }
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, c->out);
    return true;
}

static bool ConvertCoverage(Converter* c) {
    const ZoneSet* set = &c->zones->zoneSet;
    MsChunkWriteTag(MAP_STAGE_BLOAT, ZONES_TAG_COVERAGE, set->coverage.Count(), nullptr, c->out);
    c->out->Add(set->coverage.Ptr(), set->coverage.Count());
    return true;
}

int ZonesBloat(const TerrainRect& mapRect, uint32_t renderFlags, uint32_t bytes, const void* data,
               TArray<uint8_t>* buffer) {
    const void* stripData = data;
    uint32_t stripDataLength = bytes;
    ASSERT(!stripDataLength || stripData);
    ASSERT(buffer);
    unsigned entryLength = buffer->Count();
    Converter c = {IZonesCreate(mapRect, renderFlags, false), MsReaderMake(bytes, data), buffer};
    bool (*const converters[])(Converter*) = {ConvertHeader, ConvertDefinitions, CopyRecord,
                                              ConvertZones,  ConvertCoverage,    CopyRecord};
    bool ok = true;
    for (auto converter : converters)
        if (!(ok = converter(&c)))
            break;
    ZonesDestroy(c.zones);
    if (!ok) {
        // Nothing half-written stays behind for the caller.
        buffer->SetCount(entryLength);
        LogWrite(LOG_TYPE_ERROR, "Zones: Failed to bloat data.");
        return 0;
    }
    return 1;
}
