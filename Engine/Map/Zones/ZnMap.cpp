#include "Engine/Map/Zones/ZnMap.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Zones/ZnMapCluster.h"

static bool Empty(const RectI& r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

void ZoneMapInit(ZoneMap* map, const TerrainRect& rect, uint32_t renderFlags, unsigned detailLevel, bool forUse) {
    map->rect = rect;
    map->renderFlags = renderFlags;
    map->detailLevel = detailLevel;
    map->materialState = 1;
    map->afsHandle = -1;
    map->animPhase = 0;
    map->propsInvalid = false;
    map->occlusionFadeOff = false;
    map->atlas = 0;
    map->visitStamp = 0;
    map->collectTarget = nullptr;
    map->collectSkipZeroRadius = false;
    map->missingTexSizeLogged = false;
    map->clusterIndexLogged = false;
    for (int32_t& head : map->propFree)
        head = -1;
    for (int k = 0; k < 3; ++k)
        map->camera[k] = map->target[k] = map->viewDir[k] = 0;
    map->viewDistance = 0;
    for (ZoneLevel& l : map->levels) {
        l.active = l.map = {0, 0, 0, 0};
        l.width = l.height = 0;
        l.originX = l.originY = 0;
        l.physX = l.physY = 0;
    }
    if (!forUse)
        return;
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        ZoneLevel& l = map->levels[level];
        float size = (float)(96u << level);
        l.map = {MathRound(rect.x0 / size), MathRound(rect.y0 / size), MathRound(rect.x1 / size),
                 MathRound(rect.y1 / size)};
        unsigned n = ZoneLevelGridSide(level, detailLevel);
        l.width = l.height = n;
        l.cells.SetCountZero(n * n);
    }
    unsigned quarter = map->levels[0].width / 4;
    map->clusters.SetCountZero(quarter * quarter);
    // Outside the map, so that the first update counts as a jump.
    map->camera[0] = rect.x0 - (rect.x1 - rect.x0);
    map->camera[1] = rect.y1 + (rect.y1 - rect.y0);
    map->propsInvalid = true;
}

void ZoneMapDestroy(ZoneMap* map) {
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level) {
        ZoneLevel& l = map->levels[level];
        if (!Empty(l.active))
            ZoneMapReleaseRect(map, level, l.active);
        l.cells.Clear();
        l.active = {0, 0, 0, 0};
    }
    ZoneClustersReleaseAll(map);
    for (auto& props : map->props)
        props.Clear();
    map->clusters.Clear();
    for (int pass = 0; pass < 2; ++pass) {
        map->visibleProps[pass].Clear();
        map->visibleClusters[pass].Clear();
    }
    map->collectChunks.clear();
}

static unsigned PhysicalColumn(const ZoneLevel& l, int x) {
    unsigned column = l.physX + (unsigned)(x - l.originX);
    return column >= l.width ? column - l.width : column;
}

static unsigned PhysicalRow(const ZoneLevel& l, int y) {
    unsigned row = l.physY + (unsigned)(y - l.originY);
    return row >= l.height ? row - l.height : row;
}

uint32_t* ZoneMapCell(ZoneMap* map, unsigned level, int x, int y) {
    ZoneLevel& l = map->levels[level];
    const RectI& a = l.active;
    if (x < a.x0 || x >= a.x1 || y < a.y0 || y >= a.y1)
        return nullptr;
    return &l.cells[PhysicalRow(l, y) * l.width + PhysicalColumn(l, x)];
}

ZoneCluster* ZoneMapCluster(ZoneMap* map, int x, int y) {
    // By the block's place on the map's 4-chunk grid: a window (at most n wide, and clipped
    // only at the map's edges) never holds two blocks of one record.
    const int quarter = (int)map->levels[0].width / 4;
    const int column = ((x >> 2) % quarter + quarter) % quarter;
    const int row = ((y >> 2) % quarter + quarter) % quarter;
    return &map->clusters[(unsigned)(row * quarter + column)];
}

ZoneProp* ZoneMapCellProps(ZoneMap* map, unsigned level, int x, int y, unsigned* count, unsigned* siteMask) {
    const uint32_t* cell = ZoneMapCell(map, level, x, y);
    const uint32_t word = cell ? *cell : 0;
    *count = word >> 29;
    *siteMask = word >> 24 & 0x1F;
    if (!*count)
        return nullptr;
    return &map->props[*count - 1][word & ZONE_GROUP_INDEX_MASK];
}

