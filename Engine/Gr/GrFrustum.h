#pragma once
// The view frustum: an immutable, reference-counted snapshot of the view volume (view and
// projection copies, five world corner points, five bounding planes, near-to-far depth and
// the frame's occluder planes), named to the drivers by a driver id. The transform stacks
// keep one cached frustum for the current view and projection and drop it when either
// changes; idle objects are recycled through a spare list.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMatrix.h"

constexpr unsigned GR_FRUSTUM_PLANES = 5;
constexpr unsigned GR_FRUSTUM_POINTS = 5;
// Planes per occluder quad: the quad's own plane, then one through the eye and each edge.
constexpr unsigned GR_OCCLUDER_PLANES = 5;

class CGrFrustum : public CGrIdObject {
public:
    CGrFrustum();
    ~CGrFrustum() override;

    float m_depth;
    GrMatrix m_view;
    GrMatrix m_projection;
    // Left, bottom, right, top, far; normals point out of the volume.
    Plane m_planes[GR_FRUSTUM_PLANES];
    // Perspective: the eye, then the far corners left-bottom, right-bottom, right-top,
    // left-top. Orthographic: the centre of the near plane first.
    Vec3 m_points[GR_FRUSTUM_POINTS];
    TArray<Plane> m_occluders;
    TLink m_link;
};

// The cached frustum of the current view and projection, built on demand; no reference is
// added for the caller, who adds one (IncRef) to keep it past the next stack change. Stops
// when no device exists.
CGrFrustum* IGrTransformGetFrustum();
// Drops one reference; the last one returns the object to the spare list without its id.
void IGrTransformReleaseFrustum(CGrFrustum* frustum);
// The stacks call this whenever the view or projection may change.
void IGrTransformReleaseCachedFrustum();
// When the last device goes: drops the cached frustum and deletes the spare ones.
void IGrTransformShutdown();

// Replaces the current frustum's occluder planes: five per quad of four points (twelve
// floats each).
void GrTransformSetOccluders(unsigned count, const float* quads);

void IGrFrustumGetShape(const CGrFrustum* frustum, const Plane** outPlanes, const Vec3** outPoints);
void IGrFrustumGetCullData(const CGrFrustum* frustum, uint32_t* outId, const Plane** outPlanes, float* outDepth,
                           unsigned* outOccluderCount, const Plane** outOccluderPlanes);
const GrMatrix* IGrFrustumGetViewMatrix(const CGrFrustum* frustum);
