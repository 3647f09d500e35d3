#include "Engine/Map/Path/PathDebug.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"

namespace {

constexpr float WALL_HALF_HEIGHT = 100;
constexpr uint32_t GEOSET_INDEX_LIMIT = 60000;
constexpr uint32_t CYLINDER_RINGS = 16;

void AddSegment(TArray<Vec2>* segments, float x0, float y0, float x1, float y1) {
    if (x0 == x1 && y0 == y1)
        return;
    segments->Add({x0, y0});
    segments->Add({x1, y1});
}

struct Builder {
    TArray<GrBuildVertex> vertices{1024};
    TArray<uint16_t> indices{1024};
    TArray<HGrGeoset> geosets;

    void Close() {
        if (!indices.Count())
            return;
        geosets.Add(GrGeosetCreate(vertices.Count(), GR_BUILD_FVF, vertices.Ptr(), indices.Count(), indices.Ptr(), 0));
        vertices.SetCount(0);
        indices.SetCount(0);
    }
    void Quad(const Vec2& a, const Vec2& b, float za, float zb) {
        uint16_t base = (uint16_t)vertices.Count();
        const Vec3 normal = {0, 0, -1};
        vertices.Add({{a.x, a.y, za - WALL_HALF_HEIGHT}, normal, {0, 0}});
        vertices.Add({{b.x, b.y, zb - WALL_HALF_HEIGHT}, normal, {1, 0}});
        vertices.Add({{b.x, b.y, zb + WALL_HALF_HEIGHT}, normal, {1, 1}});
        vertices.Add({{a.x, a.y, za + WALL_HALF_HEIGHT}, normal, {0, 1}});
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        for (uint16_t i : quad)
            indices.Add((uint16_t)(base + i));
        if (indices.Count() > GEOSET_INDEX_LIMIT)
            Close();
    }
};

float Altitude(PathDebugAltitudeProc altitude, const Vec2& p) {
    return altitude ? altitude({p, 0, nullptr}) : 0;
}

}  // namespace

void PathDebugOutline(const PathState* path, TArray<Vec2>* segments) {
    if (!path->staticData->map.Count())
        return;
    const PathMap& ground = path->staticData->map[0];
    for (uint32_t i = 0; i < ground.trapezoidCount; ++i) {
        const PathTrapezoid& t = ground.trapezoids[i];
        bool bothPortals = t.portalLeft != PATH_PORTAL_NONE && t.portalRight != PATH_PORTAL_NONE;
        if (t.portalLeft == PATH_PORTAL_NONE)
            AddSegment(segments, t.xTopLeft, t.yTop, t.xBottomLeft, t.yBottom);
        if (t.portalRight == PATH_PORTAL_NONE)
            AddSegment(segments, t.xTopRight, t.yTop, t.xBottomRight, t.yBottom);
        if (!t.above[0]) {
            if (t.xTopLeft != t.xTopRight)
                AddSegment(segments, t.xTopLeft, t.yTop, t.xTopRight, t.yTop);
            else if (bothPortals)
                AddSegment(segments, t.xBottomLeft, t.yBottom, t.xBottomRight, t.yBottom);
        } else {
            // The top line where no trapezoid meets it from above.
            const PathTrapezoid* first = t.above[0];
            const PathTrapezoid* last = t.above[1] ? t.above[1] : t.above[0];
            if (first->xBottomLeft > t.xTopLeft)
                AddSegment(segments, t.xTopLeft, t.yTop, first->xBottomLeft, t.yTop);
            if (t.above[1] && t.above[1]->xBottomLeft > first->xBottomRight)
                AddSegment(segments, first->xBottomRight, t.yTop, t.above[1]->xBottomLeft, t.yTop);
            if (last->xBottomRight < t.xTopRight)
                AddSegment(segments, last->xBottomRight, t.yTop, t.xTopRight, t.yTop);
        }
        if (!t.below[0]) {
            if (t.xBottomLeft != t.xBottomRight)
                AddSegment(segments, t.xBottomLeft, t.yBottom, t.xBottomRight, t.yBottom);
            else if (bothPortals)
                AddSegment(segments, t.xTopLeft, t.yTop, t.xTopRight, t.yTop);
        }
    }
}

void PathToggleDebug(PathState* path, uint32_t color, PathDebugAltitudeProc altitude) {
    if (path->debugModel) {
        PathDebugRelease(path);
        return;
    }
    if (!path->staticData->map.Count())
        return;
    // Walls are single quads: drawn from both sides, so that every wall shows.
    HGrMaterial material = GrBuildColorMaterialEx(color, GR_MATERIAL_DISABLE_CULLING, 0);
    TArray<Vec2> segments(256);
    PathDebugOutline(path, &segments);
    Builder builder;
    for (unsigned i = 0; i + 1 < segments.Count(); i += 2) {
        const Vec2& a = segments[i];
        const Vec2& b = segments[i + 1];
        builder.Quad(a, b, Altitude(altitude, a), Altitude(altitude, b));
    }
    builder.Close();
    const PathObstacleGrid& grid = path->staticData->obstacles;
    for (unsigned i = 0; i < grid.entries.Count(); ++i) {
        const PathObstacle& o = grid.entries[i];
        if (!(o.radius > 0))
            continue;
        float z = Altitude(altitude, {o.x, o.y});
        builder.geosets.Add(GrBuildCylinder({o.x, o.y}, o.radius, {z - WALL_HALF_HEIGHT, z}, CYLINDER_RINGS));
    }
    if (builder.geosets.Count()) {
        TArray<HGrMaterial> materials;
        for (unsigned i = 0; i < builder.geosets.Count(); ++i)
            materials.Add(material);
        path->debugModel = GrModelCreate(builder.geosets.Count(), builder.geosets.Ptr(), materials.Ptr(), nullptr, nullptr);
        if (path->debugModel) {
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            GrModelSetTransform(path->debugModel, 0);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
        }
        for (unsigned i = 0; i < builder.geosets.Count(); ++i)
            HandleClose(builder.geosets[i]);
    }
    HandleClose(material);
}

void PathRenderDebug(const PathState* path, TArray<HGrModel>* models) {
    if (path->debugModel)
        models->Add(path->debugModel);
}

void PathDebugRelease(PathState* path) {
    if (path->debugModel) {
        HandleClose(path->debugModel);
        path->debugModel = nullptr;
    }
}
