#pragma once
// Test helpers for built path maps: a Bloated chunk around built planes, and the checks that
// every built map must pass once loaded (symmetric neighbours, the query graph agreeing with
// brute-force containment, no overlaps, trapezoids inside their plane's walls, paired portals).

#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Path/PathBuild.h"
#include "Engine/Map/Path/PathChunkWrite.h"
#include "Engine/Map/Path/PathImport.h"
#include "Engine/Map/Path/PathLocate.h"

#include <math.h>
#include <memory>
#include <sstream>
#include <stdint.h>
#include <string>
#include <vector>

namespace path_build_test {

struct PathDeleter {
    void operator()(PathState* p) const { PathDestroy(p); }
};
using BuiltPath = std::unique_ptr<PathState, PathDeleter>;

inline std::vector<uint8_t> ChunkOf(const std::vector<PathPlaneRecords*>& planes) {
    TArray<uint8_t> b;
    PathChunkWriteHeader(1, &b);
    PathChunkWriteStartPoints(0, nullptr, &b);
    unsigned pos = PathChunkBeginMaps((uint32_t)planes.size(), &b);
    for (PathPlaneRecords* p : planes)
        PathChunkWritePlane(*p, &b);
    PathChunkEndMaps(pos, &b);
    std::vector<uint16_t> props(planes.size(), 0);
    PathChunkWriteProps((unsigned)props.size(), props.data(), &b);
    PathObstacleGrid grid;
    PathChunkWriteObstacles(&grid, &b);
    PathChunkWriteChecksum(0, false, &b);
    PathChunkWriteEnd(&b);
    return std::vector<uint8_t>(b.Ptr(), b.Term());
}

inline BuiltPath LoadBytes(const std::vector<uint8_t>& bytes) {
    const uint32_t guid[4] = {1, 2, 3, 4};
    return BuiltPath(PathCreateFromData(guid, (uint32_t)bytes.size(), bytes.data(), nullptr));
}

// Strictly inside: between the horizontal edges and the side lines.
inline bool StrictlyInside(const PathTrapezoid& t, double x, double y) {
    if (!(y > t.yBottom && y < t.yTop))
        return false;
    double f = (t.yTop - y) / ((double)t.yTop - t.yBottom);
    double left = t.xTopLeft + (t.xBottomLeft - t.xTopLeft) * f;
    double right = t.xTopRight + (t.xBottomRight - t.xTopRight) * f;
    return x > left + 1e-3 && x < right - 1e-3;
}

// Even-odd containment against the plane's wall segments.
inline bool InsideWalls(const std::vector<PathSegment>& walls, double x, double y) {
    bool inside = false;
    for (const PathSegment& s : walls) {
        if ((s.y0 > y) != (s.y1 > y)) {
            double cx = s.x0 + (y - s.y0) / (s.y1 - s.y0) * (s.x1 - s.x0);
            if (cx > x)
                inside = !inside;
        }
    }
    return inside;
}

// The first fault of a loaded plane, empty when it has none. walls (deduplicated) are used
// for the inside check when given; samples random points over the plane's bounds.
inline std::string CheckPlane(PathState* path, uint32_t plane, const std::vector<PathSegment>* walls,
                              unsigned samples, uint32_t seed) {
    const PathMap& m = path->staticData->map[plane];
    std::ostringstream err;
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (uint32_t i = 0; i < m.trapezoidCount; ++i) {
        const PathTrapezoid& t = m.trapezoids[i];
        // Zero-height trapezoids that join two neighbours stay; nothing is inverted.
        if (!(t.yBottom <= t.yTop) || t.xTopRight < t.xTopLeft || t.xBottomRight < t.xBottomLeft) {
            err << "trapezoid " << i << " has inverted bounds " << t.yTop << " " << t.yBottom;
            return err.str();
        }
        for (int k = 0; k < 2; ++k) {
            if (const PathTrapezoid* a = t.above[k]) {
                if (a->below[0] != &t && a->below[1] != &t) {
                    err << "trapezoid " << i << " is not below its neighbour above";
                    return err.str();
                }
                if (a->yBottom != t.yTop) {
                    err << "trapezoid " << i << " and its neighbour above do not share a line";
                    return err.str();
                }
            }
            if (const PathTrapezoid* b = t.below[k]) {
                if (b->above[0] != &t && b->above[1] != &t) {
                    err << "trapezoid " << i << " is not above its neighbour below";
                    return err.str();
                }
            }
        }
        if (walls && t.yTop > t.yBottom) {
            double cy = (t.yTop + (double)t.yBottom) / 2;
            double cx = (t.xTopLeft + (double)t.xTopRight + t.xBottomLeft + t.xBottomRight) / 4;
            if (!InsideWalls(*walls, cx, cy)) {
                err << "trapezoid " << i << " centre (" << cx << ", " << cy << ") lies outside the walls";
                return err.str();
            }
        }
        minX = fmin(minX, fmin(t.xTopLeft, t.xBottomLeft));
        maxX = fmax(maxX, fmax(t.xTopRight, t.xBottomRight));
        minY = fmin(minY, t.yBottom);
        maxY = fmax(maxY, t.yTop);
    }
    for (uint32_t i = 0; i < m.portalCount; ++i) {
        const PathPortal& p = m.portals[i];
        if (p.targetMap != plane && !(p.flags & PATH_PORTAL_CLOSED) && p.trapezoidCount &&
            (!p.pair || p.pair->pair != &p)) {
            err << "portal " << i << " to plane " << p.targetMap << " is not paired";
            return err.str();
        }
    }
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    for (unsigned s = 0; s < samples && m.trapezoidCount; ++s) {
        double x = minX + (maxX - minX) * next();
        double y = minY + (maxY - minY) * next();
        const PathTrapezoid* found = nullptr;
        unsigned count = 0;
        for (uint32_t i = 0; i < m.trapezoidCount; ++i)
            if (StrictlyInside(m.trapezoids[i], x, y)) {
                found = &m.trapezoids[i];
                ++count;
            }
        if (count > 1) {
            err << "trapezoids overlap at (" << x << ", " << y << ")";
            return err.str();
        }
        PathPosition pos = {{(float)x, (float)y}, plane, nullptr};
        if ((double)pos.position.x != x || (double)pos.position.y != y)
            x = pos.position.x, y = pos.position.y;
        if (found && !StrictlyInside(*found, x, y))
            continue;  // the point moved off it in single precision
        const PathTrapezoid* located = FindTrapezoid(path, pos);
        if (found && located != found) {
            err << "the graph locates (" << x << ", " << y << ") in trapezoid "
                << (located ? (long)(located - m.trapezoids) : -1L) << ", containment in "
                << (long)(found - m.trapezoids);
            return err.str();
        }
    }
    return std::string();
}

// Wall segments without the copies a second trace of one boundary gives.
inline std::vector<PathSegment> Unique(const PathSegment* segs, unsigned count) {
    std::vector<PathSegment> out;
    for (unsigned i = 0; i < count; ++i) {
        bool seen = false;
        for (const PathSegment& o : out)
            seen = seen || (o.x0 == segs[i].x0 && o.y0 == segs[i].y0 && o.x1 == segs[i].x1 && o.y1 == segs[i].y1);
        if (!seen)
            out.push_back(segs[i]);
    }
    return out;
}

}  // namespace path_build_test
