#include "Engine/Gr/GrFrustum.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>

// The stop texts name the fields as the frustum cache's own code reads them.
#define FRUSTUM_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

// W of the near plane: the near plane lies at 1/1024 of the far distance.
static constexpr float NEAR_W = 1.0f / 1024.0f;
static constexpr unsigned OCCLUDER_GROWTH_STEP = 16;

static CGrFrustum* s_current;
static TList<CGrFrustum> s_spareList(&CGrFrustum::m_link);

CGrFrustum::CGrFrustum()
    : m_depth(0), m_view(), m_projection(), m_planes(), m_points(), m_occluders(OCCLUDER_GROWTH_STEP) {}

// Unlinking and freeing the occluder storage happen with the members; the id goes in the
// base destructor.
CGrFrustum::~CGrFrustum() = default;

static float Dot3(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

static Vec3 Sub3(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

static Vec3 Cross3(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static Vec3 NormalizeFast(const Vec3& v) {
    float lengthSq = Dot3(v, v);
    if (lengthSq == 0)
        return {0, 0, 0};
    MathFastRecipSqrt(&lengthSq);
    return {v.x * lengthSq, v.y * lengthSq, v.z * lengthSq};
}

// A homogeneous screen point through the inverse projection into view space, then through
// the inverse view into the world.
static Vec3 ScreenToWorld(const GrMatrix& view, const GrMatrix& inverseProjection, const Vec3& screen) {
    Vec3 viewPoint;
    GrMatrixApplyPoint(inverseProjection, &viewPoint, screen.x, screen.y, screen.z);
    Vec3 world;
    GrMatrixApplyInversePoint(view, &world, viewPoint.x, viewPoint.y, viewPoint.z);
    return world;
}

static void Build(CGrFrustum* frustum, const GrMatrix& view, const GrMatrix& projection,
                  const GrMatrix& inverseProjection) {
    FRUSTUM_CHECK(frustum->m_id == DDI_INVALID_ID, "m_id == DDI_INVALID_ID");
    FRUSTUM_CHECK(frustum->m_type == DDI_IDS, "m_type == DDI_IDS");
    IGrIdObjectAssignId(frustum, DDI_ID_FRUSTUM);
    frustum->m_view = view;
    frustum->m_projection = projection;

    static const Vec3 screenPoints[GR_FRUSTUM_POINTS] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    Vec3* points = frustum->m_points;
    for (unsigned i = 0; i < GR_FRUSTUM_POINTS; ++i)
        points[i] = ScreenToWorld(view, inverseProjection, screenPoints[i]);

    if (!(projection.flags & GR_MATRIX_ORTHOGRAPHIC)) {
        // The side planes meet at the eye, so there is no near plane.
        static const unsigned corners[GR_FRUSTUM_PLANES][3] = {{1, 4, 0}, {2, 1, 0}, {3, 2, 0}, {4, 3, 0}, {1, 2, 3}};
        for (unsigned i = 0; i < GR_FRUSTUM_PLANES; ++i)
            GrPlaneFromPoints(&frustum->m_planes[i], points[corners[i][0]], points[corners[i][1]],
                              points[corners[i][2]]);
    } else {
        static const Vec3 nearScreen[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        Vec3 nearPoints[4];
        for (unsigned i = 0; i < 4; ++i)
            nearPoints[i] = ScreenToWorld(view, inverseProjection, nearScreen[i]);
        static const unsigned corners[4][3] = {{1, 4, 3}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}};
        for (unsigned i = 0; i < 4; ++i)
            GrPlaneFromPoints(&frustum->m_planes[i], points[corners[i][0]], points[corners[i][1]],
                              nearPoints[corners[i][2]]);
        GrPlaneFromPoints(&frustum->m_planes[4], points[3], points[4], points[1]);
    }

    Vec3 nearCentre = ScreenToWorld(view, inverseProjection, {0, 0, NEAR_W});
    Vec3 farCentre = {(points[1].x + points[2].x + points[3].x + points[4].x) * 0.25f,
                      (points[1].y + points[2].y + points[3].y + points[4].y) * 0.25f,
                      (points[1].z + points[2].z + points[3].z + points[4].z) * 0.25f};
    Vec3 span = Sub3(farCentre, nearCentre);
    frustum->m_depth = sqrtf(Dot3(span, span));
}

CGrFrustum* IGrTransformGetFrustum() {
    if (s_current)
        return s_current;
    ASSERT(IGrDeviceGetCount());
    CGrFrustum* frustum = s_spareList.Head();
    if (frustum) {
        s_spareList.Unlink(frustum);
    } else {
        frustum = new CGrFrustum;
        frustum->IncRef();  // the cache's reference
    }
    s_current = frustum;
    FRUSTUM_CHECK(s_current->GetRefCount() == 1, "m_current->GetRefCount() == 1");
    Build(frustum, *GrTransformGetMatrix(GR_TRANSFORM_VIEW), *GrTransformGetMatrix(GR_TRANSFORM_PROJECTION),
          *IGrTransformGetInverseProjection());
    return frustum;
}

void IGrTransformReleaseFrustum(CGrFrustum* frustum) {
    if (frustum->GetRefCount() != 1) {
        // Deletes the object if another path dropped the last reference meanwhile.
        frustum->DecRef();
        return;
    }
    // The last reference: back to idle, keeping the count of 1 and the occluder storage.
    FRUSTUM_CHECK(frustum->m_id != DDI_INVALID_ID, "m_id != DDI_INVALID_ID");
    FRUSTUM_CHECK(frustum->m_type < DDI_IDS, "m_type < DDI_IDS");
    IGrIdObjectDestroy(frustum);
    frustum->m_occluders.SetCount(0);
    s_spareList.Link(frustum, LIST_LINK_BEFORE);
}

void IGrTransformReleaseCachedFrustum() {
    if (!s_current)
        return;
    CGrFrustum* frustum = s_current;
    s_current = nullptr;
    IGrTransformReleaseFrustum(frustum);
}

void IGrTransformShutdown() {
    IGrTransformReleaseCachedFrustum();
    while (CGrFrustum* curr = s_spareList.Head()) {
        FRUSTUM_CHECK(curr->m_id == DDI_INVALID_ID, "curr->GetId() == DDI_INVALID_ID");
        FRUSTUM_CHECK(curr->m_type == DDI_IDS, "curr->GetType() == DDI_IDS");
        FRUSTUM_CHECK(curr->GetRefCount() == 1, "curr->GetRefCount() == 1");
        curr->DecRef();
        FRUSTUM_CHECK(curr != s_spareList.Head(), "curr != m_spareList.Head()");
    }
}

void GrTransformSetOccluders(unsigned count, const float* quads) {
    CGrFrustum* frustum = IGrTransformGetFrustum();
    Vec3 eye;
    GrMatrixApplyInversePoint(frustum->m_view, &eye, 0, 0, 0);
    frustum->m_occluders.SetCount(GR_OCCLUDER_PLANES * count);
    Plane* out = frustum->m_occluders.Ptr();
    for (unsigned q = 0; q < count; ++q, out += GR_OCCLUDER_PLANES) {
        const float* f = quads + 12 * q;
        const Vec3 p[4] = {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}, {f[9], f[10], f[11]}};
        // The quad's plane faces the eye.
        Vec3 n = NormalizeFast(Cross3(Sub3(p[2], p[1]), Sub3(p[0], p[1])));
        float sign = Dot3(Sub3(eye, p[0]), n) < 0 ? -1.0f : 1.0f;
        out[0] = {sign * n.x, sign * n.y, sign * n.z, -sign * Dot3(n, p[0])};
        for (unsigned e = 0; e < 4; ++e) {
            const Vec3& a = p[e];
            const Vec3& b = p[(e + 1) & 3];
            Vec3 edge = NormalizeFast(Cross3(Sub3(b, a), Sub3(eye, a)));
            out[1 + e] = {sign * edge.x, sign * edge.y, sign * edge.z, -sign * Dot3(edge, eye)};
        }
    }
}

void IGrFrustumGetShape(const CGrFrustum* frustum, const Plane** outPlanes, const Vec3** outPoints) {
    *outPlanes = frustum->m_planes;
    *outPoints = frustum->m_points;
}

void IGrFrustumGetCullData(const CGrFrustum* frustum, uint32_t* outId, const Plane** outPlanes, float* outDepth,
                           unsigned* outOccluderCount, const Plane** outOccluderPlanes) {
    *outId = frustum->m_id;
    *outPlanes = frustum->m_planes;
    *outDepth = frustum->m_depth;
    *outOccluderCount = frustum->m_occluders.Count();
    *outOccluderPlanes = frustum->m_occluders.Ptr();
}

const GrMatrix* IGrFrustumGetViewMatrix(const CGrFrustum* frustum) {
    return &frustum->m_view;
}
