#include "Engine/Gr/GrGeosetIntersect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrTransform.h"

#include <algorithm>
#include <float.h>
#include <math.h>
#include <string.h>

namespace {

enum Shape { SHAPE_THIN, SHAPE_THICK, SHAPE_CONE };

struct Query {
    Shape shape;
    float r;
};

}  // namespace

static TArray<Vec3> s_points;
static TArray<uint8_t> s_codes;

static uint8_t RegionCode(const Query& query, const Vec3& p, float distance) {
    uint8_t code = 0;
    float limit = 0;
    switch (query.shape) {
    case SHAPE_THIN:
        // Strict on the positive side too, so that a ray along a shared edge meets both triangles.
        code |= p.x < 0 ? 0x1 : p.x > 0 ? 0x2 : 0;
        code |= p.y < 0 ? 0x4 : p.y > 0 ? 0x8 : 0;
        code |= p.z < 0 ? 0x10 : 0;
        break;
    case SHAPE_THICK:
        limit = query.r;
        code |= p.z < 0 ? 0x10 : 0;
        break;
    case SHAPE_CONE:
        if (p.z <= 0)
            return (p.x < 0 ? 0x1 : 0x2) | (p.y < 0 ? 0x4 : 0x8) | 0x10;
        limit = query.r * p.z;
        break;
    }
    if (query.shape != SHAPE_THIN) {
        code |= p.x < -limit ? 0x1 : p.x > limit ? 0x2 : 0;
        code |= p.y < -limit ? 0x4 : p.y > limit ? 0x8 : 0;
    }
    if (p.z > distance)
        code |= 0x20;
    return code;
}

// Not positive when (x, y) lies on the inner side of the edge from a to b of a facing triangle.
static float EdgeSide(const Vec3& a, const Vec3& b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

static bool InsideXy(const Vec3& a, const Vec3& b, const Vec3& c, float x, float y) {
    return EdgeSide(a, b, x, y) <= 0 && EdgeSide(b, c, x, y) <= 0 && EdgeSide(c, a, x, y) <= 0;
}

static Vec3 Normal(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z};
    Vec3 v = {c.x - a.x, c.y - a.y, c.z - a.z};
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// Zero-area triangles of model data have no normal; they are skipped.
static bool Normalise(Vec3* n, bool fast) {
    float length2 = n->x * n->x + n->y * n->y + n->z * n->z;
    if (!(length2 > 0) || !isfinite(length2))
        return false;
    float scale = length2;
    if (fast)
        MathFastRecipSqrt(&scale);
    else
        scale = 1.0f / sqrtf(length2);
    n->x *= scale;
    n->y *= scale;
    n->z *= scale;
    return !isnan(n->x) && !isnan(n->y) && !isnan(n->z);
}

// The axis against the triangle: the z where it passes through it.
static bool ThinTest(const Vec3& a, const Vec3& b, const Vec3& c, float* z) {
    if (!InsideXy(a, b, c, 0, 0))
        return false;
    Vec3 n = Normal(a, b, c);
    if (!Normalise(&n, true))
        return false;
    float zmin = std::min({a.z, b.z, c.z});
    float zmax = std::max({a.z, b.z, c.z});
    float hit = zmin;
    if (n.z != 0) {
        hit = (a.x * n.x + a.y * n.y + a.z * n.z) / n.z;
        if (isnan(hit))
            return false;
        hit = std::clamp(hit, zmin, zmax);
    }
    // A crossing behind the start is no hit.
    if (hit < 0)
        return false;
    *z = hit;
    return true;
}

static bool InsideShape(const Query& query, double x, double y, double z) {
    double radius = query.shape == SHAPE_CONE ? query.r * z : query.r;
    return z >= 0 && x * x + y * y <= radius * radius;
}

static void AddRoot(double t, double* ts, int* count) {
    if (t > 0 && t < 1)
        ts[(*count)++] = t;
}

// The lowest z of the edge from p to q inside the shape. The edge's parameter line splits at
// the roots of the shape's quadratic and where z crosses 0; between splits it is wholly in or out.
static bool EdgeTest(const Query& query, const Vec3& p, const Vec3& q, float* z) {
    double px = p.x, py = p.y, pz = p.z;
    double dx = (double)q.x - px, dy = (double)q.y - py, dz = (double)q.z - pz;
    double r2 = (double)query.r * query.r;
    double a, b, c;
    if (query.shape == SHAPE_CONE) {
        a = dx * dx + dy * dy - r2 * dz * dz;
        b = 2 * (px * dx + py * dy - r2 * pz * dz);
        c = px * px + py * py - r2 * pz * pz;
    } else {
        a = dx * dx + dy * dy;
        b = 2 * (px * dx + py * dy);
        c = px * px + py * py - r2;
    }
    double ts[6] = {0, 1};
    int count = 2;
    if (a != 0) {
        double disc = b * b - 4 * a * c;
        if (disc >= 0) {
            double root = sqrt(disc);
            AddRoot((-b - root) / (2 * a), ts, &count);
            AddRoot((-b + root) / (2 * a), ts, &count);
        }
    } else if (b != 0) {
        AddRoot(-c / b, ts, &count);
    }
    if (dz != 0)
        AddRoot(-pz / dz, ts, &count);
    // At most five values: sorted by insertion (std::sort here trips a false bounds warning).
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && ts[j] < ts[j - 1]; --j)
            std::swap(ts[j], ts[j - 1]);
    bool found = false;
    double best = DBL_MAX;
    for (int i = 0; i + 1 < count; ++i) {
        double mid = 0.5 * (ts[i] + ts[i + 1]);
        if (!InsideShape(query, px + mid * dx, py + mid * dy, pz + mid * dz))
            continue;
        double low = std::min(pz + ts[i] * dz, pz + ts[i + 1] * dz);
        best = std::min(best, low);
        found = true;
    }
    if (found)
        *z = (float)std::max(best, 0.0);
    return found;
}

