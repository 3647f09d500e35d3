#include "Client/Ui/Game/GmCamTerrain.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Client/Ui/Game/GmCamState.h"
#include "Engine/Map/MapQuery.h"

#include <math.h>

namespace {

// The margin over the terrain grows to this at the camera's distance.
constexpr float MARGIN = 40;
// Profile points nearer the target than this do not steepen the line.
constexpr float NEAR_IGNORED = 25;
constexpr float CELL = 96;
constexpr float DROP = 10000;
// The heights read per sweep: enough for a radius of up to 7 cells.
constexpr unsigned MAX_CELLS = 15;

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float DistSq(const Vec3& a, const Vec3& b) {
    Vec3 d = Sub(a, b);
    return Dot(d, d);
}

// The first travel at which the sphere touches the point, approaching it.
bool SweepPoint(const GmCamSphere& sphere, const Vec3& D, const Vec3& x, float* t) {
    Vec3 w = Sub(x, sphere.centre);
    float b = -Dot(D, w);
    float c = Dot(w, w) - sphere.radius * sphere.radius;
    float dd = Dot(D, D);
    if ((c > 0 && b > 0) || b * b - dd * c < 0)
        return false;
    *t = (-b - sqrtf(b * b - dd * c)) / dd;
    return true;
}

// The first travel at which the sphere touches the segment: its side (a cylinder about it)
// or one of its ends.
bool SweepSegment(const GmCamSphere& sphere, const Vec3& D, const Vec3& a, const Vec3& b, float* t) {
    Vec3 axis = Sub(b, a), m = Sub(sphere.centre, a);
    float dd = Dot(axis, axis), md = Dot(m, axis), nd = Dot(D, axis);
    bool any = false;
    float best = HUGE_VALF;
    float qa = dd * Dot(D, D) - nd * nd;
    if (dd > 0 && qa > 1e-6f * dd) {
        float qb = dd * Dot(m, D) - nd * md;
        float qc = dd * (Dot(m, m) - sphere.radius * sphere.radius) - md * md;
        float disc = qb * qb - qa * qc;
        if (disc >= 0) {
            float side = (-qb - sqrtf(disc)) / qa;
            float along = md + side * nd;
            if (along >= 0 && along <= dd) {
                best = side;
                any = true;
            }
        }
    }
    float endT;
    if (SweepPoint(sphere, D, a, &endT) && endT < best) {
        best = endT;
        any = true;
    }
    if (SweepPoint(sphere, D, b, &endT) && endT < best) {
        best = endT;
        any = true;
    }
    if (any)
        *t = best;
    return any;
}

}  // namespace

float GmCamLimitPitchByTerrain(GmCamState* state, const Vec2& direction, float pitch, float distance,
                               const Vec3& target) {
    if ((direction.x == 0 && direction.y == 0) || (state->flags & CAM_FLAG_NO_GROUND))
        return pitch;
    float s = -tanf(pitch);
    float r = GmCamLimitSlopeByProfile(state, direction, s, distance, target);
    if (r == s)
        return pitch;
    return -atanf(r);
}

float GmCamLimitSlopeByProfile(GmCamState* state, const Vec2& direction, float s, float D, const Vec3& T) {
    if (D == 0)
        return s;
    TArray<Vec3>& line = state->lineList;
    line.Trim(0);
    MapQueryTerrainLine(Vec2{T.x, T.y}, Vec2{T.x - direction.x * D, T.y - direction.y * D}, &line);
    // The map answers from its data: a profile without both ends has nothing to test.
    if (line.Count() < 2) {
        LogWrite(LOG_TYPE_ERROR, "GmCamLimitSlopeByProfile: a terrain profile of %u points", line.Count());
        return s;
    }
    for (unsigned i = 0; i < line.Count(); ++i) {
        Vec3& p = line[i];
        float h = sqrtf((p.x - T.x) * (p.x - T.x) + (p.y - T.y) * (p.y - T.y));
        p = {h, 0, (p.z - MARGIN * h / D) - T.z};
    }
    unsigned i = 1;
    for (;; ++i) {
        if (i >= line.Count())
            return s;
        const Vec3& p = line[i];
        float m = fminf(p.x * s, p.z);
        if (m * m + p.x * p.x >= D * D)
            break;
        if (p.x >= NEAR_IGNORED)
            s = fminf(s, p.z / p.x);
    }
    // The segment that leaves the camera's circle.
    const Vec3 prev = line[i - 1];
    while (line[i].x == prev.x) {
        if (++i >= line.Count())
            return s;
    }
    const Vec3 cur = line[i];
    // The terrain's own points come in order along the segment; one that goes back is the
    // map's data at fault, not a reason to stop.
    if (!(cur.x > prev.x)) {
        LogWrite(LOG_TYPE_ERROR, "GmCamLimitSlopeByProfile: profile point %u goes back (%f after %f)", i, cur.x,
                 prev.x);
        return s;
    }
    if (cur.x * s <= cur.z)
        return s;
    float k = (cur.z - prev.z) / (cur.x - prev.x);
    float b = cur.z - cur.x * k;
    float X = s == k ? cur.x : b / (s - k);
    if (X * X + (s * X) * (s * X) >= D * D)
        return s;
    float qa = 1 + k * k, qb = 2 * b * k, qc = b * b - D * D;
    float disc = qb * qb - 4 * qa * qc;
    float x = (-qb + sqrtf(fmaxf(disc, 0))) / (2 * qa);
    if (!(x > 0))
        return s;
    return (k * x + b) / x;
}

