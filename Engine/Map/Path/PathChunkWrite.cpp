#include "Engine/Map/Path/PathChunkWrite.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Path/PathImport.h"
#include "Engine/Map/Path/PathObstacle.h"
#include "Engine/Map/Services/MsChunk.h"

namespace {

void Tag(unsigned tag, size_t length, TArray<uint8_t>* buffer) {
    ASSERT(length <= 0xFFFFFFFF);
    MsChunkWriteTag(MAP_STAGE_BLOAT, tag, (uint32_t)length, nullptr, buffer);
}

void Points(const TArray<Vec2>& points, TArray<uint8_t>* buffer) {
    for (unsigned i = 0; i < points.Count(); ++i) {
        MsPutF32(buffer, points[i].x);
        MsPutF32(buffer, points[i].y);
    }
}

}  // namespace

void PathChunkWriteHeader(uint32_t sequence, TArray<uint8_t>* buffer) {
    MsPutU32(buffer, PATH_CHUNK_MAGIC);
    MsPutU32(buffer, PATH_CHUNK_VERSION);
    MsPutU32(buffer, sequence);
}

void PathChunkWriteStartPoints(unsigned count, const Vec2* points, TArray<uint8_t>* buffer) {
    ASSERT(count <= 0xFFFF);
    ASSERT(!count || points);
    Tag(PATH_TAG_START_POINTS, (size_t)count * 8 + 2, buffer);
    MsPutU16(buffer, (uint16_t)count);
    for (unsigned i = 0; i < count; ++i) {
        MsPutF32(buffer, points[i].x);
        MsPutF32(buffer, points[i].y);
    }
}

unsigned PathChunkBeginMaps(uint32_t mapCount, TArray<uint8_t>* buffer) {
    unsigned lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_MAPS, 0, &lengthPos, buffer);
    MsPutU32(buffer, mapCount);
    return lengthPos;
}

void PathChunkWritePlane(const PathPlaneRecords& p, TArray<uint8_t>* buffer) {
    Tag(PATH_TAG_COUNTS, 32, buffer);
    const uint32_t counts[8] = {p.seedPoints.Count(), p.vertices.Count(), p.trapezoids.Count(), p.xNodes.Count(),
                                p.yNodes.Count(),     p.sinkNodes.Count(), p.portals.Count(), p.portalTrapezoids.Count()};
    for (uint32_t c : counts)
        MsPutU32(buffer, c);
    // The seed record's length counts 16 bytes a point; its body holds 8 (readers go by the count).
    Tag(PATH_TAG_SEED_POINTS, (size_t)p.seedPoints.Count() * 16, buffer);
    Points(p.seedPoints, buffer);
    Tag(PATH_TAG_VERTICES, (size_t)p.vertices.Count() * 8, buffer);
    Points(p.vertices, buffer);
    Tag(PATH_TAG_TRAPEZOIDS, (size_t)p.trapezoids.Count() * PATH_TRAPEZOID_BYTES, buffer);
    for (unsigned i = 0; i < p.trapezoids.Count(); ++i) {
        const PathTrapezoidRecord& t = p.trapezoids[i];
        for (uint32_t link : {t.above[0], t.above[1], t.below[0], t.below[1]})
            MsPutU32(buffer, link);
        MsPutU16(buffer, t.portalLeft);
        MsPutU16(buffer, t.portalRight);
        for (float f : {t.yTop, t.yBottom, t.xTopLeft, t.xTopRight, t.xBottomLeft, t.xBottomRight})
            MsPutF32(buffer, f);
    }
    Tag(PATH_TAG_ROOT_TYPE, 1, buffer);
    MsPutU8(buffer, p.rootType);
    Tag(PATH_TAG_X_NODES, (size_t)p.xNodes.Count() * PATH_X_NODE_BYTES, buffer);
    for (unsigned i = 0; i < p.xNodes.Count(); ++i) {
        const PathXNodeRecord& n = p.xNodes[i];
        for (uint32_t v : {n.startVertex, n.endVertex, n.child0, n.child1})
            MsPutU32(buffer, v);
    }
    Tag(PATH_TAG_Y_NODES, (size_t)p.yNodes.Count() * PATH_Y_NODE_BYTES, buffer);
    for (unsigned i = 0; i < p.yNodes.Count(); ++i) {
        const PathYNodeRecord& n = p.yNodes[i];
        for (uint32_t v : {n.vertex, n.childAbove, n.childBelow})
            MsPutU32(buffer, v);
    }
    Tag(PATH_TAG_SINK_NODES, (size_t)p.sinkNodes.Count() * 4, buffer);
    for (unsigned i = 0; i < p.sinkNodes.Count(); ++i)
        MsPutU32(buffer, p.sinkNodes[i]);
    Tag(PATH_TAG_PORTAL_TRAPEZOIDS, (size_t)p.portalTrapezoids.Count() * 4, buffer);
    for (unsigned i = 0; i < p.portalTrapezoids.Count(); ++i)
        MsPutU32(buffer, p.portalTrapezoids[i]);
    Tag(PATH_TAG_PORTALS, (size_t)p.portals.Count() * PATH_PORTAL_BYTES, buffer);
    for (unsigned i = 0; i < p.portals.Count(); ++i) {
        const PathPortalRecord& o = p.portals[i];
        for (uint16_t v : {o.trapezoidCount, o.first, o.targetMap, o.id})
            MsPutU16(buffer, v);
        MsPutU8(buffer, o.flags);
    }
}

void PathChunkEndMaps(unsigned lengthPos, TArray<uint8_t>* buffer) {
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, buffer);
}

void PathChunkWriteProps(unsigned count, const uint16_t* props, TArray<uint8_t>* buffer) {
    ASSERT(count <= 0xFFFF);
    ASSERT(!count || props);
    Tag(PATH_TAG_PROPS, 2 + (size_t)count * 2, buffer);
    MsPutU16(buffer, (uint16_t)count);
    for (unsigned i = 0; i < count; ++i)
        MsPutU16(buffer, props[i]);
}

void PathChunkWriteObstacles(const PathObstacleGrid* grid, TArray<uint8_t>* buffer) {
    unsigned lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_OBSTACLES, 0, &lengthPos, buffer);
    PathObstacleGridWrite(grid, buffer);
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, buffer);
}

void PathChunkWriteChecksum(uint32_t expected, bool mismatch, TArray<uint8_t>* buffer) {
    Tag(PATH_TAG_CHECKSUM, 5, buffer);
    MsPutU32(buffer, expected);
    MsPutU8(buffer, mismatch ? 1 : 0);
}

void PathChunkWriteEnd(TArray<uint8_t>* buffer) {
    Tag(MS_CHUNK_TAG_END, 0, buffer);
}
