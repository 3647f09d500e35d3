#include "Engine/Map/Path/PathImport.h"

#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Path/PathObstacle.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Services/MsProgress.h"

#include <stdlib.h>
#include <string.h>
#include <unordered_map>

namespace {

constexpr uint32_t RECORD_HEADER_BYTES = 5;
constexpr uint32_t COUNTS_BYTES = 32;
constexpr uint32_t PLANE_RECORDS = 10;

struct Counts {
    uint32_t seedPoints, vertices, trapezoids, xNodes, yNodes, sinkNodes, portals, portalTrapezoids;
};

// Portals met so far, by (plane << 16 | portal id), to pair them across planes.
typedef std::unordered_map<uint32_t, PathPortal*> PairTable;

struct Loader {
    PathState* path;
    MsReader reader;  // within record 8 while the planes are read
    PairTable pairs;
    uint32_t trapezoidIds = 0;
    uint32_t nodeIds = 0;
    uint32_t plane = 0;
    Counts counts;
    TArray<Vec2> vertices;
};

bool Fail(const char* what) {
    LogWrite(LOG_TYPE_ERROR, "Path: Failed to import data (%s).", what);
    return false;
}

void ProgressPush(MsProgress* progress, float cost) {
    if (progress)
        progress->Push(cost);
}

void ProgressPop(MsProgress* progress) {
    if (progress)
        progress->Pop();
}

// A plane record's header; its body's size comes from the counts, not its length field.
bool ReadPlaneTag(MsReader* reader, unsigned tag, uint64_t bodyBytes) {
    uint8_t found;
    uint32_t length;
    if (!reader->U8(&found) || !reader->U32(&length))
        return Fail("plane record header");
    if (found != tag)
        return Fail("plane record tag");
    if (bodyBytes > reader->Left())
        return Fail("plane record size");
    return true;
}

// Resolves a file node index of the current plane; false for an index past its array.
bool ResolveNode(const PathMap& map, uint32_t index, PathDagNode** node) {
    if (index == PATH_INDEX_NONE) {
        *node = nullptr;
        return true;
    }
    if (index >= PATH_FIRST_SINK_NODE_INDEX) {
        if (index - PATH_FIRST_SINK_NODE_INDEX >= map.sinkNodeCount)
            return Fail("sink node index");
        *node = &map.sinkNodes[index - PATH_FIRST_SINK_NODE_INDEX];
    } else if (index >= PATH_FIRST_Y_NODE_INDEX) {
        if (index - PATH_FIRST_Y_NODE_INDEX >= map.yNodeCount)
            return Fail("Y node index");
        *node = &map.yNodes[index - PATH_FIRST_Y_NODE_INDEX];
    } else {
        if (index - PATH_FIRST_X_NODE_INDEX >= map.xNodeCount)
            return Fail("X node index");
        *node = &map.xNodes[index - PATH_FIRST_X_NODE_INDEX];
    }
    return true;
}

bool ResolveTrapezoid(const PathMap& map, uint32_t index, PathTrapezoid** trapezoid) {
    if (index >= map.trapezoidCount)
        return Fail("trapezoid index");
    *trapezoid = &map.trapezoids[index];
    return true;
}

bool ResolveVertex(const Loader& l, uint32_t index, Vec2* vertex) {
    if (index >= l.vertices.Count())
        return Fail("vertex index");
    *vertex = l.vertices[index];
    return true;
}

template <class T>
T* Carve(uint8_t** cursor, uint32_t count) {
    *cursor = (uint8_t*)(((uintptr_t)*cursor + alignof(T) - 1) & ~(uintptr_t)(alignof(T) - 1));
    T* first = (T*)*cursor;
    *cursor += (size_t)count * sizeof(T);
    return first;
}

bool ReadCounts(Loader* l, PathMap* map) {
    MsReader* r = &l->reader;
    if (!ReadPlaneTag(r, PATH_TAG_COUNTS, COUNTS_BYTES))
        return false;
    Counts& c = l->counts;
    r->U32(&c.seedPoints), r->U32(&c.vertices), r->U32(&c.trapezoids), r->U32(&c.xNodes);
    r->U32(&c.yNodes), r->U32(&c.sinkNodes), r->U32(&c.portals), r->U32(&c.portalTrapezoids);
    // The eight counts size one block: the records they describe must be in the bytes left
    // before anything is allocated.
    uint64_t need = (uint64_t)c.seedPoints * 8 + (uint64_t)c.vertices * 8 +
                    (uint64_t)c.trapezoids * PATH_TRAPEZOID_BYTES + (uint64_t)c.xNodes * PATH_X_NODE_BYTES +
                    (uint64_t)c.yNodes * PATH_Y_NODE_BYTES + (uint64_t)c.sinkNodes * 4 +
                    (uint64_t)c.portalTrapezoids * 4 + (uint64_t)c.portals * PATH_PORTAL_BYTES +
                    (PLANE_RECORDS - 1) * RECORD_HEADER_BYTES + 1;
    if (need > r->Left())
        return Fail("plane counts");
    // Portal indices are u16 with 0xFFFF for none.
    if (c.portals >= PATH_PORTAL_NONE)
        return Fail("portal count");
    size_t bytes = (size_t)c.seedPoints * sizeof(Vec2) + (size_t)c.trapezoids * sizeof(PathTrapezoid) +
                   (size_t)c.xNodes * sizeof(PathXNode) + (size_t)c.yNodes * sizeof(PathYNode) +
                   (size_t)c.sinkNodes * sizeof(PathSinkNode) + (size_t)c.portalTrapezoids * sizeof(PathTrapezoid*) +
                   (size_t)c.portals * sizeof(PathPortal) + 7 * alignof(max_align_t);
    map->block = calloc(1, bytes);
    if (!map->block)
        return Fail("plane memory");
    uint8_t* cursor = (uint8_t*)map->block;
    map->seedPointCount = c.seedPoints;
    map->seedPoints = Carve<Vec2>(&cursor, c.seedPoints);
    map->trapezoidCount = c.trapezoids;
    map->trapezoids = Carve<PathTrapezoid>(&cursor, c.trapezoids);
    map->xNodeCount = c.xNodes;
    map->xNodes = Carve<PathXNode>(&cursor, c.xNodes);
    map->yNodeCount = c.yNodes;
    map->yNodes = Carve<PathYNode>(&cursor, c.yNodes);
    map->sinkNodeCount = c.sinkNodes;
    map->sinkNodes = Carve<PathSinkNode>(&cursor, c.sinkNodes);
    map->portalTrapezoidCount = c.portalTrapezoids;
    map->portalTrapezoids = Carve<PathTrapezoid*>(&cursor, c.portalTrapezoids);
    map->portalCount = c.portals;
    map->portals = Carve<PathPortal>(&cursor, c.portals);
    l->vertices.SetCount(c.vertices);
    return true;
}

bool ReadPoints(MsReader* r, unsigned tag, uint32_t count, Vec2* points) {
    if (!ReadPlaneTag(r, tag, (uint64_t)count * 8))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        r->F32(&points[i].x), r->F32(&points[i].y);
    return true;
}

bool ReadTrapezoids(Loader* l, PathMap* map) {
    MsReader* r = &l->reader;
    if (!ReadPlaneTag(r, PATH_TAG_TRAPEZOIDS, (uint64_t)map->trapezoidCount * PATH_TRAPEZOID_BYTES))
        return false;
    for (uint32_t i = 0; i < map->trapezoidCount; ++i) {
        PathTrapezoid* t = &map->trapezoids[i];
        t->id = l->trapezoidIds++;
        PathTrapezoid** links[4] = {&t->above[0], &t->above[1], &t->below[0], &t->below[1]};
        for (PathTrapezoid** link : links) {
            uint32_t index;
            r->U32(&index);
            if (index == PATH_INDEX_NONE)
                *link = nullptr;
            else if (!ResolveTrapezoid(*map, index, link))
                return false;
        }
        r->U16(&t->portalLeft), r->U16(&t->portalRight);
        if ((t->portalLeft != PATH_PORTAL_NONE && t->portalLeft >= map->portalCount) ||
            (t->portalRight != PATH_PORTAL_NONE && t->portalRight >= map->portalCount))
            return Fail("trapezoid portal index");
        r->F32(&t->yTop), r->F32(&t->yBottom), r->F32(&t->xTopLeft), r->F32(&t->xTopRight);
        r->F32(&t->xBottomLeft), r->F32(&t->xBottomRight);
    }
    return true;
}

bool ReadRoot(Loader* l, PathMap* map) {
    MsReader* r = &l->reader;
    if (!ReadPlaneTag(r, PATH_TAG_ROOT_TYPE, 1))
        return false;
    uint8_t type;
    r->U8(&type);
    // A root of a kind the plane has none of names no node either.
    if (type == PATH_X_NODE && map->xNodeCount)
        map->root = &map->xNodes[0];
    else if (type == PATH_Y_NODE && map->yNodeCount)
        map->root = &map->yNodes[0];
    else if (type == PATH_SINK_NODE && map->sinkNodeCount)
        map->root = &map->sinkNodes[0];
    else
        return Fail("root type");
    return true;
}

bool ReadXNodes(Loader* l, PathMap* map) {
    MsReader* r = &l->reader;
    if (!ReadPlaneTag(r, PATH_TAG_X_NODES, (uint64_t)map->xNodeCount * PATH_X_NODE_BYTES))
        return false;
    for (uint32_t i = 0; i < map->xNodeCount; ++i) {
        PathXNode* n = &map->xNodes[i];
        uint32_t start, end, child0, child1;
        r->U32(&start), r->U32(&end), r->U32(&child0), r->U32(&child1);
        Vec2 a, b;
        if (!ResolveVertex(*l, start, &a) || !ResolveVertex(*l, end, &b) || !ResolveNode(*map, child0, &n->child0) ||
            !ResolveNode(*map, child1, &n->child1))
            return false;
        n->type = PATH_X_NODE;
        n->id = ++l->nodeIds;
        n->x = a.x, n->y = a.y, n->dx = b.x - a.x, n->dy = b.y - a.y;
    }
    return true;
}

bool ReadYNodes(Loader* l, PathMap* map) {
    MsReader* r = &l->reader;
    if (!ReadPlaneTag(r, PATH_TAG_Y_NODES, (uint64_t)map->yNodeCount * PATH_Y_NODE_BYTES))
        return false;
    for (uint32_t i = 0; i < map->yNodeCount; ++i) {
        PathYNode* n = &map->yNodes[i];
        uint32_t vertex, above, below;
        r->U32(&vertex), r->U32(&above), r->U32(&below);
        Vec2 p;
        if (!ResolveVertex(*l, vertex, &p) || !ResolveNode(*map, above, &n->childAbove) ||
            !ResolveNode(*map, below, &n->childBelow))
            return false;
        n->type = PATH_Y_NODE;
        n->id = ++l->nodeIds;
        n->x = p.x, n->y = p.y;
    }
    return true;
}

bool ReadSinkNodes(Loader* l, PathMap* map) {
    MsReader* r = &l->reader;
    if (!ReadPlaneTag(r, PATH_TAG_SINK_NODES, (uint64_t)map->sinkNodeCount * 4))
        return false;
    for (uint32_t i = 0; i < map->sinkNodeCount; ++i) {
        PathSinkNode* n = &map->sinkNodes[i];
        uint32_t index;
        r->U32(&index);
        if (!ResolveTrapezoid(*map, index, &n->trapezoid))
            return false;
        n->type = PATH_SINK_NODE;
        n->id = ++l->nodeIds;
    }
    return true;
}

bool ReadPortalTrapezoids(Loader* l, PathMap* map) {
    MsReader* r = &l->reader;
    if (!ReadPlaneTag(r, PATH_TAG_PORTAL_TRAPEZOIDS, (uint64_t)map->portalTrapezoidCount * 4))
        return false;
    for (uint32_t i = 0; i < map->portalTrapezoidCount; ++i) {
        uint32_t index;
        r->U32(&index);
        if (!ResolveTrapezoid(*map, index, &map->portalTrapezoids[i]))
            return false;
    }
    return true;
}

bool ReadPortals(Loader* l, PathMap* map) {
    MsReader* r = &l->reader;
    if (!ReadPlaneTag(r, PATH_TAG_PORTALS, (uint64_t)map->portalCount * PATH_PORTAL_BYTES))
        return false;
    uint32_t planeCount = l->path->staticData->map.Count();
    for (uint32_t i = 0; i < map->portalCount; ++i) {
        PathPortal* p = &map->portals[i];
        uint16_t count, first, target, id;
        r->U16(&count), r->U16(&first), r->U16(&target), r->U16(&id), r->U8(&p->flags);
        if (target >= planeCount)
            return Fail("portal target plane");
        if (count >= PATH_MAX_PORTAL_TRAPEZOIDS || (uint32_t)first + count > map->portalTrapezoidCount)
            return Fail("portal trapezoid slice");
        p->map = (uint16_t)l->plane;
        p->targetMap = target;
        p->trapezoidCount = count;
        p->trapezoids = map->portalTrapezoids + first;
        p->pair = nullptr;
        // Looked up before this portal is registered, and the first registered under a key
        // stays: a portal within its own plane is written as two records of one id, the
        // second pairing with the first.
        uint32_t key = l->plane << 16 | id;
        auto found = l->pairs.find((uint32_t)target << 16 | id);
        PathPortal* partner = found != l->pairs.end() ? found->second : nullptr;
        l->pairs.emplace(key, p);
        if (partner) {
            PathPortal* other = partner;
            // The partner must name this plane and be free; a portal pairs once.
            if (other->pair || other->targetMap != l->plane)
                return Fail("portal pairing");
            other->pair = p;
            p->pair = other;
        }
    }
    return true;
}

bool ReadPlane(Loader* l) {
    PathMap* map = &l->path->staticData->map[l->plane];
    return ReadCounts(l, map) && ReadPoints(&l->reader, PATH_TAG_SEED_POINTS, map->seedPointCount, map->seedPoints) &&
           ReadPoints(&l->reader, PATH_TAG_VERTICES, l->vertices.Count(), l->vertices.Ptr()) &&
           ReadTrapezoids(l, map) && ReadRoot(l, map) && ReadXNodes(l, map) && ReadYNodes(l, map) &&
           ReadSinkNodes(l, map) && ReadPortalTrapezoids(l, map) && ReadPortals(l, map);
}

bool ReadMaps(PathState* path, MsReader* chunk) {
    uint32_t length;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &chunk->cursor, chunk->end, PATH_TAG_MAPS, &length))
        return Fail("maps record");
    Loader l;
    l.path = path;
    l.reader = {chunk->cursor, chunk->cursor + length};
    chunk->cursor += length;
    uint32_t mapCount;
    if (!l.reader.U32(&mapCount))
        return Fail("map count");
    // Every plane takes ten record headers and its counts at least.
    if ((uint64_t)mapCount * (PLANE_RECORDS * RECORD_HEADER_BYTES + COUNTS_BYTES + 1) > l.reader.Left())
        return Fail("map count");
    path->staticData->map.SetCountZero(mapCount);
    for (l.plane = 0; l.plane < mapCount; ++l.plane)
        if (!ReadPlane(&l))
            return false;
    path->staticData->trapezoidIdCount = l.trapezoidIds;
    return true;
}

