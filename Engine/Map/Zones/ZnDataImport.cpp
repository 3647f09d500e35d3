// Loading the zones chunk in its Bloated stage. Every field goes through a bounded reader,
// and whatever the file server or the local cache could have spoiled is checked here.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Str.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Map/Zones/ZnMapCluster.h"
#include "Engine/Map/Zones/ZnData.h"

#include <string.h>

namespace {
struct Loader {
    ZoneComponent* zones;
    MsReader in;
    const char16_t* nameCursor;
    std::vector<const char16_t*> names;
    std::vector<Vec2> vertices;
};
}  // namespace

static bool Fail(const char* what) {
    LogWrite(LOG_TYPE_ERROR, "Zones: %s", what);
    return false;
}

// The record's body as a reader of its own; the loader continues after it.
static bool Record(Loader* l, unsigned tag, MsReader* body) {
    uint32_t length = 0;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &l->in.cursor, l->in.end, tag, &length))
        return false;
    *body = {l->in.cursor, l->in.cursor + length};
    l->in.cursor += length;
    return true;
}

static bool ReadHeader(Loader* l) {
    uint32_t magic, version;
    return l->in.U32(&magic) && l->in.U32(&version) && magic == ZONES_MAGIC && version == ZONES_VERSION;
}

static const char16_t* NextName(Loader* l) {
    if (!l->nameCursor || !*l->nameCursor)
        return nullptr;
    const char16_t* name = l->nameCursor;
    l->nameCursor += StrLen(name) + 1;
    l->names.push_back(name);
    return name;
}

static bool ReadDefinitions(Loader* l) {
    MsReader body;
    uint32_t count;
    if (!Record(l, ZONES_TAG_DEFS, &body) || !body.U32(&count))
        return false;
    for (uint32_t k = 0; k < count; ++k) {
        ZoneDefEntry entry;
        if (!ZoneDefEntryRead(&body, &entry))
            return Fail("Definition entry truncated");
        std::vector<const char16_t*> names(entry.modelCount);
        for (const char16_t*& name : names)
            if (!(name = NextName(l)))
                return Fail("Definition names missing from the file list");
        if (!ZoneDefCreate(&l->zones->defTable, entry.id, l->zones->zoneMap.detailLevel, entry.layers,
                           entry.probabilities.data(), entry.modelFlags.data(), names.data(), entry.modelCount))
            return false;
    }
    return true;
}

static bool ReadTexSizes(Loader* l) {
    MsReader body;
    uint8_t count;
    if (!Record(l, ZONES_TAG_TEX_SIZES, &body) || !body.U8(&count))
        return false;
    if (!count)
        return true;
    std::vector<const char16_t*> names(count);
    for (const char16_t*& name : names) {
        uint32_t index;
        if (!body.U32(&index))
            return false;
        if (index >= l->names.size())
            return Fail("Texture size names a model past the name list");
        name = l->names[index];
    }
    std::vector<uint8_t> codes(count);
    for (unsigned k = 0; k < count; k += 2) {
        uint8_t pair;
        if (!body.U8(&pair))
            return false;
        codes[k] = pair & 15;
        if (k + 1 < count)
            codes[k + 1] = pair >> 4;
    }
    ZoneModelSetTexSizes(&l->zones->modelTable, names, codes);
    return true;
}

static bool ReadZones(Loader* l) {
    MsReader body;
    uint32_t count;
    if (!Record(l, ZONES_TAG_ZONES, &body) || !body.U32(&count))
        return false;
    ZoneSet* set = &l->zones->zoneSet;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t defId, vertexCount, offset;
        uint8_t seed;
        float altitude;
        if (!body.U32(&defId) || !body.U8(&seed) || !body.F32(&altitude) || !body.U32(&vertexCount))
            return Fail("Zone entry truncated");
        if (!ZoneVerticesRead(&body, vertexCount, &l->vertices))
            return Fail("Zone entry truncated");
        RectI cells;
        if (!body.U32(&offset) || !body.I32(&cells.x0) || !body.I32(&cells.y0) || !body.I32(&cells.x1) ||
            !body.I32(&cells.y1))
            return Fail("Zone entry truncated");
        if (vertexCount > ZONES_VERTEX_LIMIT) {
            LogWrite(LOG_TYPE_ERROR, "Zone vertex count exceeded 100");
            continue;
        }
        if (vertexCount < 3)
            return Fail("Zone of fewer than 3 vertices");
        ZoneDef* def = nullptr;
        if (defId && !(def = ZoneDefFind(&l->zones->defTable, defId)))
            return Fail("Zone names no definition");
        IZones::Zone* zone = ZoneCreate(set, def, seed, MathRoundFloat(altitude), l->vertices.data(), vertexCount,
                                        offset, &cells);
        ZoneRegister(set, zone);
    }
    ZoneTrimArrays(set);
    return true;
}

static bool ReadCoverage(Loader* l) {
    MsReader body;
    if (!Record(l, ZONES_TAG_COVERAGE, &body))
        return false;
    ZoneSet* set = &l->zones->zoneSet;
    set->coverage.Clear();
    set->coverage.Add(body.cursor, (unsigned)body.Left());
    for (unsigned k = 0; k < set->zones.Count(); ++k)
        if (!ZoneCoverageFits(set, set->zones[k]))
            return Fail("Zone coverage outside the coverage record");
    return true;
}

static bool ReadEnd(Loader* l) {
    MsReader body;
    return Record(l, MS_CHUNK_TAG_END, &body);
}

ZoneComponent* ZonesCreateFromData(const TerrainRect& mapRect, uint32_t renderFlags, uint32_t bytes,
                                   const void* data, const char16_t* names) {
    const void* bloatData = data;
    uint32_t bloatDataLength = bytes;
    ASSERT(!bloatDataLength || bloatData);
    Loader l;
    l.zones = IZonesCreate(mapRect, renderFlags, true);
    l.in = MsReaderMake(bytes, data);
    l.nameCursor = names;
    bool (*const readers[])(Loader*) = {ReadHeader, ReadDefinitions, ReadTexSizes, ReadZones, ReadCoverage, ReadEnd};
    for (auto reader : readers)
        if (!reader(&l)) {
            ZonesDestroy(l.zones);
            LogWrite(LOG_TYPE_ERROR, "Zones: Failed to import data.");
            return nullptr;
        }
    ZoneClustersBuildAtlas(l.zones);
    l.zones->zoneMap.propsInvalid = true;
    return l.zones;
}
