#include "Engine/Map/Sight/Sight.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsChunk.h"

#include <string.h>

static SightData* NewData(const uint32_t key[4], const MapParams* params) {
    SightData* data = new SightData;
    data->IncRef();
    memcpy(data->key, key, sizeof(data->key));
    data->left = params ? params->left : 0;
    data->top = params ? params->top : 0;
    data->right = params ? params->right : 0;
    data->bottom = params ? params->bottom : 0;
    return data;
}

static Sight* NewSight(SightData* data) {
    Sight* sight = new Sight;
    sight->data = data;
    sight->stamps.SetCountZero(data->placements.Count());
    sight->states.SetCountZero(data->placements.Count());
    sight->queryCounter = 0;
    return sight;
}

Sight* StCreate(const uint32_t key[4], const MapParams* params) {
    ASSERT(key);
    return NewSight(NewData(key, params));
}

// ---- Load

static bool ReadHeader(MsReader* reader) {
    uint32_t signature = 0, version = 0;
    return reader->U32(&signature) && signature == ST_SIGNATURE && reader->U32(&version) && version == ST_VERSION;
}

static bool ReadBody(MsReader* reader, unsigned tag, uint32_t* length) {
    return MsChunkReadTag(MAP_STAGE_BLOAT, &reader->cursor, reader->end, tag, length);
}

template <class T>
static bool ReadRecord(MsReader* reader, unsigned tag, TArray<T>* out) {
    uint32_t length = 0;
    if (!ReadBody(reader, tag, &length) || length % sizeof(T))
        return false;
    out->SetCount(length / (uint32_t)sizeof(T));
    if (length)
        memcpy(out->Ptr(), reader->cursor, length);
    reader->cursor += length;
    return true;
}

// A model record and its solids lie inside the model bytes, planes and all.
static bool ModelFits(const TArray<uint8_t>& models, uint32_t offset) {
    const uint32_t size = models.Count();
    if (offset > size || size - offset < 4)
        return false;
    const uint32_t solids = MsGetU32(models.Ptr() + offset);
    if (solids > (size - offset - 4) / 4)
        return false;
    for (uint32_t s = 0; s < solids; ++s) {
        const uint32_t at = MsGetU32(models.Ptr() + offset + 4 + 4 * s);
        if (at > size || size - at < 8)
            return false;
        const uint32_t planes = MsGetU32(models.Ptr() + at + 4);
        if (planes > (size - at - 8) / 16)
            return false;
    }
    return true;
}

// Every node reached from the root lies inside the node bytes and has both children or none,
// each past the end of its parent and reached from it alone, so every walk moves forward,
// visits a node at most once and ends; the depth is bounded so that a walk's recursion is too.
static bool NodesFit(const TArray<uint8_t>& nodes, uint32_t placementCount) {
    const uint32_t size = nodes.Count();
    if (!size)
        return true;
    // Per byte offset: 0 when no node starts there, else the node's depth + 1.
    TArrayExact<uint8_t> depth;
    depth.SetCountZero(size);
    depth[0] = 1;
    for (uint32_t at = 0; at < size; ++at) {
        if (!depth[at])
            continue;
        if (size - at < ST_NODE_HEAD)
            return false;
        const uint8_t* node = nodes.Ptr() + at;
        const uint32_t count = MsGetU32(node + 12);
        if (count > (size - at - ST_NODE_HEAD) / 4)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            if (MsGetU32(node + ST_NODE_HEAD + 4 * i) >= placementCount)
                return false;
        }
        const uint32_t child0 = MsGetU32(node), child1 = MsGetU32(node + 4);
        if (!child0 != !child1)
            return false;
        if (!child0)
            continue;
        const uint32_t end = at + ST_NODE_HEAD + 4 * count;
        if (child0 < end || child1 < end || child0 >= size || child1 >= size || depth[at] >= ST_MAX_DEPTH)
            return false;
        // A node with two parents would let a walk reach it along many paths, as many as
        // two to the power of the depth.
        if (child0 == child1 || depth[child0] || depth[child1])
            return false;
        depth[child0] = depth[child1] = (uint8_t)(depth[at] + 1);
    }
    return true;
}

static bool PlacementsFit(const SightData* data) {
    // Per model offset: 1 once its record was found good; models are shared by many placements.
    TArrayExact<uint8_t> checked;
    checked.SetCountZero(data->models.Count());
    for (unsigned i = 0; i < data->placements.Count(); ++i) {
        const StPlacement& placement = data->placements[i];
        if (placement.model < checked.Count() && checked[placement.model])
            continue;
        if (!ModelFits(data->models, placement.model))
            return false;
        checked[placement.model] = 1;
    }
    return true;
}