void ZoneMapStoreProps(ZoneMap* map, unsigned level, int x, int y, unsigned count, const ZoneProp* props,
                       unsigned siteMask) {
    ASSERT_MSG(count, "propCount");
    ASSERT_MSG(count <= SLOTS_PER_CHUNK, "propCount <= SLOTS_PER_CHUNK");
    uint32_t* cell = ZoneMapCell(map, level, x, y);
    ASSERT(cell && !*cell);
    TArray<ZoneProp>& storage = map->props[count - 1];
    int32_t& head = map->propFree[count - 1];
    unsigned group;
    if (head >= 0) {
        group = (unsigned)head;
        head = storage[group].lastFrame;
    } else {
        group = storage.Count();
        storage.SetCount(group + count);
    }
    ASSERT(group <= ZONE_GROUP_INDEX_MASK);
    for (unsigned k = 0; k < count; ++k)
        storage[group + k] = props[k];
    *cell = (uint32_t)count << 29 | (uint32_t)siteMask << 24 | group;
}

void ZoneMapReleaseRect(ZoneMap* map, unsigned level, const RectI& rect) {
    for (int y = rect.y0; y < rect.y1; ++y)
        for (int x = rect.x0; x < rect.x1; ++x) {
            uint32_t* cell = ZoneMapCell(map, level, x, y);
            if (!cell || !*cell)
                continue;
            unsigned count = *cell >> 29;
            unsigned group = *cell & ZONE_GROUP_INDEX_MASK;
            ZoneProp* props = &map->props[count - 1][group];
            for (unsigned k = 0; k < count; ++k)
                if (props[k].mipLevel && props[k].model) {
                    HandleClose(props[k].model);
                    props[k].model = nullptr;
                }
            props[0].lastFrame = map->propFree[count - 1];
            map->propFree[count - 1] = (int32_t)group;
            *cell = 0;
        }
    if (level == 0)
        for (int y = rect.y0 & ~3; y < rect.y1; y += 4)
            for (int x = rect.x0 & ~3; x < rect.x1; x += 4)
                ZoneClusterRelease(ZoneMapCluster(map, x, y));
}

// The grids' movement with the camera, the visible lists and the drawing.

#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Map/Zones/ZnZonePop.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelQuery.h"

#include <math.h>

