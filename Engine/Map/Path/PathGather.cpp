#include "Engine/Map/Path/PathGather.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Collision/Collision.h"
#include "Engine/Map/Path/PathFlood.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <math.h>
#include <string.h>

PathSeedPoint PathSeedFromStart(const Vec2& start) {
    auto snap = [](float v) { return (double)((int16_t)(MathRound(v) / 4) * 4); };
    return {snap(start.x), snap(start.y), 0};
}

static bool InBound(float v) {
    return v < PATH_START_LIMIT && v > -PATH_START_LIMIT;  // false for NaN
}

bool PathSplitRecords(const PathRecord* r, unsigned count, PathGathered* out) {
    unsigned portalBase = out->portals.Count();
    for (unsigned i = 0; i < count; ++i) {
        if (!(r[i].flags & PATH_RECORD_SEED) && !(InBound(r[i].x) && InBound(r[i].y))) {
            LogWrite(LOG_TYPE_ERROR, "Path: a pathing point of plane %d at (%g, %g) lies outside the path bound",
                     r[i].mapIndex, r[i].x, r[i].y);
            return false;
        }
        if (i && r[i].mapIndex != r[i - 1].mapIndex)
            portalBase = out->portals.Count();
        if (r[i].flags & PATH_RECORD_SEED) {
            // A seed only starts the reach; one that is not a number is left out.
            if (isfinite(r[i].x) && isfinite(r[i].y))
                out->seeds.Add({r[i].x, r[i].y, r[i].mapIndex});
            else
                LogWrite(LOG_TYPE_ERROR, "Path: a pathing seed point of plane %d is not a number", r[i].mapIndex);
            continue;
        }
        if (r[i].flags & PATH_RECORD_CHAIN_END)
            continue;
        if (i + 1 >= count) {
            LogWrite(LOG_TYPE_ERROR, "Path: the last pathing record at (%g, %g) starts a segment", r[i].x, r[i].y);
            break;
        }
        if (!(InBound(r[i + 1].x) && InBound(r[i + 1].y)))
            continue;  // failed at its own turn
        const PathRecord& a = r[i];
        const PathRecord& b = r[i + 1];
        bool flipped = b.y > a.y || (b.y == a.y && b.x >= a.x);
        const PathRecord& s = flipped ? b : a;
        const PathRecord& e = flipped ? a : b;
        if (s.x == e.x && s.y == e.y) {
            LogWrite(LOG_TYPE_DEBUG, "Degenerate pathing segment at (%g, %g)", s.x, s.y);
            continue;
        }
        uint16_t portal = 0xFFFF;
        if (a.flags & PATH_RECORD_PORTAL) {
            portal = (uint16_t)(out->portals.Count() - portalBase);
            uint8_t sides = 0;
            if (a.flags & PATH_RECORD_PORTAL_SIDE_ONE)
                sides |= flipped ? 2 : 1;
            if (a.flags & PATH_RECORD_PORTAL_SIDE_TWO)
                sides |= flipped ? 1 : 2;
            out->portals.Add({a.mapIndex, a.targetMap, a.portalId, sides});
        }
        PathSegment seg;
        seg.x0 = s.x;
        seg.y0 = s.y;
        seg.x1 = e.x;
        seg.y1 = e.y;
        seg.dx = seg.x1 - seg.x0;
        seg.dy = seg.y1 - seg.y0;
        seg.map = (uint16_t)a.mapIndex;
        seg.portal = portal;
        out->segments.Add(seg);
    }
    return true;
}