// The thick ray or the cone against the triangle: the lowest z of its points inside.
static bool ShapeTest(const Query& query, const Vec3& a, const Vec3& b, const Vec3& c, float distance, float* z) {
    float zmin = std::min({a.z, b.z, c.z});
    if (zmin >= distance)
        return false;
    Vec3 n = Normal(a, b, c);
    if (!Normalise(&n, false))
        return false;
    if (InsideShape(query, a.x, a.y, a.z) && InsideShape(query, b.x, b.y, b.z) && InsideShape(query, c.x, c.y, c.z)) {
        *z = zmin;
        return true;
    }
    if (n.z != 0) {
        float d = -(n.x * a.x + n.y * a.y + n.z * a.z);
        float e = sqrtf(n.x * n.x + n.y * n.y);
        float x = 0, y = 0, contact;
        bool valid = true;
        if (e == 0) {
            contact = -n.z * d;
        } else if (query.shape == SHAPE_THICK) {
            // The rim point on the side where the plane is lowest.
            x = -query.r * n.x / e;
            y = -query.r * n.y / e;
            contact = -(n.x * x + n.y * y + d) / n.z;
        } else {
            float g = -d / n.z;
            float h = e / n.z;
            float j = query.r * g / (1 - query.r * h);
            valid = j >= 0 && 1 - query.r * h > 0;
            x = -j * n.x / e;
            y = -j * n.y / e;
            contact = g + h * j;
        }
        valid = valid && contact >= 0 && isfinite(contact);
        if (valid) {
            // The lowest point of the plane inside the shape: nothing of the triangle is nearer.
            if (contact >= distance)
                return false;
            if (InsideXy(a, b, c, x, y)) {
                *z = contact;
                return true;
            }
        }
    }
    bool found = false;
    float best = FLT_MAX;
    const Vec3* corners[4] = {&a, &b, &c, &a};
    for (int edge = 0; edge < 3; ++edge) {
        float edgeZ;
        if (EdgeTest(query, *corners[edge], *corners[edge + 1], &edgeZ) && edgeZ < best) {
            best = edgeZ;
            found = true;
        }
    }
    if (found)
        *z = best;
    return found;
}

