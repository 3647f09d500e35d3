#include "Engine/Gr/GrBound.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrModel.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <math.h>
#include <string.h>

// The exact square root throughout: at least as accurate as the table one, and right at 0.

void GrBoundClear(GrBound* bound) {
    *bound = GrBound{};
}

void GrBoundFromBox(GrBound* bound, const Vec3& min, const Vec3& max) {
    bound->m_center = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    bound->m_boxExtent = {(max.x - min.x) / 2, (max.y - min.y) / 2, (max.z - min.z) / 2};
    const Vec3& e = bound->m_boxExtent;
    bound->m_sphereRadius = sqrtf(e.x * e.x + e.y * e.y + e.z * e.z);
}

static Vec3 LoadPoint(const Vec3* first, unsigned index, unsigned stride) {
    Vec3 p;
    memcpy(&p, (const uint8_t*)first + (size_t)index * stride, sizeof(p));
    return p;
}

void GrBoundFromPoints(GrBound* bound, unsigned count, const Vec3* first, unsigned stride) {
    if (!count) {
        GrBoundClear(bound);
        return;
    }
    Vec3 min = LoadPoint(first, 0, stride);
    Vec3 max = min;
    for (unsigned i = 1; i < count; ++i) {
        Vec3 p = LoadPoint(first, i, stride);
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    Vec3 c = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    bound->m_center = c;
    bound->m_boxExtent = {max.x - c.x, max.y - c.y, max.z - c.z};
    // The root is monotonic, so the largest squared distance gives the largest distance.
    float largest = 0;
    for (unsigned i = 0; i < count; ++i) {
        Vec3 p = LoadPoint(first, i, stride);
        float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
        largest = std::max(largest, dx * dx + dy * dy + dz * dz);
    }
    bound->m_sphereRadius = sqrtf(largest);
}

void GrBoundFromSpheres(GrBound* bound, unsigned count, const GrVec4* spheres) {
    ASSERT(count);
    Vec3 min = {spheres[0].x - spheres[0].w, spheres[0].y - spheres[0].w, spheres[0].z - spheres[0].w};
    Vec3 max = {spheres[0].x + spheres[0].w, spheres[0].y + spheres[0].w, spheres[0].z + spheres[0].w};
    for (unsigned i = 1; i < count; ++i) {
        const GrVec4& s = spheres[i];
        min = {std::min(min.x, s.x - s.w), std::min(min.y, s.y - s.w), std::min(min.z, s.z - s.w)};
        max = {std::max(max.x, s.x + s.w), std::max(max.y, s.y + s.w), std::max(max.z, s.z + s.w)};
    }
    Vec3 c = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    bound->m_center = c;
    bound->m_boxExtent = {max.x - c.x, max.y - c.y, max.z - c.z};
    const Vec3& e = bound->m_boxExtent;
    bound->m_sphereRadius = sqrtf(e.x * e.x + e.y * e.y + e.z * e.z);
    // Every comparison fails only when the values are not numbers.
    float reach = bound->m_sphereRadius + GR_BOUND_TOLERANCE;
    if (!(reach >= e.x || reach >= e.y || reach >= e.z))
        GrBoundClear(bound);
}

float GrPlaneDistance(const Vec3& point, const Plane& plane) {
    return plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d;
}

int GrBoundOverlapsBox(const GrBound& bound, const Vec3& min, const Vec3& max) {
    const Vec3& c = bound.m_center;
    const Vec3& e = bound.m_boxExtent;
    return std::max(c.x - e.x, min.x) < std::min(c.x + e.x, max.x) &&
           std::max(c.y - e.y, min.y) < std::min(c.y + e.y, max.y) &&
           std::max(c.z - e.z, min.z) < std::min(c.z + e.z, max.z);
}

int GrBoundTouchesCone(const GrBound& bound, const Vec3& apex, const Vec3& axis, float slope) {
    Vec3 v = {bound.m_center.x - apex.x, bound.m_center.y - apex.y, bound.m_center.z - apex.z};
    float t = v.x * axis.x + v.y * axis.y + v.z * axis.z;
    float d;
    if (t > 0) {
        Vec3 p = {v.x - t * axis.x, v.y - t * axis.y, v.z - t * axis.z};
        d = sqrtf(p.x * p.x + p.y * p.y + p.z * p.z);
    } else {
        t = 0;
        d = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    return d <= t * slope + bound.m_sphereRadius;
}

// The box corner furthest inside the plane: toward the inside on every axis.
static float BoxInnerDistance(const GrBound& bound, const Plane& plane) {
    const Vec3& c = bound.m_center;
    const Vec3& e = bound.m_boxExtent;
    Vec3 corner = {plane.a > 0 ? c.x - e.x : c.x + e.x, plane.b > 0 ? c.y - e.y : c.y + e.y,
                   plane.c > 0 ? c.z - e.z : c.z + e.z};
    return GrPlaneDistance(corner, plane);
}

// A side plane and the one facing it. Returns 0 when the sphere is wholly outside either;
// marks the plane for the box test when the centre is further out than the smallest extent.
static int CullSidePair(const GrBound& bound, const Plane* planes, unsigned side, float minBoxDist,
                        unsigned* marked) {
    float radius = bound.m_sphereRadius;
    float d = GrPlaneDistance(bound.m_center, planes[side]);
    if (d > radius)
        return 0;
    if (d >= -radius) {
        if (d > minBoxDist)
            *marked |= 1u << side;
        return 1;
    }
    // Wholly inside this side: only the opposite one can still cut it off.
    unsigned opposite = side + 2;
    float dOpposite = GrPlaneDistance(bound.m_center, planes[opposite]);
    if (dOpposite > radius)
        return 0;
    if (dOpposite > minBoxDist)
        *marked |= 1u << opposite;
    return 1;
}

int GrBoundCull(const GrBound& bound, const Plane* planes, float far, unsigned occluderCount,
                const Plane* occluders, float* outDepthKey) {
    *outDepthKey = 0;
    const Vec3& e = bound.m_boxExtent;
    float radius = bound.m_sphereRadius;
    float minBoxDist = std::min(std::min(e.x, e.y), e.z);
    if (!(minBoxDist <= radius))
        AssertFail("minBoxDist <= m_sphereRadius", ASSERT_FILE, __LINE__);

    unsigned marked = 0;
    float d4 = GrPlaneDistance(bound.m_center, planes[4]);
    if (d4 > radius || d4 < -far - radius)
        return 0;
    if (d4 > minBoxDist)
        marked |= 1u << 4;
    if (!CullSidePair(bound, planes, 0, minBoxDist, &marked) || !CullSidePair(bound, planes, 1, minBoxDist, &marked))
        return 0;

    for (unsigned p = 0; p < 5; ++p) {
        if ((marked >> p & 1) && BoxInnerDistance(bound, planes[p]) > 0)
            return 0;
    }

    for (unsigned o = 0; o < occluderCount; ++o) {
        const Plane* occluder = occluders + 5 * o;
        unsigned inside = 0;
        while (inside < 5 && GrPlaneDistance(bound.m_center, occluder[inside]) <= -radius)
            ++inside;
        if (inside == 5)
            return 0;
    }

    float key = ((far + d4 - radius) * (1023.0f / 1024.0f)) / far + 1.0f / 1024.0f;
    *outDepthKey = isnan(key) ? std::bit_cast<float>(0x3A800000u) : key;
    return 1;
}

void GrBoundFromModels(unsigned count, const HGrModel* models, float centerX, float centerY, float* outRadius,
                       float outHeightRange[2]) {
    float radius = 0;
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    for (unsigned i = 0; i < count; ++i) {
        CGrModel* model = IGrModelGet(models[i]);
        if (model->m_type != DDI_ID_MODEL) {
            LogWrite(LOG_TYPE_ERROR, "Unexpected type on id object.  Expected %u, got %u.\n", DDI_ID_MODEL,
                     model->m_type);
            AssertFail("ptr->m_type == type", ASSERT_FILE, __LINE__);
        }
        unsigned sphereCount;
        const GrVec4* spheres;
        IGrModelGetBounds(model, &sphereCount, &spheres);
        for (unsigned s = 0; s < sphereCount; ++s) {
            const GrVec4& sphere = spheres[s];
            if (sphere.w == 0)
                continue;
            float dx = sphere.x - centerX, dy = sphere.y - centerY;
            radius = std::max(radius, sphere.w + sqrtf(dx * dx + dy * dy));
            low = std::min(low, sphere.z - sphere.w);
            high = std::max(high, sphere.z + sphere.w);
        }
    }
    *outRadius = radius;
    outHeightRange[0] = low;
    outHeightRange[1] = high;
}