bool PathGatherSegments(const PathGatherInput& in, MsProgress* progress, PathGathered* out) {
    (void)progress;
    uint32_t dims[2] = {0, 0};
    TArray<float> heights;
    if (in.terrain)
        TerrainCopyHeights(in.terrain, dims, &heights);
    TArray<PathRecord> records{10};
    TArray<Vec2> portalPoints{32};
    if (in.collision) {
        TArray<CollisionPoint> points{32};
        CollisionAppendPathEdges(in.collision, &records, &points);
        for (unsigned i = 0; i < points.Count(); ++i)
            portalPoints.Add({points[i].x, points[i].y});
    }
    if (in.props)
        PropsGetPathPoints(in.props, &records, &portalPoints);
    // A portal edge with an end that is not a number is left out of the flood.
    unsigned kept = 0;
    for (unsigned i = 0; i + 1 < portalPoints.Count(); i += 2) {
        const Vec2& a = portalPoints[i];
        const Vec2& b = portalPoints[i + 1];
        if (isfinite(a.x) && isfinite(a.y) && isfinite(b.x) && isfinite(b.y)) {
            portalPoints[kept++] = a;
            portalPoints[kept++] = b;
        }
    }
    portalPoints.Trim(kept);
    PathFloodInput flood = {};
    flood.terrainClass = in.terrainClass;
    flood.dims[0] = dims[0];
    flood.dims[1] = dims[1];
    flood.heights = heights.Ptr();
    flood.origin = {in.minX, in.maxY};
    flood.walkableAboveZero = in.mapType & 1;
    flood.startCount = in.startCount;
    flood.startPoints = in.startPoints;
    flood.portalPointCount = portalPoints.Count() & ~1u;
    flood.portalPoints = portalPoints.Ptr();
    if (!PathFloodTerrain(flood, &out->segments))
        return false;
    if (!out->segments.Count()) {
        LogWrite(LOG_TYPE_ERROR, "Path: the ground gives no walls (%u start points)", in.startCount);
        return false;
    }
    for (unsigned i = 0; i < in.startCount; ++i) {
        const Vec2& p = in.startPoints[i];
        if (!(p.x < PATH_START_LIMIT && p.x > -PATH_START_LIMIT && p.y < PATH_START_LIMIT && p.y > -PATH_START_LIMIT)) {
            LogWrite(LOG_TYPE_ERROR, "Path: start point (%g, %g) lies outside the path bound", p.x, p.y);
            return false;
        }
        out->seeds.Add(PathSeedFromStart(p));
    }
    if (!PathSplitRecords(records.Ptr(), records.Count(), out))
        return false;
    if (in.props) {
        unsigned count = 0;
        const uint16_t* planeProps = nullptr;
        PropsGetPathProps(in.props, &count, &planeProps);
        if (count)
            out->planeProps.Add(planeProps, count);
    }
    return true;
}

bool PathBuildMaps(unsigned stage, unsigned expectedPlanes, const PathGathered& g, MsProgress* progress,
                   TArray<uint8_t>* out) {
    unsigned countPos = out->Count();
    MsPutU32(out, 0);
    PathPortalLinkTable* links = PathPortalLinkTableCreate();
    unsigned segCursor = 0, portalCursor = 0, seedCursor = 0;
    uint32_t built = 0;
    bool ok = true;
    const unsigned segCount = g.segments.Count();
    for (unsigned mapIndex = 0;; ++mapIndex) {
        unsigned segFirst = segCursor;
        while (segCursor < segCount && g.segments[segCursor].map == mapIndex)
            ++segCursor;
        while (portalCursor < g.portals.Count() && (uint16_t)g.portals[portalCursor].map < mapIndex)
            ++portalCursor;
        unsigned portalFirst = portalCursor;
        while (portalCursor < g.portals.Count() && (uint16_t)g.portals[portalCursor].map == mapIndex)
            ++portalCursor;
        while (seedCursor < g.seeds.Count() && (uint16_t)g.seeds[seedCursor].map < mapIndex)
            ++seedCursor;
        unsigned seedFirst = seedCursor;
        while (seedCursor < g.seeds.Count() && (uint16_t)g.seeds[seedCursor].map == mapIndex)
            ++seedCursor;
        if (progress)
            progress->Push(mapIndex == 0 ? 1.0f : 0.0f);
        bool planeOk = PathBuildMap(stage, mapIndex, g.segments.Ptr() + segFirst, segCursor - segFirst,
                                    g.portals.Ptr() + portalFirst, portalCursor - portalFirst,
                                    g.seeds.Ptr() + seedFirst, seedCursor - seedFirst, progress, links, out);
        if (progress)
            progress->Pop();
        if (!planeOk) {
            LogWrite(LOG_TYPE_ERROR, "Failed to build path map for map index %d", mapIndex);
            ok = false;
            break;
        }
        ++built;
        if (segCursor >= segCount)
            break;
        if (g.segments[segCursor].map != mapIndex + 1) {
            LogWrite(LOG_TYPE_ERROR, "Path: the pathing maps jump from index %u to %u", mapIndex,
                     (unsigned)g.segments[segCursor].map);
            ok = false;
            break;
        }
    }
    uint8_t* p = out->Ptr() + countPos;
    p[0] = (uint8_t)built;
    p[1] = (uint8_t)(built >> 8);
    p[2] = (uint8_t)(built >> 16);
    p[3] = (uint8_t)(built >> 24);
    if (ok && built < expectedPlanes) {
        LogWrite(LOG_TYPE_ERROR,
                 "This map has %u pathable props but only %u pathing maps were built. This can happen when there "
                 "are props that have nothing but degenerate pathing segments. Check for props that have been "
                 "placed in ways that would invalidate their pathing.  For example a horizontal walkable plane "
                 "that has been rotated making it vertical would cause this error.Check DudUdur.log for the "
                 "locations of the degenerate pathing data.",
                 expectedPlanes, built);
        ok = false;
    }
    PathPortalLinkTableFree(links);
    return ok;
}