namespace {

constexpr float TILE = 96.0f;
constexpr int JUMP_TILES = 32;
constexpr int VIS_CAMERA_CHUNK = 12;
constexpr unsigned ANIMATE_REFLECTION = 2;
// Keeps identical props from animating in step.
constexpr float SPEED_FACTORS[4] = {1.0f, 1.01f, 0.99f, 1.005f};
constexpr float FADE_WAIT = 1.5f, FADE_RETURN_WAIT = 0.5f, FADE_LOWEST = 0.2f;
constexpr float FADE_OUT_RATE = 2, FADE_IN_RATE = 4;
constexpr float FADE_SMALL_BOUND = 36;
constexpr double PHASE_PERIOD = 6.2831854820251465;

RectI Intersect(const RectI& a, const RectI& b) {
    RectI r = {a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
               a.y1 < b.y1 ? a.y1 : b.y1};
    return Empty(r) ? RectI{0, 0, 0, 0} : r;
}

bool Same(const RectI& a, const RectI& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// The clusters of the blocks of the map's 4-chunk grid that the rectangle touches, from what
// of each block lies in the level-0 window.
void BuildClusters(ZoneComponent* zones, const RectI& rect) {
    const RectI& active = zones->zoneMap.levels[0].active;
    for (int y = rect.y0 & ~3; y < rect.y1; y += 4)
        for (int x = rect.x0 & ~3; x < rect.x1; x += 4) {
            ZoneCluster* cluster = ZoneMapCluster(&zones->zoneMap, x, y);
            ZoneClusterRelease(cluster);
            if (x + 4 > active.x0 && x < active.x1 && y + 4 > active.y0 && y < active.y1)
                ZoneClusterBuild(zones, RectI{x, y, x + 4, y + 4}, cluster);
        }
}

void PopulateRect(ZoneComponent* zones, unsigned level, const RectI& rect) {
    for (int y = rect.y0; y < rect.y1; ++y)
        for (int x = rect.x0; x < rect.x1; ++x)
            ZonePopulateChunk(zones, level, x, y);
    if (level == 0)
        BuildClusters(zones, rect);
}

// The parts of from outside inside, as at most two column strips over from's rows and two
// row strips over inside's columns.
template <class F>
void ForStrips(const RectI& from, const RectI& inside, F&& each) {
    if (from.x0 < inside.x0)
        each(RectI{from.x0, from.y0, inside.x0, from.y1});
    if (inside.x1 < from.x1)
        each(RectI{inside.x1, from.y0, from.x1, from.y1});
    if (from.y0 < inside.y0)
        each(RectI{inside.x0, from.y0, inside.x1, inside.y0});
    if (inside.y1 < from.y1)
        each(RectI{inside.x0, inside.y1, inside.x1, from.y1});
}

void SetWindow(ZoneLevel& l, const RectI& rect) {
    l.active = rect;
    l.originX = rect.x0;
    l.originY = rect.y0;
    l.physX = l.physY = 0;
}

void Scroll(ZoneComponent* zones, unsigned level, int cx, int cy) {
    ZoneMap* map = &zones->zoneMap;
    ZoneLevel& l = map->levels[level];
    const int k = (int)ZoneLevelCells(level, map->detailLevel);
    const RectI next = Intersect(RectI{cx - k, cy - k, cx + k, cy + k}, l.map);
    const RectI old = l.active;
    if (Same(next, old))
        return;
    const RectI kept = Empty(old) ? RectI{0, 0, 0, 0} : Intersect(old, next);
    if (!Empty(kept)) {
        ForStrips(old, kept, [&](const RectI& strip) { ZoneMapReleaseRect(map, level, strip); });
        RectI released[4];
        unsigned releasedCount = 0;
        ForStrips(old, kept, [&](const RectI& strip) { released[releasedCount++] = strip; });
        const int n = (int)l.width;
        l.originX += next.x0 - old.x0;
        l.originY += next.y0 - old.y0;
        l.physX = (uint32_t)((((int)l.physX + next.x0 - old.x0) % n + n) % n);
        l.physY = (uint32_t)((((int)l.physY + next.y0 - old.y0) % n + n) % n);
        l.active = next;
        ForStrips(next, kept, [&](const RectI& strip) { PopulateRect(zones, level, strip); });
        // Blocks cut by a strip that left keep their chunks still inside.
        if (level == 0)
            for (unsigned k = 0; k < releasedCount; ++k)
                BuildClusters(zones, released[k]);
    } else {
        if (!Empty(old))
            ZoneMapReleaseRect(map, level, old);
        SetWindow(l, next);
        if (!Empty(next))
            PopulateRect(zones, level, next);
    }
}

int Tile(float coordinate) {
    return (int)floorf(coordinate / TILE);
}

bool Bit(const uint32_t* rows, const uint32_t* end, unsigned rowWords, int bits, int column, int row) {
    if (column < 0 || row < 0 || column >= bits || row >= bits)
        return false;
    const uint32_t* word = rows + (unsigned)row * rowWords + ((unsigned)column >> 5);
    return word < end && (*word >> (column & 31) & 1);
}

struct VisGrids {
    const uint32_t* rows[2];
    const uint32_t* end[2];
    unsigned words;
    int bits;
};

VisGrids Grids(unsigned visLevel) {
    VisGrids g;
    for (unsigned type = 0; type < 2; ++type)
        g.rows[type] = MapVisGetLevel(type, visLevel, &g.end[type]);
    g.words = MapVisGetLevelWords(visLevel);
    g.bits = 400 >> visLevel;
    return g;
}

void CollectProps(ZoneMap* map, unsigned level, int column, int row) {
    const VisGrids g = Grids(level - 1);
    const ZoneLevel& l = map->levels[level];
    const int s = 5 - (int)level, low = (1 << s) - 1;
    for (int y = l.active.y1 - 1; y >= l.active.y0; --y) {
        const int Y = l.map.y1 - 1 - y;
        const int bitRow = (Y & low) + (((Y >> s) - row + VIS_CAMERA_CHUNK) << s);
        for (int x = l.active.x0; x < l.active.x1; ++x) {
            const int X = x - l.map.x0;
            const int bitColumn = (X & low) + (((X >> s) - column + VIS_CAMERA_CHUNK) << s);
            const bool seen = Bit(g.rows[0], g.end[0], g.words, g.bits, bitColumn, bitRow);
            const bool reflected = Bit(g.rows[1], g.end[1], g.words, g.bits, bitColumn, bitRow);
            if (!seen && !reflected)
                continue;
            unsigned count, mask;
            ZoneProp* props = ZoneMapCellProps(map, level, x, y, &count, &mask);
            for (unsigned k = 0; k < count; ++k) {
                if (seen)
                    map->visibleProps[0].Add(&props[k]);
                if (reflected)
                    map->visibleProps[1].Add(&props[k]);
            }
        }
    }
}

void CollectClusters(ZoneMap* map, int column, int row) {
    const VisGrids g = Grids(1);
    const ZoneLevel& l = map->levels[0];
    const int s = 3, low = 7;
    for (int y = l.active.y0; y < l.active.y1; y += 4) {
        const int Y = (l.map.y1 - y) / 4 - 1;
        const int bitRow = (Y & low) + (((Y >> s) - row + VIS_CAMERA_CHUNK) << s);
        for (int x = l.active.x0; x < l.active.x1; x += 4) {
            const int X = (x - l.map.x0) / 4;
            const int bitColumn = (X & low) + (((X >> s) - column + VIS_CAMERA_CHUNK) << s);
            ZoneCluster* cluster = ZoneMapCluster(map, x, y);
            if (!cluster->model)
                continue;
            if (Bit(g.rows[0], g.end[0], g.words, g.bits, bitColumn, bitRow))
                map->visibleClusters[0].Add(cluster);
            if (Bit(g.rows[1], g.end[1], g.words, g.bits, bitColumn, bitRow))
                map->visibleClusters[1].Add(cluster);
        }
    }
}

void RebuildVisible(ZoneMap* map) {
    const float dx = map->target[0] - map->camera[0], dy = map->target[1] - map->camera[1],
                dz = map->target[2] - map->camera[2];
    map->viewDistance = sqrtf(dx * dx + dy * dy + dz * dz);
    float inverse = map->viewDistance;
    if (inverse > 0)
        MathFastRecip(&inverse);
    map->viewDir[0] = dx * inverse;
    map->viewDir[1] = dy * inverse;
    map->viewDir[2] = dz * inverse;
    const TerrainRect& r = map->rect;
    const float cx = !(map->camera[0] >= r.x0) ? r.x0 : map->camera[0] > r.x1 ? r.x1 : map->camera[0];
    const float cy = !(map->camera[1] >= r.y0) ? r.y0 : map->camera[1] > r.y1 ? r.y1 : map->camera[1];
    const int column = (int)floorf((cx - r.x0) / TILE) >> 5;
    const int row = (int)floorf((r.y1 - cy) / TILE) >> 5;
    map->visibleProps[0].Trim(0);
    map->visibleProps[1].Trim(0);
    if (map->levels[0].width)
        for (unsigned level = 1; level < ZONE_LEVEL_COUNT; ++level)
            CollectProps(map, level, column, row);
    map->visibleClusters[0].Trim(0);
    map->visibleClusters[1].Trim(0);
    if (map->levels[0].width)
        CollectClusters(map, column, row);
    map->propsInvalid = false;
}

float DistanceSq(const ZoneMap* map, float x, float y) {
    const float dx = x - map->camera[0], dy = y - map->camera[1];
    return dx * dx + dy * dy;
}

void Fade(ZoneMap* map, ZoneProp* prop, float dt, unsigned queued) {
    const float radius = (float)ZoneLevelRadius(prop->mipLevel, map->detailLevel);
    const float fade = prop->layer->fadeDistance;
    const float before = prop->opacity;
    float d2 = DistanceSq(map, prop->x, prop->y);
    if (d2 > fade * fade) {
        MathFastSqrt(&d2);
        const float a = (radius - d2) / (radius - fade);
        prop->opacity = a < 0 ? 0 : a > 1 ? 1 : a;
    } else if (prop->mipLevel == 1) {
        prop->opacity = 1;
    } else {
        bool hit = false;
        const ZoneModelInfo* info = prop->layer->modelInfos[prop->modelIndex];
        if (queued && !map->occlusionFadeOff && info && !info->noOcclusionFade && info->height > FADE_SMALL_BOUND) {
            float t0, t1;
            const Circle circle = {prop->x, prop->y, info->height};
            const Vec2 eye = {map->camera[0], map->camera[1]};
            const Vec2 toTarget = {map->target[0] - map->camera[0], map->target[1] - map->camera[1]};
            if (MathCircleIntersectSegment2(circle, eye, toTarget, &t0, &t1)) {
                const Vec3 origin = {map->camera[0], map->camera[1], map->camera[2]};
                const Vec3 direction = {map->viewDir[0], map->viewDir[1], map->viewDir[2]};
                const unsigned first = map->queued.Count() - queued;
                for (unsigned k = first; k < map->queued.Count(); ++k) {
                    float distance = map->viewDistance;
                    if (GrModelIntersectRay(map->queued[k], origin, direction, 0, &distance, 0))
                        hit = true;
                }
            }
        }
        ZoneOcclusionStep(&prop->opacity, &prop->occlusionTimer, hit, dt);
    }
    ASSERT_MSG(prop->opacity <= 1.0f, "prop->opacity <= 1.0f");
    ASSERT_MSG(prop->opacity >= 0.0f, "prop->opacity >= 0.0f");
    if (prop->opacity != before && prop->model)
        ModelSetAlpha(prop->model, (uint32_t)MathRound(prop->opacity * 255));
}

}  // namespace

void ZoneOcclusionStep(float* opacity, float* timer, bool hit, float dt) {
    if (!hit) {
        if (*timer >= FADE_RETURN_WAIT && *opacity < 1) {
            *opacity += FADE_IN_RATE * dt;
            if (*opacity >= 1) {
                *opacity = 1;
                *timer = FADE_WAIT;
            }
        }
        if (*timer < FADE_RETURN_WAIT)
            *timer = *timer + dt < FADE_RETURN_WAIT ? *timer + dt : FADE_RETURN_WAIT;
    } else {
        if (*timer == 0 && *opacity > FADE_LOWEST) {
            *opacity -= FADE_OUT_RATE * dt;
            if (*opacity < FADE_LOWEST)
                *opacity = FADE_LOWEST;
        }
        if (*timer != 0)
            *timer = *timer - dt > 0 ? *timer - dt : 0;
    }
}

void ZonesUpdate(ZoneComponent* zones, const Vec3& eye, const Vec3& target) {
    ASSERT(zones);
    ZoneMap* map = &zones->zoneMap;
    if (!map->levels[0].width)
        return;
    const bool moved = eye.x != map->camera[0] || eye.y != map->camera[1];
    if (target.x != map->target[0] || target.y != map->target[1] || target.z != map->target[2] || moved) {
        map->target[0] = target.x, map->target[1] = target.y, map->target[2] = target.z;
        map->propsInvalid = true;
    }
    if (moved) {
        const int oldX = Tile(map->camera[0]), oldY = Tile(map->camera[1]);
        map->camera[0] = eye.x, map->camera[1] = eye.y, map->camera[2] = eye.z;
        const int newX = Tile(eye.x), newY = Tile(eye.y);
        if (oldX != newX || oldY != newY) {
            const bool step = abs(newX - oldX) <= JUMP_TILES && abs(newY - oldY) <= JUMP_TILES;
            // Coarser levels first: finer placements test the coarser props.
            for (unsigned level = ZONE_LEVEL_COUNT - 1; level >= 1; --level)
                if (!step || (oldX >> level) != (newX >> level) || (oldY >> level) != (newY >> level))
                    Scroll(zones, level, newX >> level, newY >> level);
            if (!step || (oldX >> 2) != (newX >> 2) || (oldY >> 2) != (newY >> 2))
                Scroll(zones, 0, newX & ~3, newY & ~3);
        }
    } else {
        map->camera[2] = eye.z;
    }
    if (map->propsInvalid)
        RebuildVisible(map);
}

void ZonesRender(ZoneComponent* zones, unsigned pass, float dt, float rate, uint32_t frame,
                 TArray<HandleRec*>* models) {
    ASSERT(zones);
    ASSERT_MSG(models, "models");
    ZoneMap* map = &zones->zoneMap;
    ASSERT_MSG(!map->propsInvalid, "!m_propsInvalid");
    ASSERT(pass < 2);
    uint32_t counter = frame;
    map->queued.Trim(0);
    TArray<ZoneProp*>& list = map->visibleProps[pass];
    for (unsigned i = 0; i < list.Count(); ++i) {
        ZoneProp* prop = list[i];
        if (pass == 0) {
            ASSERT_MSG(prop->mipLevel > 0, "prop->mipLevel > 0");
            const float radius = (float)ZoneLevelRadius(prop->mipLevel, map->detailLevel);
            if (DistanceSq(map, prop->x, prop->y) >= radius * radius)
                continue;
        }
        float elapsed = 0;
        if ((uint32_t)prop->lastFrame != frame)
            elapsed = dt * SPEED_FACTORS[++counter & 3];
        unsigned queued = 0;
        if (prop->model) {
            if (pass == 0) {
                const unsigned before = map->queued.Count();
                ModelAnimate(prop->model, elapsed, &map->queued, 0);
                queued = map->queued.Count() - before;
                models->Add(map->queued.Ptr() + before, queued);
            } else {
                ModelAnimate(prop->model, elapsed, models, ANIMATE_REFLECTION);
            }
        }
        if (pass == 0)
            Fade(map, prop, dt, queued);
        prop->lastFrame = (int32_t)frame;
    }
    TArray<ZoneCluster*>& clusters = map->visibleClusters[pass];
    for (unsigned i = 0; i < clusters.Count(); ++i) {
        ZoneCluster* cluster = clusters[i];
        ZoneClusterFade(map, cluster);
        if (cluster->flags & CLUSTER_FLAG_MULTITEXTURED)
            ZoneClusterLightTransform(cluster);
        if (cluster->alpha)
            models->Add(cluster->model);
    }
    map->animPhase = (float)fmod((double)(dt * rate + map->animPhase), PHASE_PERIOD);
    ZoneClustersSetPhase(map);
}

void ZonesCollectPlacements(ZoneComponent* zones, unsigned minLevel, uint32_t skipZeroRadius,
                            TArray<ZonePlacement>* placements) {
    ASSERT(zones);
    ASSERT_MSG(minLevel < ZONE_LEVEL_COUNT, "minMipLevel < ZONE_LEVEL_COUNT");
    ASSERT_MSG(placements, "placementArray");
    ZoneMap* map = &zones->zoneMap;
    if (!map->levels[0].width)
        return;
    map->collectTarget = placements;
    map->collectSkipZeroRadius = skipZeroRadius != 0;
    RectI kept[ZONE_LEVEL_COUNT];
    for (unsigned level = ZONE_LEVEL_COUNT; level-- > minLevel;) {
        kept[level] = map->levels[level].active;
        if (!Empty(kept[level]))
            ZoneMapReleaseRect(map, level, kept[level]);
        SetWindow(map->levels[level], RectI{0, 0, 0, 0});
    }
    const ZoneLevel& base = map->levels[minLevel];
    const int n = (int)base.width;
    for (int y = base.map.y0; y < base.map.y1; y += n)
        for (int x = base.map.x0; x < base.map.x1; x += n) {
            RectI blocks[ZONE_LEVEL_COUNT];
            blocks[minLevel] = Intersect(RectI{x, y, x + n, y + n}, base.map);
            for (unsigned level = minLevel + 1; level < ZONE_LEVEL_COUNT; ++level) {
                const RectI& finer = blocks[level - 1];
                blocks[level] = Empty(finer) ? RectI{0, 0, 0, 0}
                                             : Intersect(RectI{(finer.x0 >> 1) - 1, (finer.y0 >> 1) - 1,
                                                               (finer.x1 + 1) >> 1, (finer.y1 + 1) >> 1},
                                                         map->levels[level].map);
                ASSERT(blocks[level].x1 - blocks[level].x0 <= (int)map->levels[level].width &&
                       blocks[level].y1 - blocks[level].y0 <= (int)map->levels[level].height);
            }
            for (unsigned level = ZONE_LEVEL_COUNT; level-- > minLevel;) {
                SetWindow(map->levels[level], blocks[level]);
                PopulateRect(zones, level, blocks[level]);
            }
            for (unsigned level = ZONE_LEVEL_COUNT; level-- > minLevel;) {
                ZoneMapReleaseRect(map, level, blocks[level]);
                SetWindow(map->levels[level], RectI{0, 0, 0, 0});
            }
        }
    map->collectTarget = nullptr;
    map->collectChunks.clear();
    for (unsigned level = ZONE_LEVEL_COUNT; level-- > minLevel;) {
        SetWindow(map->levels[level], kept[level]);
        PopulateRect(zones, level, kept[level]);
    }
    map->propsInvalid = true;
}
