#include "Engine/Map/Occluders/Occluders.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/Services/MsChunk.h"

#include <math.h>

constexpr unsigned RECORD_TAG_START = 0;
constexpr unsigned RECORD_TAG_END = 255;

static float DistSq(const Vec3& a, const Vec3& b) {
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

static void FreeTree(OccluderNode* node) {
    if (!node)
        return;
    FreeTree(node->m_children[0]);
    FreeTree(node->m_children[1]);
    delete node;
}

Occluders* OccludersCreate() {
    return new Occluders;
}

Occluders* OccludersLoad(uint32_t bytes, const void* data) {
    Occluders* occluders = OccludersCreate();
    MsReader r = MsReaderMake(bytes, data);
    uint32_t magic = 0, version = 0;
    uint8_t tag = 0;
    uint16_t count = 0;
    bool ok = r.U32(&magic) && magic == OCCLUDERS_MAGIC && r.U32(&version) && version == OCCLUDERS_VERSION &&
              r.U8(&tag) && tag == RECORD_TAG_START && r.U16(&count);
    if (ok)
        occluders->planes.SetCapacity(count);
    TArray<Vec3> corners(21);
    for (unsigned i = 0; ok && i < count; ++i) {
        uint8_t n = 0;
        uint32_t id = 0;
        ok = r.U8(&n) && r.U32(&id) && r.Has((size_t)n * sizeof(float) * 3);
        corners.Trim(0);
        for (unsigned k = 0; ok && k < n; ++k) {
            Vec3 c;
            r.F32(&c.x), r.F32(&c.y), r.F32(&c.z);
            corners.Add(c);
        }
        if (!ok)
            break;
        if (n != OCCLUDER_CORNERS) {
            LogWrite(LOG_TYPE_ERROR, "Occluders: occluder %u has %u corners, not 4; dropped", id, n);
            continue;
        }
        OccludersAddPlane(occluders, corners, id);
    }
    if (ok)
        ok = r.U8(&tag) && tag == RECORD_TAG_END;
    if (!ok) {
        OccludersDestroy(occluders);
        return nullptr;
    }
    return occluders;
}

void OccludersDestroy(Occluders* occluders) {
    if (!occluders)
        return;
    for (unsigned i = 0; i < occluders->planes.Count(); ++i)
        delete occluders->planes[i];
    FreeTree(occluders->root);
    delete occluders;
}

void OccludersAddPlane(Occluders* occluders, const TArray<Vec3>& corners, uint32_t id) {
    OccluderPlane* plane = new OccluderPlane;
    plane->id = id;
    plane->corners.Add(corners.Ptr(), corners.Count());
    Vec3 sum = {};
    for (unsigned i = 0; i < corners.Count(); ++i) {
        sum.x += corners[i].x;
        sum.y += corners[i].y;
        sum.z += corners[i].z;
    }
    float n = corners.Count() ? (float)corners.Count() : 1;
    plane->center = {sum.x / n, sum.y / n, sum.z / n};
    occluders->planes.Add(plane);
    occluders->rebuild = 1;
}

static void OccludersInsert(Occluders* occluders, OccluderPlane* plane) {
    OccluderNode** slot = &occluders->root;
    for (;;) {
        if (!*slot)
            *slot = new OccluderNode;
        OccluderNode* node = *slot;
        if (!node->m_planes[0]) {
            ASSERT_MSG(!node->m_planes[1], "m_planes[0]");
            node->m_planes[0] = plane;
            return;
        }
        if (!node->m_planes[1]) {
            node->m_planes[1] = plane;
            return;
        }
        float d0 = DistSq(plane->center, node->m_planes[0]->center);
        float d1 = DistSq(plane->center, node->m_planes[1]->center);
        unsigned side = d1 > d0 ? 0 : 1;  // a tie goes to the second child
        float d = sqrtf(side ? d1 : d0);
        if (node->m_radius[side] < d)
            node->m_radius[side] = d;
        slot = &node->m_children[side];
    }
}

static void OccludersQuery(const OccluderNode* node, const Vec3& point, float range, TArray<Vec3>* corners,
                           unsigned* count) {
    for (unsigned i = 0; i < 2; ++i) {
        const OccluderPlane* plane = node->m_planes[i];
        if (!plane)
            continue;
        float d2 = DistSq(point, plane->center);
        if (range * range >= d2) {
            corners->Add(plane->corners.Ptr(), plane->corners.Count());
            ++*count;
        }
        if (node->m_children[i] && sqrtf(d2) <= range + node->m_radius[i])
            OccludersQuery(node->m_children[i], point, range, corners, count);
    }
}

static void OccludersFindNear(Occluders* occluders, const Vec3& point, TArray<Vec3>* corners, unsigned* count) {
    if (occluders->rebuild) {
        occluders->rebuild = 0;
        FreeTree(occluders->root);
        occluders->root = nullptr;
        for (unsigned i = 0; i < occluders->planes.Count(); ++i)
            OccludersInsert(occluders, occluders->planes[i]);
    }
    if (occluders->root)
        OccludersQuery(occluders->root, point, OCCLUDERS_RANGE, corners, count);
}

void OccludersGather(Occluders* occluders, const Vec3& point, TArray<Vec3>* corners, unsigned* count) {
    *count = 0;
    OccludersFindNear(occluders, point, corners, count);
}

void OccludersRenderDebug(Occluders*, TArray<HandleRec*>*) {}

void OccludersShowPlanes() {
    LogWrite(LOG_TYPE_DEBUG, "Occlusion plane rendering is only enabled for Dev. build versions.");
}