// Moves the positions into the query frame and classifies them; false when the geoset misses.
// Group g's vertices are placed by worlds[g], the last matrix serving the groups beyond.
static bool Prepare(const CIGrGeosetData& data, const GrMatrix* worlds, unsigned worldCount, const Vec3& start,
                    const Vec3& direction, const Query& query, float distance) {
    ASSERT(worldCount);
    Vec3 up = fabsf(direction.y) > fabsf(direction.x) ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    GrMatrix look, frame;
    GrMatrixLookDirection(&look, start, direction, up);
    GrMatrixMultiply(&frame, look, worlds[0]);
    uint32_t count = data.m_vertexCount;
    s_points.SetCount(count);
    s_codes.SetCount(count);
    uint8_t shared = 0x3F;
    const uint8_t* vertex = data.m_vertices.Ptr();
    Vec3* points = s_points.Ptr();
    uint8_t* codes = s_codes.Ptr();
    uint32_t group = 0;
    uint32_t groupEnd = worldCount > 1 && data.m_groupVertexCount.Count() ? data.m_groupVertexCount[0] : count;
    // The hot loop over every vertex: the frame in locals and the transform written out (the
    // same sums as GrMatrixApplyPoint), so that nothing leaves the registers between vertices.
    float f[3][4];
    memcpy(f, frame.m, sizeof(f));
    for (uint32_t v = 0; v < count; ++v, vertex += data.m_vertexSize) {
        while (v >= groupEnd && group + 1 < data.m_groupVertexCount.Count()) {
            groupEnd += data.m_groupVertexCount[++group];
            if (group < worldCount) {
                GrMatrixMultiply(&frame, look, worlds[group]);
                memcpy(f, frame.m, sizeof(f));
            }
        }
        float x, y, z;
        memcpy(&x, vertex, 4);
        memcpy(&y, vertex + 4, 4);
        memcpy(&z, vertex + 8, 4);
        Vec3& p = points[v];
        p.x = f[0][0] * x + f[0][1] * y + f[0][2] * z + f[0][3];
        p.y = f[1][0] * x + f[1][1] * y + f[1][2] * z + f[1][3];
        p.z = f[2][0] * x + f[2][1] * y + f[2][2] * z + f[2][3];
        codes[v] = RegionCode(query, p, distance);
        shared &= codes[v];
    }
    return count && !shared;
}

// Facing the query: the triangle winds clockwise seen along +z.
static bool Faces(const Vec3& a, const Vec3& b, const Vec3& c) {
    return (a.y - b.y) * (c.x - b.x) - (a.x - b.x) * (c.y - b.y) <= 0;
}

// The exact test of one triangle: its nearest contact z, when it has one before distance.
static bool TriangleTest(const Query& query, const Vec3& a, const Vec3& b, const Vec3& c, float distance, float* z) {
    bool hit = query.shape == SHAPE_THIN ? ThinTest(a, b, c, z) : ShapeTest(query, a, b, c, distance, z);
    if (!hit)
        return false;
    // A result past the tolerance is a numerical failure of the test; the triangle is dropped.
    float zmin = std::min({a.z, b.z, c.z});
    return zmin <= *z + GR_GEOSET_INTERSECT_TOLERANCE;
}

