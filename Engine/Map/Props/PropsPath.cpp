#include "Engine/Map/Props/PropsPath.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Str.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Model/ModelBuild.h"

#include <math.h>
#include <string.h>

#include <unordered_map>
#include <vector>

namespace {

// One model file's path points in the shared array, read once per conversion.
struct CacheEntry {
    const char16_t* name;
    unsigned first, count;
    float radius;
};

constexpr unsigned LIST_GROWTH = 65536;
constexpr float THIN_DISTANCE = 2;

struct Context {
    TArray<PathRecord> ground{LIST_GROWTH};
    TArray<PathRecord> surface{LIST_GROWTH};
    TArray<uint16_t> planeProps{LIST_GROWTH};
    unsigned planeBase = 0;
    unsigned portalBase = 0;
    std::unordered_multimap<uint32_t, CacheEntry> cache;
    TArray<PropsModelPoint> points{LIST_GROWTH};
    TArray<PropsModelPoint> m_tmpPointArray{LIST_GROWTH};
};

const CacheEntry* Lookup(Context* c, const char16_t* name) {
    const uint32_t hash = StrHashI(name);
    auto range = c->cache.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (!StrCmpI(it->second.name, name))
            return &it->second;
    // A file id the archive lacks is refused here, before the model system would fetch it.
    unsigned stream = 0;
    if (uint32_t fileId = ExtractArchiveFileId(name, &stream)) {
        if (!FileArchiveHasFile(nullptr, fileId, stream)) {
            LogWrite(LOG_TYPE_ERROR, "Prop FileExists: %08x", fileId);
            return nullptr;
        }
    }
    CacheEntry entry = {name, c->points.Count(), 0, 0};
    if (HFile file = ModelLoadCollision(name, nullptr)) {
        TArray<ModelCollisionRecord> records;
        TArray<ModelFileCylinder> layers;
        ModelFileReadCollision(file, nullptr, nullptr, &records, &layers);
        HandleClose(file);
        static_assert(sizeof(ModelCollisionRecord) == sizeof(PropsModelPoint));
        if (records.Count()) {
            c->points.SetCount(entry.first + records.Count());
            memcpy(c->points.Ptr() + entry.first, records.Ptr(), records.Count() * sizeof(PropsModelPoint));
            entry.count = records.Count();
        }
        for (unsigned i = 0; i < layers.Count(); ++i) {
            entry.radius = layers[i].radius;
            if (layers[i].index == 0)
                break;
        }
    }
    return &c->cache.emplace(hash, entry)->second;
}

bool SamePath(const PropsModelPoint& a, const PropsModelPoint& b) {
    return a.plane == b.plane && a.flags == b.flags && a.portal == b.portal;
}

// Distance of p from the line through a and b, in the plane; a degenerate line counts as far.
float LineDistance(const PropsModelPoint& a, const PropsModelPoint& b, const PropsModelPoint& p) {
    float nx = a.y - b.y, ny = b.x - a.x;
    float lengthSq = nx * nx + ny * ny;
    if (!(lengthSq > 0))
        return INFINITY;
    MathFastRecipSqrt(&lengthSq);
    return fabsf(((p.x - a.x) * nx + (p.y - a.y) * ny) * lengthSq);
}

int Round(float v) {
    return (int)lrintf(v);
}

void Place(Context* c, const CacheEntry& entry, uint16_t propIndex, const Vec3& position, const Vec3& forward,
           float scale) {
    const PropsModelPoint* points = c->points.Ptr() + entry.first;
    PropsThinPoints(points, entry.count, &c->m_tmpPointArray);

    bool havePrevious = false;
    PathRecord previous = {};
    uint8_t previousPlane = 0;
    for (unsigned i = 0; i < c->m_tmpPointArray.Count(); ++i) {
        const PropsModelPoint& p = c->m_tmpPointArray[i];
        PathRecord r = {};
        r.x = (float)Round(scale * (p.y * forward.x + p.x * forward.y) + position.x);
        r.y = (float)Round(scale * (p.y * forward.y - p.x * forward.x) + position.y);
        r.z = scale * p.z + position.z;
        if (havePrevious && !(previous.flags & PATH_RECORD_CHAIN_END) && r.x == previous.x && r.y == previous.y &&
            r.z == previous.z && p.plane == previousPlane)
            continue;
        r.mapIndex = p.plane ? (int16_t)(c->planeBase + p.plane) : 0;
        r.flags = p.flags;
        if (p.portal) {
            r.flags |= PATH_RECORD_PORTAL;
            r.portalId = (int16_t)(c->portalBase + p.portal);
            r.targetMap = p.target ? (int16_t)(c->planeBase + p.target) : 0;
        }
        (p.plane ? c->surface : c->ground).Add(r);
        previous = r;
        previousPlane = p.plane;
        havePrevious = true;
    }
    c->m_tmpPointArray.Trim(0);

    unsigned largestPortal = 0, largestPlane = 0;
    for (unsigned i = 0; i < entry.count; ++i) {
        if (points[i].portal > largestPortal)
            largestPortal = points[i].portal;
        if (points[i].plane > largestPlane)
            largestPlane = points[i].plane;
    }
    c->portalBase += largestPortal;
    if (largestPlane) {
        c->planeProps.SetCount(c->planeBase + largestPlane + 1);
        for (unsigned k = c->planeBase + 1; k <= c->planeBase + largestPlane; ++k)
            c->planeProps[k] = propIndex;
        c->planeBase += largestPlane;
    }
}

}  // namespace