bool ReadProps(PathState* path, MsReader* chunk) {
    uint32_t length;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &chunk->cursor, chunk->end, PATH_TAG_PROPS, &length))
        return Fail("props record");
    MsReader r = {chunk->cursor, chunk->cursor + length};
    chunk->cursor += length;
    uint16_t count;
    if (!r.U16(&count) || !r.Has((size_t)count * 2))
        return Fail("prop list size");
    PathStaticData* data = path->staticData;
    if (count > data->map.Count())
        return Fail("prop count");
    if (data->map.Count()) {
        data->map[0].propIndex = -1;
        data->map[0].propLayer = -1;
    }
    uint16_t previous = 0;
    r.U16(&previous);
    for (uint32_t i = 1; i < count; ++i) {
        uint16_t entry;
        r.U16(&entry);
        PathMap& map = data->map[i];
        map.propIndex = entry;
        map.propLayer = (i == 1 || entry != previous) ? 0 : data->map[i - 1].propLayer + 1;
        previous = entry;
        data->propPlanes.Add({(uint32_t)map.propIndex << 16 | (uint32_t)map.propLayer, i});
    }
    return true;
}

bool ReadObstacles(PathState* path, MsReader* chunk) {
    uint32_t length;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &chunk->cursor, chunk->end, PATH_TAG_OBSTACLES, &length))
        return Fail("obstacles record");
    MsReader r = {chunk->cursor, chunk->cursor + length};
    chunk->cursor += length;
    return PathObstacleGridRead(&path->staticData->obstacles, &r) || Fail("obstacle grid");
}