static int Intersect(const CIGrGeosetData& data, const GrMatrix* worlds, unsigned worldCount, const Vec3& start,
                     const Vec3& direction, const Query& query, float* distance) {
    if (!Prepare(data, worlds, worldCount, start, direction, query, *distance))
        return 0;
    float nearest = *distance;
    const uint16_t* index = data.m_index.Ptr();
    // The geoset's indices were checked against its vertices when it was made.
    const Vec3* points = s_points.Ptr();
    const uint8_t* codes = s_codes.Ptr();
    for (uint32_t i = 0; i + 2 < data.m_indexCount; i += 3) {
        uint32_t ia = index[i], ib = index[i + 1], ic = index[i + 2];
        if (codes[ia] & codes[ib] & codes[ic])
            continue;
        const Vec3 &a = points[ia], &b = points[ib], &c = points[ic];
        float z;
        if (Faces(a, b, c) && TriangleTest(query, a, b, c, nearest, &z) && z < nearest)
            nearest = z;
    }
    if (nearest == *distance)
        return 0;
    *distance = nearest;
    return 1;
}

static const CIGrGeoset* FromHandle(HGrGeoset handle) {
    const CIGrGeoset* ptr = static_cast<const CIGrGeoset*>(HandleGetObject(handle, GR_GEOSET_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

int IGrGeosetIntersect(const CIGrGeoset* geoset, const GrMatrix& matrix, const Vec3& start, const Vec3& direction,
                       float r, float* distance) {
    ASSERT(geoset);
    Query query = {r == 0 ? SHAPE_THIN : SHAPE_CONE, r};
    return Intersect(*geoset->m_data, &matrix, 1, start, direction, query, distance);
}

int IGrGeosetIntersectGroups(const CIGrGeoset* geoset, const GrMatrix* groupMatrices, unsigned matrixCount,
                             const Vec3& start, const Vec3& direction, float r, float* distance) {
    ASSERT(geoset);
    Query query = {r == 0 ? SHAPE_THIN : SHAPE_THICK, r};
    return Intersect(*geoset->m_data, groupMatrices, matrixCount, start, direction, query, distance);
}

int GrGeosetIntersect(HGrGeoset geoset, const Vec3& start, const Vec3& direction, float r, float* distance) {
    return IGrGeosetIntersect(FromHandle(geoset), *GrTransformGetMatrix(GR_TRANSFORM_WORLD), start, direction, r,
                              distance);
}

int GrGeosetIntersectThick(HGrGeoset geoset, const Vec3& start, const Vec3& direction, float r, float* distance) {
    Query query = {r == 0 ? SHAPE_THIN : SHAPE_THICK, r};
    return Intersect(*FromHandle(geoset)->m_data, GrTransformGetMatrix(GR_TRANSFORM_WORLD), 1, start, direction,
                     query, distance);
}

void GrGeosetCollectTriangles(HGrGeoset geoset, const Vec3& start, const Vec3& direction, float r,
                              TArray<Vec3>* points) {
    const CIGrGeosetData& data = *FromHandle(geoset)->m_data;
    Query query = {r == 0 ? SHAPE_THIN : SHAPE_THICK, r};
    if (!Prepare(data, GrTransformGetMatrix(GR_TRANSFORM_WORLD), 1, start, direction, query, FLT_MAX))
        return;
    const uint16_t* index = data.m_index.Ptr();
    const uint8_t* vertices = data.m_vertices.Ptr();
    for (uint32_t i = 0; i + 2 < data.m_indexCount; i += 3) {
        uint32_t corner[3] = {index[i], index[i + 1], index[i + 2]};
        if (s_codes[corner[0]] & s_codes[corner[1]] & s_codes[corner[2]])
            continue;
        const Vec3 &a = s_points[corner[0]], &b = s_points[corner[1]], &c = s_points[corner[2]];
        float z;
        if (!Faces(a, b, c) || !TriangleTest(query, a, b, c, FLT_MAX, &z))
            continue;
        for (uint32_t k = 0; k < 3; ++k)
            points->Add(*(const Vec3*)(vertices + (size_t)corner[k] * data.m_vertexSize));
    }
}