Sight* StLoad(const uint32_t key[4], const MapParams* params, uint32_t bytes, const void* data) {
    const void* bloatData = data;
    uint32_t bloatDataLength = bytes;
    ASSERT(bloatData || !bloatDataLength);
    SightData* sight = NewData(key, params);
    MsReader reader = MsReaderMake(bytes, data);
    uint32_t endLength = 0;
    bool ok = ReadHeader(&reader) && ReadRecord(&reader, ST_TAG_NODES, &sight->nodes) &&
              ReadRecord(&reader, ST_TAG_PLACEMENTS, &sight->placements) &&
              ReadRecord(&reader, ST_TAG_MODELS, &sight->models) &&
              ReadBody(&reader, MS_CHUNK_TAG_END, &endLength);
    ok = ok && NodesFit(sight->nodes, sight->placements.Count()) && PlacementsFit(sight);
    if (!ok) {
        LogWrite(LOG_TYPE_ERROR, "Sight: Failed to import data.");
        sight->DecRef();
        return nullptr;
    }
    unsigned keyed = 0;
    for (unsigned i = 0; i < sight->placements.Count(); ++i)
        keyed += sight->placements[i].key != ST_NO_KEY;
    // Sized once: the hash links into its entries.
    sight->keyEntries.SetCount(keyed);
    keyed = 0;
    for (unsigned i = 0; i < sight->placements.Count(); ++i) {
        if (sight->placements[i].key == ST_NO_KEY)
            continue;
        StKeyEntry* entry = &sight->keyEntries[keyed++];
        entry->m_value = sight->placements[i].key;
        entry->index = i;
        sight->keys.Add(entry);
    }
    return NewSight(sight);
}

void StDestroy(Sight* sight) {
    if (!sight)
        return;
    sight->data->DecRef();
    delete sight;
}

unsigned StGetPlacementCount(const Sight* sight) {
    ASSERT_MSG(sight, "sight");
    return sight->data->placements.Count();
}

// ---- Queries

namespace {

struct Query {
    Sight* sight;
    const SightData* data;
    Vec3 a, b;
    uint32_t mask;
    float radius;
    float t;
};

}  // namespace

static float Coord(const Vec3& v, unsigned axis) {
    return axis ? v.y : v.x;
}

static Vec3 ToModel(const float m[3][4], const Vec3& p) {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

static float PlaneSide(const uint8_t* plane, const Vec3& q, float d) {
    return MsGetF32(plane) * q.x + MsGetF32(plane + 4) * q.y + MsGetF32(plane + 8) * q.z + d;
}

// The fraction at which the model-space segment a-b enters the convex solid; false when it
// misses it. A start inside the solid is no hit; grown by a radius, it is a hit at 0.
static bool SolidHit(const uint8_t* planes, uint32_t count, const Vec3& a, const Vec3& b, float radius,
                     float* fraction) {
    float enter = -1, exit = 1;
    bool startOut = false, endOut = false;
    const Vec3 dir = {b.x - a.x, b.y - a.y, b.z - a.z};
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* plane = planes + 16 * i;
        const float d = MsGetF32(plane + 12) - radius;
        const float sa = PlaneSide(plane, a, d), sb = PlaneSide(plane, b, d);
        if (sa > 0 && sb > 0)
            return false;
        startOut |= sa > 0;
        endOut |= sb > 0;
        if (radius > 0 && MsGetF32(plane) * dir.x + MsGetF32(plane + 4) * dir.y + MsGetF32(plane + 8) * dir.z >= 0)
            continue;
        if ((sa >= 0 || sb >= 0) && sa != sb) {
            if (sa <= sb)
                exit = std::min(exit, (sa + 1e-8f) / (sa - sb));
            else
                enter = std::max(enter, (sa - 1e-8f) / (sa - sb));
        }
    }
    if (radius > 0) {
        if (!startOut) {
            *fraction = 0;
            return true;
        }
        if ((exit <= enter && endOut) || !(enter > -1))
            return false;
    } else if (!startOut || !(enter < exit || !endOut) || !(enter > -1)) {
        return false;
    }
    *fraction = std::max(enter, 0.0f);
    return true;
}

