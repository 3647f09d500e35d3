#include "Engine/Map/Zones/ZnZonePop.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"
#include "Engine/Map/Terrain/TerrainAltitude.h"
#include "Engine/Map/Terrain/TerrainQuery.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Map/Zones/ZnZoneBsp.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>

namespace {

// Each the float nearest the four-decimal value: the ground cover the server's path data
// were built from depends on them.
const float s_noise[256] = {
    0.0607f, 0.5044f, 0.0287f, 0.6449f, 0.9366f, 0.6452f, 0.6232f, 0.2550f, 0.4150f, 0.0197f, 0.2829f, 0.0151f, 0.8296f, 0.4967f, 0.9001f, 0.3855f,
    0.8260f, 0.8870f, 0.5059f, 0.0007f, 0.9588f, 0.4669f, 0.3176f, 0.8010f, 0.1507f, 0.7345f, 0.3134f, 0.9681f, 0.4908f, 0.9051f, 0.4209f, 0.2831f,
    0.8239f, 0.2238f, 0.6723f, 0.5786f, 0.1021f, 0.4450f, 0.9774f, 0.4402f, 0.0601f, 0.0001f, 0.8146f, 0.7065f, 0.2339f, 0.0603f, 0.6804f, 0.0047f,
    0.0504f, 0.7173f, 0.3066f, 0.2297f, 0.9792f, 0.3121f, 0.9130f, 0.7358f, 0.7350f, 0.0031f, 0.4273f, 0.8366f, 0.6424f, 0.9750f, 0.7517f, 0.9394f,
    0.4879f, 0.6982f, 0.5572f, 0.3746f, 0.9147f, 0.0665f, 0.0618f, 0.2859f, 0.6194f, 0.7753f, 0.0128f, 0.7540f, 0.8851f, 0.6702f, 0.0463f, 0.1983f,
    0.2238f, 0.2691f, 0.7770f, 0.0006f, 0.2358f, 0.3878f, 0.5813f, 0.1606f, 0.3750f, 0.1143f, 0.8891f, 0.9503f, 0.8275f, 0.7313f, 0.2632f, 0.0203f,
    0.4767f, 0.0162f, 0.1824f, 0.6397f, 0.6144f, 0.7920f, 0.5244f, 0.1978f, 0.2423f, 0.7357f, 0.9890f, 0.3080f, 0.8184f, 0.1633f, 0.6970f, 0.7214f,
    0.1232f, 0.6777f, 0.9814f, 0.0371f, 0.8081f, 0.5370f, 0.9423f, 0.4055f, 0.8440f, 0.8534f, 0.0535f, 0.1396f, 0.3668f, 0.9520f, 0.1516f, 0.5431f,
    0.7414f, 0.1613f, 0.3261f, 0.4239f, 0.9205f, 0.6285f, 0.9007f, 0.6115f, 0.3350f, 0.7022f, 0.8385f, 0.0352f, 0.6659f, 0.4445f, 0.8046f, 0.5055f,
    0.7220f, 0.8373f, 0.2951f, 0.1888f, 0.4123f, 0.0536f, 0.5965f, 0.0102f, 0.1659f, 0.7909f, 0.9141f, 0.7990f, 0.5490f, 0.5227f, 0.2337f, 0.6504f,
    0.0066f, 0.7916f, 0.1294f, 0.9731f, 0.0575f, 0.0015f, 0.3080f, 0.3616f, 0.6376f, 0.6362f, 0.6364f, 0.5782f, 0.9566f, 0.6150f, 0.7316f, 0.5220f,
    0.7208f, 0.3106f, 0.4354f, 0.5064f, 0.9113f, 0.8995f, 0.0416f, 0.9726f, 0.2059f, 0.1462f, 0.1052f, 0.7022f, 0.7686f, 0.7614f, 0.0000f, 0.3824f,
    0.9721f, 0.0099f, 0.3964f, 0.0032f, 0.4603f, 0.7563f, 0.7832f, 0.3205f, 0.6875f, 0.6340f, 0.7505f, 0.4118f, 0.4060f, 0.5276f, 0.5136f, 0.0039f,
    0.9432f, 0.4697f, 0.0839f, 0.5478f, 0.7322f, 0.0602f, 0.1588f, 0.0335f, 0.7617f, 0.7378f, 0.5673f, 0.5659f, 0.6901f, 0.4698f, 0.0307f, 0.0386f,
    0.8381f, 0.8615f, 0.2984f, 0.3056f, 0.7223f, 0.0037f, 0.4518f, 0.3850f, 0.4412f, 0.8482f, 0.4455f, 0.3593f, 0.8469f, 0.3103f, 0.1348f, 0.7006f,
    0.0170f, 0.7615f, 0.9713f, 0.8771f, 0.5563f, 0.0118f, 0.5173f, 0.7998f, 0.2819f, 0.9838f, 0.5867f, 0.9075f, 0.8004f, 0.0873f, 0.6122f, 0.2420f,
};

// Site corners as fractions of the chunk side; each site owns a box of 0.4 x 0.4 from it.
const float s_siteX[SLOTS_PER_CHUNK] = {0.6f, 0.8f, 0.4f, 0.0f, 0.2f};
const float s_siteY[SLOTS_PER_CHUNK] = {0.8f, 0.2f, 0.4f, 0.6f, 0.0f};

constexpr float TILE = 96.0f;
constexpr float STEEP_RATIO = 0.332929f;  // tan^2 30 degrees, against z^2 / (x^2 + y^2)
constexpr float FLAT_RATIO = 2.9929f;     // tan^2 60 degrees
constexpr float LIT_SPACING_MAX = 76.8f;
constexpr uint32_t MODEL_CREATE_LIT = 0x40;
constexpr uint32_t ZONE_RENDER_CATEGORY = 8;

float NoiseAt(int a, int b) {
    return s_noise[(a & 15) + 16 * (b & 15)];
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool IsZero(const Vec3& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

uint64_t ChunkKey(unsigned level, int cx, int cy) {
    return (uint64_t)level << 60 ^ (uint64_t)(uint32_t)cx << 30 ^ (uint64_t)(uint32_t)cy;
}

bool Conflicts(const ZoneProp& prop, float x, float y, float spacing) {
    float dx = x - prop.x, dy = y - prop.y;
    float reach = prop.layer->radius + spacing;
    return dx * dx + dy * dy < reach * reach;
}

// Whether the candidate stands too close to a prop of a coarser level.
bool ConflictsCoarser(ZoneMap* map, unsigned level, int cx, int cy, float px, float py, float spacing) {
    int x = cx, y = cy;
    for (unsigned coarser = level + 1; coarser < ZONE_LEVEL_COUNT; ++coarser) {
        unsigned q = (unsigned)(x & 1) + 2 * (unsigned)(y & 1);
        x /= 2;
        y /= 2;
        unsigned count, mask;
        ZoneProp* props = ZoneMapCellProps(map, coarser, x, y, &count, &mask);
        for (unsigned k = 0; k < count; ++k)
            if (Conflicts(props[k], px, py, spacing))
                return true;
        // Sites 0 and 1 of the neighbours to the south and west reach into this cell.
        const RectI& edges = map->levels[coarser].map;
        if (q == 1 && edges.y0 < y) {
            ZoneProp* below = ZoneMapCellProps(map, coarser, x, y - 1, &count, &mask);
            if (below && (mask & 1) && Conflicts(below[0], px, py, spacing))
                return true;
        } else if (q == 0 && edges.x0 < x) {
            ZoneProp* west = ZoneMapCellProps(map, coarser, x - 1, y, &count, &mask);
            if (west && (mask & 2) && Conflicts(west[(mask & 1) ? 1 : 0], px, py, spacing))
                return true;
        }
    }
    return false;
}

float InitialOpacity(const ZoneMap* map, unsigned level, float x, float y, float fade) {
    float radius = (float)ZoneLevelRadius(level, map->detailLevel);
    float dx = x - map->camera[0], dy = y - map->camera[1];
    float d2 = dx * dx + dy * dy;
    if (d2 >= radius * radius)
        return 0;
    if (d2 <= fade * fade)
        return 1;
    MathFastSqrt(&d2);
    float a = (radius - d2) / (radius - fade);
    return a < 0 ? 0 : a > 1 ? 1 : a;
}

void CreateProp(ZoneComponent* zones, unsigned level, bool already, float px, float py, const Vec3& normal,
                const ZoneLayer* layer, float altitude, unsigned modelIndex, bool lit, RandomPm* pm,
                ZoneProp* prop) {
    ZoneMap* map = &zones->zoneMap;
    ASSERT_MSG(modelIndex < 256, "modelIndex < 256");
    const uint32_t flags = layer->modelFlags[modelIndex];
    Vec3 position = {px, py, altitude};
    if (!(flags & ZONE_MODEL_ZONE_ALTITUDE))
        TerrainQueryAltitude(zones->terrain, Circle{px, py, 0}, &position.z, nullptr);
    *prop = {};
    prop->x = px;
    prop->y = py;
    prop->z = position.z;
    prop->occlusionTimer = 1.5f;
    prop->opacity = 1.0f;
    prop->mipLevel = (uint8_t)level;
    prop->modelIndex = (uint8_t)modelIndex;
    prop->layer = layer;
    prop->lastFrame = -1;

    Vec3 forward, up;
    if (level == 0) {
        float angle = RandomPmNextFloat(pm) * ZONE_TWO_PI;
        ZoneOrient(zones->terrain, angle, normal, flags, px, py, &forward, &up);
        prop->forward[0] = forward.x, prop->forward[1] = forward.y, prop->forward[2] = forward.z;
        prop->up[0] = up.x, prop->up[1] = up.y, prop->up[2] = up.z;
        const ZoneTexSize* size = layer->texSizes[modelIndex];
        prop->clusterModel = size ? size->index : 0;
        return;
    }
    const bool collecting = map->collectTarget != nullptr;
    if (!collecting) {
        prop->model = ModelCreate(layer->modelNames[modelIndex], position, lit ? MODEL_CREATE_LIT : 0, nullptr);
        if (prop->model)
            ModelSetCategory(prop->model, ZONE_RENDER_CATEGORY);
    }
    float angle = RandomPmNextFloat(pm) * ZONE_TWO_PI;
    ZoneOrient(zones->terrain, angle, normal, flags, px, py, &forward, &up);
    prop->forward[0] = forward.x, prop->forward[1] = forward.y, prop->forward[2] = forward.z;
    prop->up[0] = up.x, prop->up[1] = up.y, prop->up[2] = up.z;
    float scale = 1.0f;
    if (layer->scale != 0) {
        float r = (flags & ZONE_MODEL_SCALE_DOWN) ? RandomPmNextFloat(pm) : 2 * RandomPmNextFloat(pm);
        float steps = (1 + layer->scale * (r - 1)) * 250;
        scale = (float)MathRound(steps) * 0.004f;
    }
    prop->opacity = InitialOpacity(map, level, px, py, layer->fadeDistance);
    if (!collecting && prop->model) {
        ModelSetPositionAndUp(prop->model, position, forward, up);
        ModelSetScale(prop->model, scale);
        ModelSetImpostorDistance(prop->model, layer->impostorDistances[modelIndex]);
        ModelSetAlpha(prop->model, (uint32_t)MathRound(prop->opacity * 255));
    }
    const ZoneModelInfo* info = layer->modelInfos[modelIndex];
    if (collecting && !already && !(flags & ZONE_MODEL_NOT_PLACEMENT) &&
        (!map->collectSkipZeroRadius || info->radius != 0)) {
        ZonePlacement placement;
        placement.modelFileName = layer->modelNames[modelIndex];
        placement.position = position;
        placement.forward = forward;
        placement.up = up;
        placement.radius = scale * info->radius;
        placement.scale = scale;
        map->collectTarget->Add(placement);
    }
}

void PopulateSites(ZoneComponent* zones, unsigned level, int cx, int cy, float x0, float y0, float x1) {
    ZoneMap* map = &zones->zoneMap;
    const float w = x1 - x0;
    const float step = (float)(w * 0.4);
    unsigned occupied = 0, count = 0;
    ZoneProp created[SLOTS_PER_CHUNK];
    const bool collecting = map->collectTarget != nullptr;
    const uint64_t key = ChunkKey(level, cx, cy);
    const bool already = collecting && map->collectChunks.count(key);

    for (unsigned e = 0; e < map->popEntries.Count(); ++e) {
        const ZonePopEntry& entry = map->popEntries[e];
        const IZones::Zone* zone = entry.zone;
        const ZoneLayer* layer = entry.layer;
        if (!layer->modelCount)
            continue;
        const float s = layer->spacing;
        const float jitter = step - 2 * s;
        const uint32_t zseed = zone->seed;
        RandomPm pm;
        RandomPmInit(&pm, (((((uint32_t)cx << 4) ^ (uint32_t)cy) << 8 ^ level) << 12) ^ zseed);
        for (unsigned k = 0; k < SLOTS_PER_CHUNK; ++k) {
            if (occupied & (1u << k))
                continue;
            const int nx = (int)((uint32_t)cx ^ zseed), ny = (int)((uint32_t)cy ^ zseed);
            float strength;
            switch (layer->pattern) {
                case 0: strength = RandomPmNextFloat(&pm); break;
                case 1: strength = ZoneNoise(nx, ny, 0.5f) + ZoneNoise(nx, ny, 0.125f); break;
                case 2: strength = 2 * ZoneNoise(nx, ny, 0.5f); break;
                case 3: strength = 2.5f * ZoneNoise(nx, ny, 0.5f); break;
                case 4: strength = 1.0f; break;
                default: ASSERT_MSG(false, "No valid case for switch variable 'pattern'"); return;
            }
            if (strength > 1.0f)
                continue;
            if (RandomPmNextFloat(&pm) > layer->density * strength)
                continue;
            float ox, oy;
            if (layer->pattern == 4) {
                ox = oy = jitter + s;
            } else {
                ox = RandomPmNextFloat(&pm) * jitter + s;
                oy = RandomPmNextFloat(&pm) * jitter + s;
            }
            const float px = x0 + s_siteX[k] * w + ox;
            const float py = y0 + s_siteY[k] * w + oy;
            if (entry.coverage != ZONE_COVER_ALL && !ZoneBspPointInsideMargin(&zones->zoneSet, zone, {px, py}, s))
                continue;
            if (level < ZONE_LEVEL_COUNT - 1 && ConflictsCoarser(map, level, cx, cy, px, py, s))
                continue;
            const float u = RandomPmNextFloat(&pm);
            unsigned model = layer->modelCount - 1;
            for (unsigned i = 0; i < layer->modelCount; ++i)
                if (layer->probabilities[i] >= u) {
                    model = i;
                    break;
                }
            Vec3 normal = {0, 0, 0};
            const unsigned result = ZoneTerrainTest(zones, zones->terrain, px, py, s, zone->altitude,
                                                    layer->modelFlags[model], &normal);
            if (result & ZONE_SITE_REJECTED)
                continue;
            if (level == 0) {
                if (!layer->texSizes[model]) {
                    layer->texSizes[model] = ZoneModelFindTexSize(&zones->modelTable, layer->modelNames[model]);
                    if (!layer->texSizes[model] && !map->missingTexSizeLogged) {
                        LogWrite(LOG_TYPE_ERROR, "Zones: ground-cover model has no texture size");
                        map->missingTexSizeLogged = true;
                    }
                }
            } else if (!layer->modelInfos[model]) {
                ZoneModelInfo* info = ZoneModelGetInfo(&zones->modelTable, layer->modelNames[model]);
                layer->modelInfos[model] = info;
                layer->impostorDistances[model] =
                    info->impostorDistance < layer->fadeDistance ? info->impostorDistance : layer->fadeDistance;
            }
            CreateProp(zones, level, already, px, py, normal, layer, zone->altitude, model,
                       (result & ZONE_SITE_LIT) != 0, &pm, &created[count]);
            ++count;
            occupied |= 1u << k;
        }
    }
    if (collecting && !already)
        map->collectChunks.insert(key);
    if (count)
        ZoneMapStoreProps(map, level, cx, cy, count, created, occupied);
}

}  // namespace

float ZoneNoise(int ix, int iy, float frequency) {
    const float fx = (float)ix * frequency, fy = (float)iy * frequency;
    const float xf = floorf(fx), yf = floorf(fy);
    const int x = (int)xf, y = (int)yf;
    const float tx = fx - xf, ty = fy - yf;
    const float lower = NoiseAt(x, y) + (NoiseAt(x + 1, y) - NoiseAt(x, y)) * tx;
    const float upper = NoiseAt(x, y + 1) + (NoiseAt(x + 1, y + 1) - NoiseAt(x, y + 1)) * tx;
    return lower + (upper - lower) * ty;
}

unsigned ZoneTerrainTest(const ZoneComponent* zones, Terrain* terrain, float x, float y, float s, float altitude,
                         uint32_t flags, Vec3* normal) {
    const TerrainRect& r = zones->rect;
    if (!(r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1))
        return ZONE_SITE_REJECTED;
    const float left = x - s > r.x0 ? x - s : r.x0;
    const float right = x + s + TILE < r.x1 ? x + s + TILE : r.x1;
    const float top = y + s < r.y1 ? y + s : r.y1;
    const float bottom = y - s - TILE > r.y0 ? y - s - TILE : r.y0;
    int tx0 = (int)floorf((left - r.x0) / TILE), tx1 = (int)ceilf((right - r.x0) / TILE);
    int ty0 = (int)floorf((r.y1 - top) / TILE), ty1 = (int)ceilf((r.y1 - bottom) / TILE);
    // The terrain's vertices run to dims inclusive; a map wider than its terrain gets no more.
    const int vx = (int)terrain->dims[0] + 1, vy = (int)terrain->dims[1] + 1;
    tx1 = tx1 < vx ? tx1 : vx;
    ty1 = ty1 < vy ? ty1 : vy;
    if (tx0 >= tx1 || ty0 >= ty1)
        return 0;

    TerrainMapMgr& mgr = terrain->mapMgr;
    for (int ty = ty0; ty < ty1; ++ty)
        for (int tx = tx0; tx < tx1; ++tx) {
            const uint8_t tile = SampleGridAt(mgr.tileIds, (uint32_t)tx, (uint32_t)ty);
            if (tile >= mgr.tileGroundTypes.Count())
                return ZONE_SITE_REJECTED;
            const int32_t ground = mgr.tileGroundTypes[tile];
            if ((ground & 0x02) && !(flags & ZONE_MODEL_ON_BARE_GROUND))
                return ZONE_SITE_REJECTED;
            if ((flags & ZONE_MODEL_ONLY_GROUND_40) && !(ground & 0x40))
                return ZONE_SITE_REJECTED;
        }
    if (!(flags & ZONE_MODEL_NO_HEIGHT_TEST))
        for (int ty = ty0; ty < ty1; ++ty)
            for (int tx = tx0; tx < tx1; ++tx) {
                const float h = TerrainGetHeight(terrain, (uint32_t)tx, (uint32_t)ty);
                if (flags & ZONE_MODEL_BELOW_120) {
                    if (h < altitude + 120)
                        return ZONE_SITE_REJECTED;
                } else if (flags & (ZONE_MODEL_ZONE_ALTITUDE | ZONE_MODEL_AT_OR_BELOW)) {
                    if (h < altitude)
                        return ZONE_SITE_REJECTED;
                } else if (h > altitude - 16) {
                    return ZONE_SITE_REJECTED;
                }
            }
    if (flags & ZONE_MODEL_FLAT) {
        const Vec3 n = TerrainQueryCellNormal(terrain, x, y);
        *normal = n;
        if (n.z * n.z < FLAT_RATIO * (n.x * n.x + n.y * n.y))
            return ZONE_SITE_REJECTED;
    } else if (flags & ZONE_MODEL_STEEP) {
        const Vec3 n = TerrainQueryCellNormal(terrain, x, y);
        *normal = n;
        if (n.z * n.z > STEEP_RATIO * (n.x * n.x + n.y * n.y))
            return ZONE_SITE_REJECTED;
    }
    return s <= LIT_SPACING_MAX && TerrainQueryFullLight(terrain, x, y) ? (uint32_t)ZONE_SITE_LIT : 0u;
}

static bool OrientToNormal(const Vec3& n, float angle, Vec3* forward, Vec3* up) {
    const Vec3 d = {cosf(angle), sinf(angle), 0};
    const Vec3 r = MathNormalize3(Cross(n, d));
    if (IsZero(r))
        return false;
    const Vec3 f = MathNormalize3(Cross(r, n));
    *forward = {f.y, r.y, n.y};
    *up = {f.z, r.z, n.z};
    return true;
}

void ZoneOrient(Terrain* terrain, float angle, Vec3 n, uint32_t flags, float x, float y, Vec3* forward, Vec3* up) {
    if (flags & (ZONE_MODEL_STEEP | ZONE_MODEL_ORIENT_NORMAL | ZONE_MODEL_ORIENT_BLEND)) {
        if (n.z == 0)
            n = TerrainQueryCellNormal(terrain, x, y);
        if (flags & ZONE_MODEL_STEEP) {
            if (n.x != 0 || n.y != 0) {
                *forward = MathNormalize3(Vec3{n.x, n.y, 0});
                *up = {0, 0, -1};
                return;
            }
        } else if (flags & ZONE_MODEL_ORIENT_NORMAL) {
            if (OrientToNormal(n, angle, forward, up))
                return;
        } else {
            const Vec3 blend = MathNormalize3(Vec3{0.35f * n.x, 0.35f * n.y, 0.35f * n.z - 0.65f});
            if (OrientToNormal(blend, angle, forward, up))
                return;
        }
    }
    *forward = {cosf(angle), sinf(angle), 0};
    *up = {0, 0, -1};
}

void ZonePopulateChunk(ZoneComponent* zones, unsigned level, int cx, int cy) {
    ZoneMap* map = &zones->zoneMap;
    ZoneSet* set = &zones->zoneSet;
    ASSERT_MSG(!map->popZones.Count(), "!m_reusableZoneArray.Count()");
    ASSERT_MSG(!map->popEntries.Count(), "!m_reusableLayerArray.Count()");
    if (!set->hasPartition || !zones->terrain)
        return;
    const RectI& edges = map->levels[level].map;
    const unsigned px = (unsigned)(cx - edges.x0) >> (4 - level);
    const unsigned py = (unsigned)(edges.y1 - cy - 1) >> (4 - level);
    Partition* partition = &set->partition;
    if (px >= partition->m_dims.x || py >= partition->m_dims.y)
        return;
    if (++map->visitStamp == 0)
        map->visitStamp = 1;
    PartitionCell& cell = partition->m_cells[py * partition->m_dims.x + px];
    for (IPartition::Tag* tag = cell.m_tags.Head(); tag; tag = cell.m_tags.Next(tag)) {
        IZones::Zone* zone = (IZones::Zone*)tag->m_object;
        if (zone->visit == map->visitStamp)
            continue;
        zone->visit = map->visitStamp;
        map->popZones.Add(zone);
    }
    for (unsigned i = 0; i < map->popZones.Count(); ++i) {
        IZones::Zone* zone = map->popZones[i];
        // A zone without a definition has nothing to place.
        if (!zone->def)
            continue;
        const unsigned coverage = ZoneChunkCoverage(set, zone, level, cx, cy);
        if (!coverage)
            continue;
        for (const ZoneLayer& layer : zone->def->layers)
            if (layer.level == level)
                map->popEntries.Add({zone, &layer, coverage});
    }
    if (map->popEntries.Count()) {
        const float w = (float)(96u << level);
        const float x0 = (float)cx * w, y0 = (float)cy * w;
        PopulateSites(zones, level, cx, cy, x0, y0, x0 + w);
    }
    map->popZones.Trim(0);
    map->popEntries.Trim(0);
}