void PropsThinPoints(const PropsModelPoint* points, unsigned count, TArray<PropsModelPoint>* out) {
    ASSERT(!out->Count());
    for (unsigned i = 0; i < count;) {
        const PropsModelPoint& copied = points[i];
        out->Add(copied);
        unsigned next = i + 1;
        if (!(copied.flags & (PATH_RECORD_SEED | PATH_RECORD_CHAIN_END))) {
            while (next + 1 < count && !(points[next].flags & PATH_RECORD_CHAIN_END) &&
                   SamePath(points[next], copied) &&
                   LineDistance(copied, points[next + 1], points[next]) < THIN_DISTANCE)
                ++next;
        }
        i = next;
    }
}

void PropsNameList(const char16_t* names, TArray<const char16_t*>* out) {
    ASSERT(!out->Count());
    if (!names)
        return;
    for (const char16_t* name = names; *name; name += StrLen(name) + 1)
        out->Add(name);
}

bool PropsGeneratePathData(unsigned propCount, uint8_t* records, const uint8_t* recordsEnd,
                           const TArray<const char16_t*>& names, MsProgress* progress,
                           TArray<PathRecord>* collisionPoints, TArray<uint16_t>* planeProps,
                           TArray<Vec2>* portalPoints) {
    Context c;
    c.planeProps.Add(0);
    uint8_t* cursor = records;
    for (unsigned n = 0; n < propCount; ++n) {
        if ((size_t)(recordsEnd - cursor) < PROPS_RECORD_BYTES) {
            LogWrite(LOG_TYPE_ERROR, "Props: record %u runs past the chunk", n);
            return false;
        }
        uint8_t* record = cursor;
        const unsigned footprintCount = record[PROPS_RECORD_FOOTPRINT];
        cursor += PROPS_RECORD_BYTES;
        if ((size_t)(recordsEnd - cursor) < footprintCount * 8u) {
            LogWrite(LOG_TYPE_ERROR, "Props: footprint of record %u runs past the chunk", n);
            return false;
        }
        const unsigned nameIndex = MsGetU16(record);
        if (nameIndex >= names.Count() || !names[nameIndex][0]) {
            LogWrite(LOG_TYPE_ERROR, "Props: record %u names no model file", n);
            return false;
        }
        const CacheEntry* entry = Lookup(&c, names[nameIndex]);
        if (!entry)
            return false;

        for (unsigned k = 0; k < footprintCount; ++k) {
            PathRecord r = {};
            r.x = MsGetF32(cursor + 8 * k);
            r.y = MsGetF32(cursor + 8 * k + 4);
            if (k + 1 == footprintCount)
                r.flags = PATH_RECORD_CHAIN_END;
            c.ground.Add(r);
        }
        cursor += footprintCount * 8u;

        const Vec3 position = {MsGetF32(record + 2), MsGetF32(record + 6), MsGetF32(record + 10)};
        const Vec3 forward = {MsGetF32(record + 26), MsGetF32(record + 30), 0};
        const float scale = MsGetF32(record + 38);
        const float radius = scale * entry->radius;
        memcpy(record + PROPS_RECORD_RADIUS, &radius, 4);
        if (entry->count && !(record[PROPS_RECORD_FLAGS] & 1))
            Place(&c, *entry, (uint16_t)n, position, forward, scale);
        if (progress)
            MsProgressSet(progress, (float)(n + 1) / (float)propCount);
    }

    const unsigned groundCount = c.ground.Count();
    collisionPoints->Add(c.ground.Ptr(), groundCount);
    collisionPoints->Add(c.surface.Ptr(), c.surface.Count());
    planeProps->Add(c.planeProps.Ptr(), c.planeProps.Count());
    for (unsigned i = 0; i < groundCount; ++i) {
        if (!(c.ground[i].flags & PATH_RECORD_PORTAL) || i + 1 >= collisionPoints->Count())
            continue;
        const PathRecord& a = c.ground[i];
        const PathRecord& b = (*collisionPoints)[i + 1];
        portalPoints->Add(Vec2{a.x, a.y});
        portalPoints->Add(Vec2{b.x, b.y});
    }
    return true;
}