static void TestPlacements(Query* q, const uint8_t* node) {
    const SightData* data = q->data;
    const uint8_t* models = data->models.Ptr();
    const uint32_t count = MsGetU32(node + 12);
    for (uint32_t n = 0; n < count; ++n) {
        const uint32_t i = MsGetU32(node + ST_NODE_HEAD + 4 * n);
        if (q->sight->stamps[i] == q->sight->queryCounter)
            continue;
        q->sight->stamps[i] = q->sight->queryCounter;
        const StPlacement& placement = data->placements[i];
        ASSERT_MSG(placement.model < data->models.Count(), "placement->model < data->models.Count()");
        const Vec3 a = ToModel(placement.transform, q->a), b = ToModel(placement.transform, q->b);
        const uint8_t* model = models + placement.model;
        const uint32_t solids = MsGetU32(model);
        const uint32_t state = q->sight->states[i];
        for (uint32_t s = 0; s < solids; ++s) {
            const uint32_t at = MsGetU32(model + 4 + 4 * s);
            ASSERT_MSG(at < data->models.Count(), "model->solids[s] < data->models.Count()");
            const uint8_t* solid = models + at;
            const uint32_t flags = MsGetU32(solid);
            if (!(flags & q->mask & ST_SOLID_KINDS))
                continue;
            if (((flags & ST_SOLID_STATE_1) && state != 1) || ((flags & ST_SOLID_STATE_2) && state != 2))
                continue;
            float f;
            if (SolidHit(solid + 8, MsGetU32(solid + 4), a, b, q->radius, &f) && f < q->t)
                q->t = f;
        }
    }
}

static void PlainWalk(Query* q, uint32_t at, const Vec3& p, const Vec3& r, unsigned axis) {
    const uint8_t* node = q->data->nodes.Ptr() + at;
    TestPlacements(q, node);
    const uint32_t child[2] = {MsGetU32(node), MsGetU32(node + 4)};
    if (!child[0])
        return;
    const float split = MsGetF32(node + 8);
    const float sp = Coord(p, axis) - split, sq = Coord(r, axis) - split;
    const unsigned next = axis ^ 1;
    if (sp > 0 && sq > 0) {
        PlainWalk(q, child[1], p, r, next);
    } else if (!(sp > 0) && !(sq > 0)) {
        PlainWalk(q, child[0], p, r, next);
    } else {
        const float f = sp / (sp - sq);
        const Vec3 m = {p.x + (r.x - p.x) * f, p.y + (r.y - p.y) * f, p.z + (r.z - p.z) * f};
        if (sp < sq) {
            PlainWalk(q, child[0], p, m, next);
            PlainWalk(q, child[1], m, r, next);
        } else {
            PlainWalk(q, child[0], m, r, next);
            PlainWalk(q, child[1], p, m, next);
        }
    }
}

static void WideWalk(Query* q, uint32_t at, const Vec3& p, const Vec3& r, unsigned axis) {
    const uint8_t* node = q->data->nodes.Ptr() + at;
    TestPlacements(q, node);
    const uint32_t child[2] = {MsGetU32(node), MsGetU32(node + 4)};
    if (!child[0])
        return;
    const float split = MsGetF32(node + 8);
    const float sp = Coord(p, axis) - split, sq = Coord(r, axis) - split;
    const float radius = q->radius;
    const unsigned next = axis ^ 1;
    if (sp > radius && sq > radius) {
        WideWalk(q, child[1], p, r, next);
    } else if (sp <= -radius && sq <= -radius) {
        WideWalk(q, child[0], p, r, next);
    } else if (sp != sq && ((sp > 0) != (sq > 0))) {
        const float f = sp / (sp - sq);
        const Vec3 m = {p.x + (r.x - p.x) * f, p.y + (r.y - p.y) * f, p.z + (r.z - p.z) * f};
        if (sp < sq) {
            PlainWalk(q, child[0], p, m, next);
            PlainWalk(q, child[1], m, r, next);
        } else {
            PlainWalk(q, child[0], m, r, next);
            PlainWalk(q, child[1], p, m, next);
        }
    } else {
        // Within the radius of the split without crossing it: both sides can hold a solid
        // that the grown segment meets.
        PlainWalk(q, child[0], p, r, next);
        PlainWalk(q, child[1], p, r, next);
    }
}

bool StQueryLine(Sight* sight, const Vec3& a, const Vec3& b, uint32_t mask, float* t, float radius) {
    ASSERT_MSG(sight, "sight");
    ASSERT(t);
    const SightData* data = sight->data;
    if (!data->nodes.Count())
        return false;
    if (++sight->queryCounter == 0) {
        // The stamps of the last round could match again: start them over.
        memset(sight->stamps.Ptr(), 0, sight->stamps.Count() * sizeof(uint32_t));
        sight->queryCounter = 1;
    }
    Query q = {sight, data, a, b, mask ? mask : ST_SOLID_KIND_8, radius, 1.0f};
    if (radius > 0)
        WideWalk(&q, 0, a, b, 0);
    else
        PlainWalk(&q, 0, a, b, 0);
    *t = q.t;
    return q.t < 1.0f;
}

void StSetState(Sight* sight, uint32_t key, uint32_t state) {
    ASSERT_MSG(sight, "sight");
    if (StKeyEntry* entry = HashFindDword(&sight->data->keys, key))
        sight->states[entry->index] = state;
}
