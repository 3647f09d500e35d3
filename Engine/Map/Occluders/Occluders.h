#pragma once
// The map's occluders: flat four-cornered polygons stored with the map. Before each pass the
// map gathers those near the camera and hands their corners to the device's culling; a ball
// tree over the centres, rebuilt only after planes were added, keeps the search short.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct HandleRec;

constexpr uint32_t OCCLUDERS_MAGIC = 0x46554342;  // "BCUF"
constexpr uint32_t OCCLUDERS_VERSION = 1;
constexpr unsigned OCCLUDER_CORNERS = 4;  // the device reads four corners of each
constexpr float OCCLUDERS_RANGE = 20000;

struct OccluderPlane {
    uint32_t id;
    TArray<Vec3> corners{21};
    Vec3 center;
};

// m_radius[i] bounds the distance from m_planes[i]'s centre to every centre under m_children[i].
struct OccluderNode {
    OccluderPlane* m_planes[2] = {};
    float m_radius[2] = {};
    OccluderNode* m_children[2] = {};
};

struct Occluders {
    TArray<OccluderPlane*> planes{64};
    OccluderNode* root = nullptr;
    uint32_t rebuild = 1;
};

Occluders* OccludersCreate();
// Null when the chunk does not parse. Occluders of other than four corners are dropped, logged.
Occluders* OccludersLoad(uint32_t bytes, const void* data);
void OccludersDestroy(Occluders* occluders);
void OccludersAddPlane(Occluders* occluders, const TArray<Vec3>& corners, uint32_t id);
// Appends the corners of every plane whose centre lies within 20000 of point, plane after
// plane; *count gets the number of planes.
void OccludersGather(Occluders* occluders, const Vec3& point, TArray<Vec3>* corners, unsigned* count);
// The occluders have no debug models.
void OccludersRenderDebug(Occluders* occluders, TArray<HandleRec*>* models);
void OccludersShowPlanes();