bool ReadChecksum(PathState* path, MsReader* chunk) {
    uint32_t length;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &chunk->cursor, chunk->end, PATH_TAG_CHECKSUM, &length))
        return Fail("checksum record");
    MsReader r = {chunk->cursor, chunk->cursor + length};
    chunk->cursor += length;
    uint8_t mismatch;
    if (!r.Skip(4) || !r.U8(&mismatch))
        return Fail("checksum record size");
    if (mismatch)
        path->staticData->crcMismatch = true;
    return true;
}

}  // namespace

bool PathImport(PathState* path, uint32_t bytes, const void* data, MsProgress* progress) {
    MsReader chunk = MsReaderMake(bytes, data);
    uint32_t magic, version, sequence;
    if (!chunk.U32(&magic) || !chunk.U32(&version) || !chunk.U32(&sequence))
        return Fail("header");
    if (magic != PATH_CHUNK_MAGIC || version != PATH_CHUNK_VERSION)
        return Fail("magic or version");
    // A fast-saved chunk was never built for loading.
    if (sequence == PATH_SEQUENCE_FAST_SAVE)
        return Fail("fast-saved sequence");
    if (!MsChunkSkipRecord(MAP_STAGE_BLOAT, &chunk.cursor, chunk.end))
        return Fail("start points record");
    ProgressPush(progress, 0.9f);
    bool maps = ReadMaps(path, &chunk);
    ProgressPop(progress);
    if (!maps)
        return false;
    ProgressPush(progress, 0.1f);
    bool props = ReadProps(path, &chunk);
    ProgressPop(progress);
    if (!props || !ReadObstacles(path, &chunk) || !ReadChecksum(path, &chunk))
        return false;
    uint32_t length;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &chunk.cursor, chunk.end, MS_CHUNK_TAG_END, &length))
        return Fail("end record");
    return true;
}

uint32_t PathChunkChecksum(const void* maps, uint32_t mapBytes, const void* obstacles, uint32_t obstacleBytes) {
    return CrcCompute(0, maps, mapBytes) ^ CrcCompute(0, obstacles, obstacleBytes);
}