void MathTriangleBarycentric(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& p, float* outU, float* outV) {
    Vec3 e0 = Sub(b, a), e1 = Sub(c, a), w = Sub(p, a);
    float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1);
    float d20 = Dot(w, e0), d21 = Dot(w, e1);
    float denom = d00 * d11 - d01 * d01;
    if (denom == 0) {
        *outU = *outV = -1;  // a degenerate triangle holds no point
        return;
    }
    *outU = (d11 * d20 - d01 * d21) / denom;
    *outV = (d00 * d21 - d01 * d20) / denom;
}

void MathTriangleClosestEdgePoint(Vec3* out, const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 pab, pbc, pca;
    MathClosestPointOnSegment(&pab, p, a, b);
    MathClosestPointOnSegment(&pbc, p, b, c);
    MathClosestPointOnSegment(&pca, p, c, a);
    float dab = DistSq(p, pab), dbc = DistSq(p, pbc), dca = DistSq(p, pca);
    if (dca < dab && dca < dbc)
        *out = pca;
    else if (dab <= dbc)
        *out = pab;
    else
        *out = pbc;
}

bool GmCamSweepSphereTriangle(const GmCamSphere& sphere, const Vec3& D, float maxDistance, const Vec3& k0,
                              const Vec3& k1, const Vec3& k2, float* outDistance) {
    Vec3 n = Cross(Sub(k2, k1), Sub(k0, k1));
    float lengthSq = Dot(n, n);
    if (!(lengthSq > 0))
        return false;  // no face to touch
    MathFastRecipSqrt(&lengthSq);
    n = {n.x * lengthSq, n.y * lengthSq, n.z * lengthSq};
    float e = -Dot(n, k0);
    if (Dot(n, sphere.centre) + e < sphere.radius)
        return false;
    Vec3 p0 = {sphere.centre.x - n.x * sphere.radius, sphere.centre.y - n.y * sphere.radius,
               sphere.centre.z - n.z * sphere.radius};
    float h = Dot(n, p0) + e;
    float nd = Dot(n, D);
    if (!(h / maxDistance <= -nd))
        return false;
    float t = -h / nd;
    Vec3 q = {p0.x + D.x * t, p0.y + D.y * t, p0.z + D.z * t};
    float u, v;
    MathTriangleBarycentric(k0, k1, k2, q, &u, &v);
    if (u < 0 || v < 0 || u + v > 1) {
        // The face is touched outside the triangle: the first contact lies on its border.
        // Casting only from the edge point nearest that face contact misses contacts on
        // tilted triangles, so each edge and corner is swept exactly.
        const Vec3* corners[3] = {&k0, &k1, &k2};
        bool any = false;
        float best = HUGE_VALF;
        for (int i = 0; i < 3; ++i) {
            float edgeT;
            if (SweepSegment(sphere, D, *corners[i], *corners[(i + 1) % 3], &edgeT) && edgeT < best) {
                best = edgeT;
                any = true;
            }
        }
        if (!any)
            return false;
        t = best;
    }
    if (!(t < maxDistance))
        return false;
    *outDistance = t;
    return true;
}

Vec3 GmCamClearTerrain(const Vec3& P, float r) {
    float rect[4];
    MapGetRect(rect);
    const float left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    if (!(left <= P.x && P.x < right && top <= P.y && P.y < bottom))
        return P;
    GmCamSphere sphere = {{P.x, P.y, P.z - DROP}, r};
    const Vec3 down = {0, 0, 1};
    float u = P.x - left, w = bottom - P.y;
    uint32_t c0 = MathFloorUnsigned(fmaxf(u - r, 0) / CELL), c1 = MathCeilUnsigned(fmaxf(u + r, 0) / CELL);
    uint32_t r0 = MathFloorUnsigned(fmaxf(w - r, 0) / CELL), r1 = MathCeilUnsigned(fmaxf(w + r, 0) / CELL);
    TerrainVertexRect bounds;
    MapGetTerrainVertexBounds(&bounds);
    if (bounds.x1 == 0 || bounds.y1 == 0)
        return P;
    if (c1 > bounds.x1 - 1)
        c1 = bounds.x1 - 1;
    if (r1 > bounds.y1 - 1)
        r1 = bounds.y1 - 1;
    if (c0 < bounds.x0)
        c0 = bounds.x0;
    if (r0 < bounds.y0)
        r0 = bounds.y0;
    if (c0 >= c1 || r0 >= r1)
        return P;
    if (c1 - c0 > MAX_CELLS)
        c1 = c0 + MAX_CELLS;
    if (r1 - r0 > MAX_CELLS)
        r1 = r0 + MAX_CELLS;
    // The corner heights of the cells, row after row.
    float heights[(MAX_CELLS + 1) * (MAX_CELLS + 1)];
    const unsigned columns = c1 - c0 + 1;
    MapTerrainIter iter;
    MapTerrainIterInit(&iter, c0, r0, c1, r1);
    for (unsigned i = 0; i < columns * (r1 - r0 + 1); ++i)
        if (!MapTerrainIterNext(&iter, &heights[i]))
            return P;
    bool hit = false;
    float best = DROP;
    for (uint32_t row = r0; row < r1; ++row)
        for (uint32_t col = c0; col < c1; ++col) {
            const float* h = &heights[(row - r0) * columns + (col - c0)];
            float x = left + CELL * (float)col, y = bottom - CELL * (float)row;
            Vec3 k0 = {x, y, h[0]}, k1 = {x + CELL, y, h[1]};
            Vec3 k2 = {x, y - CELL, h[columns]}, k3 = {x + CELL, y - CELL, h[columns + 1]};
            float t;
            if (GmCamSweepSphereTriangle(sphere, down, best, k0, k1, k2, &t)) {
                best = t;
                hit = true;
            }
            if (GmCamSweepSphereTriangle(sphere, down, best, k2, k1, k3, &t)) {
                best = t;
                hit = true;
            }
        }
    if (!hit)
        return P;
    return {P.x, P.y, P.z - DROP + best};
}
