#include "Engine/Model/ModelQueryCollision.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeosetIntersect.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelTime.h"

#include <float.h>
#include <math.h>
#include <string.h>

// Kept between geoset queries so that a steady ground costs no allocation.
static TArray<Vec3> s_corners;
static TArray<uint16_t> s_indices;

// A geoset's indices are 16-bit: the corners of at most this many triangles are kept.
constexpr uint32_t MAX_CORNERS = 3 * (0xFFFF / 3);

static uint32_t CollisionCount(const CModel* m) {
    return m->m_geom ? m->m_geom->m_collisionCount : 0;
}

static HGrGeoset Layer(const CModel* m, uint32_t index) {
    return m->m_geom->meshGeosets[index];
}

static Vec3 Raised(const Vec3& point) {
    return {point.x, point.y, point.z - MODEL_COLLISION_RAISE};
}

static uint32_t Checksum(const TArray<Vec3>& corners) {
    uint32_t sum = corners.Count();
    for (unsigned i = 0; i < corners.Count(); ++i) {
        uint32_t x, y, z;
        memcpy(&x, &corners[i].x, 4);
        memcpy(&y, &corners[i].y, 4);
        memcpy(&z, &corners[i].z, 4);
        sum = (sum << 4) ^ (z ^ y) ^ x;
    }
    return sum;
}

static bool Replace(HGrGeoset* geoset, uint32_t* checksum, HGrGeoset with, uint32_t sum) {
    HandleCloseOptional(*geoset);
    *geoset = with;
    *checksum = sum;
    return true;
}

bool ModelQueryGeoset(HModel model, const Vec3& point, uint32_t layer, float radius, HGrGeoset* geoset,
                      uint32_t* checksum, bool* changed) {
    const CModel* m = IModelGet(model);
    ASSERT(layer);
    ASSERT(geoset);
    ASSERT(checksum);
    ASSERT(changed);
    // Layers come from path and prop data: one the model lacks is bad data, not a stop.
    if (layer > CollisionCount(m)) {
        char printable[MODEL_PATH_MAX * 3];
        ModelFilePrintName(m->m_skel->name, printable, sizeof(printable));
        LogWrite(LOG_TYPE_ERROR, "Model %s: collision layer %u beyond its %u layers", printable, layer,
                 CollisionCount(m));
        return *changed = Replace(geoset, checksum, nullptr, 0);
    }
    IModelLoadWorldTransform(m);
    s_corners.Clear();
    s_indices.Clear();
    GrGeosetCollectTriangles(Layer(m, layer - 1), Raised(point), {0, 0, 1}, radius, &s_corners);
    if (!s_corners.Count())
        return *changed = Replace(geoset, checksum, nullptr, 0);
    if (s_corners.Count() > MAX_CORNERS)
        s_corners.SetCount(MAX_CORNERS);
    GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, s_corners.Count(), s_corners.Ptr());
    const uint32_t sum = Checksum(s_corners);
    if (sum == *checksum) {
        *changed = false;
        return false;
    }
    s_indices.SetCount(s_corners.Count());
    for (unsigned i = 0; i < s_indices.Count(); ++i)
        s_indices[i] = (uint16_t)i;
    HGrGeoset made = GrGeosetCreate(s_corners.Count(), GR_FVF_POSITION, s_corners.Ptr(), s_indices.Count(),
                                    s_indices.Ptr(), 0);
    return *changed = Replace(geoset, checksum, made, sum);
}

bool ModelIntersect(HModel model, const Vec3& start, const Vec3& direction, float radius, float* distance,
                    uint32_t* layer) {
    const CModel* m = IModelGet(model);
    ASSERT(distance);  // "dist"
    ASSERT(layer);
    *layer = 0;
    const uint32_t count = CollisionCount(m);
    const float length = sqrtf(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!count || !(length > 0) || !isfinite(length))
        return false;
    // The geoset queries measure along a unit vector.
    const Vec3 unit = {direction.x / length, direction.y / length, direction.z / length};
    IModelLoadWorldTransform(m);
    for (uint32_t i = 0; i < count; ++i) {
        float hit = *distance;
        if (GrGeosetIntersectThick(Layer(m, i), start, unit, radius, &hit)) {
            *layer = i + 1;
            *distance = hit;
            return true;
        }
    }
    return false;
}

bool ModelQueryHeight(HModel model, const Vec3& point, uint32_t layer, float radius, float* height) {
    const CModel* m = IModelGet(model);
    ASSERT(height);
    ASSERT(layer);
    if (layer > CollisionCount(m))
        return false;
    IModelLoadWorldTransform(m);
    float t = FLT_MAX;
    const Vec3 start = Raised(point);
    if (!GrGeosetIntersectThick(Layer(m, layer - 1), start, {0, 0, 1}, radius, &t))
        return false;
    *height = start.z + t;
    return true;
}