unsigned PropsFootprintAlloc(PropsFootprintStore* store, unsigned count, const Vec2* vertex) {
    ASSERT(!(vertex >= store->m_vertexArray.Ptr() && vertex <= store->m_vertexArray.Term()) ||
           !store->m_vertexArray.Count());
    TArray<PropsFootprintStore::Span>& spans = store->m_freeSpans;
    unsigned first = 0;
    bool found = false;
    const unsigned spanCount = spans.Count();
    for (unsigned pass = 0; pass < 2 && !found; ++pass) {
        const unsigned from = pass ? 0 : store->m_rover, to = pass ? store->m_rover : spanCount;
        for (unsigned s = from; s < to && s < spanCount; ++s) {
            if (spans[s].count < count)
                continue;
            first = spans[s].start;
            spans[s].start += count;
            spans[s].count -= count;
            if (!spans[s].count) {
                for (unsigned k = s; k + 1 < spans.Count(); ++k)
                    spans[k] = spans[k + 1];
                spans.Trim(spans.Count() - 1);
                store->m_rover = s;
            } else {
                store->m_rover = s + 1;
            }
            found = true;
            break;
        }
    }
    if (!found) {
        first = store->m_vertexArray.Count();
        store->m_vertexArray.SetCount(first + count);
    }
    if (count)
        memcpy(store->m_vertexArray.Ptr() + first, vertex, count * sizeof(Vec2));
    return first;
}

void PropsFootprintFree(PropsFootprintStore* store, unsigned first, unsigned count) {
    if (!count)
        return;
    TArray<PropsFootprintStore::Span>& spans = store->m_freeSpans;
    unsigned at = 0;
    while (at < spans.Count() && spans[at].start < first)
        ++at;
    spans.Add(PropsFootprintStore::Span{0, 0});
    for (unsigned k = spans.Count() - 1; k > at; --k)
        spans[k] = spans[k - 1];
    spans[at] = {first, count};
    if (at + 1 < spans.Count() && spans[at].start + spans[at].count == spans[at + 1].start) {
        spans[at].count += spans[at + 1].count;
        for (unsigned k = at + 1; k + 1 < spans.Count(); ++k)
            spans[k] = spans[k + 1];
        spans.Trim(spans.Count() - 1);
    }
    if (at > 0 && spans[at - 1].start + spans[at - 1].count == spans[at].start) {
        spans[at - 1].count += spans[at].count;
        for (unsigned k = at; k + 1 < spans.Count(); ++k)
            spans[k] = spans[k + 1];
        spans.Trim(spans.Count() - 1);
    }
    if (store->m_rover > spans.Count())
        store->m_rover = spans.Count();
}
