#include "Engine/Map/MapApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/CubeMap/CubeMap.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Environment/EnvBlend.h"
#include "Engine/Map/Environment/EnvFireworks.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Map/Occluders/Occluders.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Shore/Shore.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Map/Terrain/TerrainChunkMaterial.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelTex.h"
#include "Engine/Services/PostProc/PostProc.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"

#include <string.h>

// The default map: 2 x 2 terrain chunks of 3072 units about the origin.
constexpr float DEFAULT_MAP_SIZE = 6144;
constexpr uint32_t STOP_FADE_MS = 500;
// The sound listener stays this far short of the target, on the line of sight.
constexpr float LISTENER_BEHIND_TARGET = 360;
constexpr float HIGH_QUALITY_HAZE_SCALE = 1.55f;
constexpr int DEFAULT_REFLECTIONS = 2;

static int s_visDebugPref;
static int s_highQuality;
static int s_reflections = DEFAULT_REFLECTIONS;
// Reused by every pass, so a steady frame allocates nothing.
static TArray<Vec3> s_occluderCorners(64);

static MapObject* Current() {
    MapObject* map = MapGetCurrent();
    ASSERT_MSG(map, "map");
    return map;
}

bool MapCreate(const char16_t* fileName, uintptr_t option, MsProgressProc callback, void* userData) {
    ASSERT_MSG(fileName, "filename");
    MapVisReset();
    MsProgress progress(callback, userData);
    MapObject* map = MapLoad(fileName, MAP_TYPE_CLIENT, option, nullptr, &progress);
    if (!map) {
        if (!EventIsPlayback())
            LogWrite(LOG_TYPE_ERROR, "Creating default map");
        progress.Set(0);
        map = MapDataCreate(MAP_TYPE_CLIENT, Vec2{DEFAULT_MAP_SIZE, DEFAULT_MAP_SIZE}, &progress);
        ASSERT_MSG(map, "map");
    }
    // The old map lives until the new one is complete.
    if (MapObject* old = MapGetCurrent())
        MapDataDestroy(old);
    PropSetSlot(PROP_SLOT_MAP, map);
    return true;
}

void MapDestroy() {
    MapVisDebugFree();
    SndStopAll(STOP_FADE_MS);
    if (MapObject* map = MapGetCurrent())
        MapDataDestroy(map);
    PropSetSlot(PROP_SLOT_MAP, nullptr);
}

void MapSuspendUpdates() {
    MapObject* map = Current();
    map->suspended = 1;
    TerrainSetBudget(map->terrain, 1);
    PropsSetUpdatesEnabled(map->props, false);
    ZonesSetUpdatesEnabled(map->zones, false);
    MapSoundEnableGroup(map->sound, MAP_SOUND_GROUP_NEAREST, false);
    MapSoundEnableGroup(map->sound, MAP_SOUND_GROUP_BLEND, true);
}

void MapResumeUpdates() {
    MapObject* map = MapGetCurrent();
    if (!map)
        return;
    map->suspended = 0;
    TerrainSetBudget(map->terrain, 0);
    TerrainSetHold(map->terrain, true);
    PropsSetUpdatesEnabled(map->props, true);
    ZonesSetUpdatesEnabled(map->zones, true);
    MapSoundEnableGroup(map->sound, MAP_SOUND_GROUP_NEAREST, true);
    MapSoundEnableGroup(map->sound, MAP_SOUND_GROUP_BLEND, true);
}

static bool SameCamera(const MapObject* map, const Vec3& eye, const Vec3& target, const Vec3& up) {
    // Exact comparison on purpose: any change, a NaN included, places the overlays again.
    const Vec3* a[3] = {&map->eye, &map->target, &map->up};
    const Vec3* b[3] = {&eye, &target, &up};
    for (unsigned i = 0; i < 3; ++i)
        if (!(a[i]->x == b[i]->x && a[i]->y == b[i]->y && a[i]->z == b[i]->z))
            return false;
    return true;
}

void MapUpdate(float elapsed, const Vec3& eye, const Vec3& target, const Vec3& up, Vec3* direction) {
    MapObject* map = Current();
    ++map->frameCount;
    MapSoundUpdate(map->sound, target);

    // An eye on the target has no direction: the last one stays ((0, 1, 0) at first).
    Vec3 d = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    float length = d.x * d.x + d.y * d.y + d.z * d.z;
    if (length > 0) {
        MathFastSqrt(&length);
        map->direction = {d.x / length, d.y / length, d.z / length};
    }
    *direction = map->direction;

    EnvUpdate(map->environment, map->water, elapsed, target, *direction);
    ShrUpdate(map->shore, elapsed, MapWaterGetHeight(map->water), eye);

    uint32_t changed = 0, waterSeen = 0;
    MapVisUpdate(eye.x, eye.y, eye.z, -EnvGetWaterAltitude(map->environment), &changed, &waterSeen);
    if (waterSeen)
        map->renderFlags |= MAP_RENDER_WATER_IN_VIEW;
    else
        map->renderFlags &= ~MAP_RENDER_WATER_IN_VIEW;
    if (!(map->updateState & MAP_UPDATE_CAMERA_CURRENT))
        MapVisSetAllVisible();
    if (!(map->updateState & MAP_UPDATE_DEVICE_RESET)) {
        GrDeviceReset(nullptr);
        map->updateState |= MAP_UPDATE_DEVICE_RESET;
    }

    EnvLightColors light;
    Vec3 sun;
    EnvGetLightColors(map->environment, 0, &light);
    EnvGetSunDirection(map->environment, &sun);
    TerrainSetLighting(map->terrain, light.secondaryColor, light.secondaryIntensity, light.color, light.intensity, sun);
    ShrSetLight(map->shore, sun, light.secondaryColor, light.secondaryIntensity, light.color, light.intensity);
    // Work runs unless the camera is current and the grid just changed (that frame has
    // the visibility sweep's cost already).
    bool cameraCurrent = (map->updateState & MAP_UPDATE_CAMERA_CURRENT) != 0;
    TerrainUpdate(map->terrain, &eye.x, &target.x, !(cameraCurrent && changed));
    PropsUpdate(map->props, eye, target, EnvGetFarHazeDistance(map->environment));
    ZonesUpdate(map->zones, eye, target);

    // The sound listener.
    Vec3 listener = eye;
    if (!map->suspended) {
        Vec3 toTarget = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
        float distSq = toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z;
        if (distSq > LISTENER_BEHIND_TARGET * LISTENER_BEHIND_TARGET)
            listener = {target.x - direction->x * LISTENER_BEHIND_TARGET,
                        target.y - direction->y * LISTENER_BEHIND_TARGET,
                        target.z - direction->z * LISTENER_BEHIND_TARGET};
    }
    SndVector position = {listener.x, listener.y, listener.z};
    SndVector forward = {direction->x, direction->y, direction->z};
    SndSetListener(&position, &forward);
    SndUpdate();

    if (!SameCamera(map, eye, target, up)) {
        MapOverlayLayOutAll(&map->overlays);
        map->eye = eye;
        map->target = target;
        map->up = up;
    }
    map->updateState |= MAP_UPDATE_CAMERA_CURRENT;
    if (s_visDebugPref == 1)
        MapVisDebugDraw();
}

// The occluders near the stored camera to the device.
static void SetOccluders(MapObject* map) {
    s_occluderCorners.Trim(0);
    unsigned count = 0;
    OccludersGather(map->occluders, map->eye, &s_occluderCorners, &count);
    GrTransformSetOccluders(count, (const float*)s_occluderCorners.Ptr());
}

void MapRenderReflection(float elapsed, unsigned extraCount, const HGrModel* extraModels) {
    MapObject* map = Current();
    if (!(map->renderFlags & MAP_RENDER_WATER_IN_VIEW) || !EnvGetReflectionWanted(map->environment))
        return;
    uint32_t waterFlags = EnvGetWaterFlags(map->environment);
    GrTransformPush(GR_TRANSFORM_VIEW);
    // The camera mirrored in the water plane; the world's up is -z.
    float h2 = 2 * MapWaterGetHeight(map->water);
    const Vec3 worldUp = {0, 0, -1};
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, Vec3{map->eye.x, map->eye.y, h2 - map->eye.z},
                      Vec3{map->target.x, map->target.y, h2 - map->target.z}, worldUp);
    Vec3 point, direction;
    GrTransformUnprojectPoint(&point, 0, 0, 0);
    GrTransformUnprojectDirection(&direction, 0, 0);
    ModelViewSet(point, direction);
    ASSERT_MSG(!map->renderModels.Count(), "!map->renderModels.Count()");

    // What the reflection shows: the preference, or where it allows, the water's flags.
    int r = s_reflections;
    if (r >= 2) {
        if (extraCount > 0 && ((waterFlags & 1) || r == 3))
            map->renderModels.Add(extraModels, extraCount);
        if ((waterFlags & 2) || r == 3) {
            PropsRender(map->props, 1, elapsed, map->frameCount, &map->renderModels, nullptr);
            ZonesRender(map->zones, 1, elapsed, EnvGetWindSpeedFactor(map->environment), map->frameCount,
                        &map->renderModels);
        }
    }
    if ((r >= 1 && (waterFlags & 4)) || r == 3)
        TerrainRender(map->terrain, 1, &map->renderModels);
    SetOccluders(map);
    GrModelSetFrustums(map->renderModels.Count(), map->renderModels.Ptr());

    // The sky, from the mirrored camera without its horizontal position.
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, Vec3{0, 0, h2 - map->eye.z},
                      Vec3{map->target.x - map->eye.x, map->target.y - map->eye.y, h2 - map->target.z}, worldUp);
    unsigned n = map->renderModels.Count();
    EnvRender(map->environment, Vec3{map->eye.x, map->eye.y, h2 - map->eye.z}, &map->renderModels);
    GrModelSetFrustums(map->renderModels.Count() - n, map->renderModels.Ptr() + n);

    MapWaterBeginReflection(map->water, &map->renderModels);
    map->renderModels.Trim(0);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

void MapRender(float elapsed, TArray<HGrModel>* models, TArray<HGrModel>* extraModels, int* clear,
               uint32_t* clearColor) {
    ASSERT_MSG(models, "models");
    ASSERT_MSG(!clear || clearColor, "!clear || clearColor");
    MapObject* map = Current();
    float wind = EnvGetWindSpeedFactor(map->environment);
    PropsRender(map->props, 0, elapsed, map->frameCount, models, extraModels);
    ZonesRender(map->zones, 0, elapsed, wind, map->frameCount, models);
    if (map->renderFlags & MAP_RENDER_OVERLAYS)
        MapOverlaysRender(&map->overlays, map, elapsed, models);
    TerrainRender(map->terrain, 0, models);
    if (map->renderFlags & MAP_RENDER_WATER_IN_VIEW)
        ShrRender(map->shore, models);
    OccludersRenderDebug(map->occluders, models);

    SetOccluders(map);
    GrModelSetFrustums(models->Count(), models->Ptr());
    if (extraModels && extraModels->Count())
        GrModelSetFrustums(extraModels->Count(), extraModels->Ptr());

    // Sky and water: the camera without its horizontal position.
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, Vec3{0, 0, map->eye.z},
                      Vec3{map->target.x - map->eye.x, map->target.y - map->eye.y, map->target.z}, map->up);
    unsigned n = models->Count();
    EnvRender(map->environment, map->eye, models);
    if (map->renderFlags & MAP_RENDER_WATER_IN_VIEW)
        MapWaterRender(map->water, models);
    GrModelSetFrustums(models->Count() - n, models->Ptr() + n);
    // The sky and the water are lit by the second sun alone.
    EnvGetLightZone(map->environment, 2);
    GrModelSetDefaultLightZone(models->Count() - n, models->Ptr() + n);
    EnvGetLightZone(map->environment, 0);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);

    if (clear) {
        if (map->renderFlags & MAP_RENDER_WATER_IN_VIEW) {
            *clear = 1;
            *clearColor = (EnvGetClearColor(map->environment) & 0x00FFFFFF) | 0xFF000000;
        } else {
            *clear = 0;
        }
    }
}

void MapDrawFrame(const Vec3& eye, const Vec3& target, const Vec3& up, HGrTexture renderTarget) {
    MapObject* map = Current();
    Vec3 savedEye = map->eye, savedTarget = map->target, savedUp = map->up;
    map->updateState &= ~MAP_UPDATE_CAMERA_CURRENT;
    ASSERT_MSG(!map->renderModels.Count(), "!map->renderModels.Count()");
    Vec3 direction;
    MapUpdate(0, eye, target, up, &direction);
    ModelSuppressImpostors(true);
    ModelForceFullTextures(true);
    MapRenderReflection(0, 0, nullptr);
    ModelViewSet(eye, direction);
    // No ground overlays in previews.
    uint32_t overlays = map->renderFlags & MAP_RENDER_OVERLAYS;
    map->renderFlags &= ~MAP_RENDER_OVERLAYS;
    int clear = 0;
    uint32_t clearColor = 0;
    MapRender(0, &map->renderModels, nullptr, &clear, &clearColor);
    map->renderFlags |= overlays;
    ModelSuppressImpostors(false);
    ModelForceFullTextures(false);

    if (renderTarget) {
        GrDeviceSetRenderTarget(nullptr, renderTarget, true, nullptr);
        GrDeviceClear(nullptr, GR_CLEAR_COLOR_AND_DEPTH, clearColor);
        GrDeviceRenderModels(nullptr, map->renderModels.Count(), map->renderModels.Ptr(), 0);
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, nullptr, true, nullptr);
    } else {
        PostProcManagerRender(&map->renderModels, nullptr, clear != 0, clearColor);
    }

    map->eye = savedEye;
    map->target = savedTarget;
    map->up = savedUp;
    map->updateState &= ~MAP_UPDATE_CAMERA_CURRENT;
    map->renderModels.Trim(0);
    MapUpdate(0, savedEye, savedTarget, savedUp, &direction);
}

static void ApplyHighQuality(int on) {
    EnvSetHazeScale(on ? HIGH_QUALITY_HAZE_SCALE : 1.0f);
    ZonesSetDetailLevel(on ? 2 : 1);
    PropsSetDetailLevel(on ? 2 : 1);
    TerrainSetDetailLevel(on ? 2 : 1);
    // Nesting counters: balanced because they change only with the preference.
    ModelForceFullDetail(on != 0);
    ModelSuppressImpostors(on != 0);
}

void MapSetPref(unsigned pref, int value) {
    switch (pref) {
    case MAP_PREF_VIS_DEBUG:
        s_visDebugPref = value;
        break;
    case MAP_PREF_REFLECTIONS:
        ASSERT_MSG((unsigned)value < MAP_PREF_REFLECTIONS_TERM, "s_prefs.reflections < MAP_PREF_REFLECTIONS_TERM");
        s_reflections = value;
        TerrainSetPref(pref, (uint32_t)value);
        break;
    case MAP_PREF_TEX_QUALITY:
        ASSERT_MSG((unsigned)value < MAP_PREF_TEX_QUALITY_TERM, "s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM");
        TerrainSetPref(pref, (uint32_t)value);
        break;
    case MAP_PREF_HIGH_QUALITY: {
        int v = value != 0;
        if (v == s_highQuality)
            break;
        s_highQuality = v;
        ApplyHighQuality(v);
        break;
    }
    default:
        break;
    }
}

int MapGetPref(unsigned pref) {
    switch (pref) {
    case MAP_PREF_VIS_DEBUG:
        return s_visDebugPref;
    case MAP_PREF_REFLECTIONS:
        return s_reflections;
    case MAP_PREF_TEX_QUALITY:
        return TerrainGetPref(pref);
    default:
        ASSERT_SWITCH(pref);
    }
}

void MapResampleTileMap(const Coord2u& srcDims, const uint8_t* src, const Coord2u& dstDims, uint16_t* dst) {
    ASSERT(dstDims.x >= srcDims.x && dstDims.y >= srcDims.y);
    ASSERT(MathIsPow2(dstDims.x) && MathIsPow2(dstDims.y));
    constexpr uint16_t FULL = 0x7800;
    if (srcDims.x == dstDims.x && srcDims.y == dstDims.y) {
        for (uint32_t i = 0; i < srcDims.x * srcDims.y; ++i)
            dst[i] = src[i] ? FULL : 0;
        return;
    }
    // Fixed point, 8 fraction bits: a destination texel covers srcDims / dstDims of a source
    // cell, so it overlaps at most two cells on each axis.
    for (uint32_t y = 0; y < dstDims.y; ++y) {
        uint32_t y0 = y * srcDims.y * 256 / dstDims.y, y1 = (y + 1) * srcDims.y * 256 / dstDims.y;
        for (uint32_t x = 0; x < dstDims.x; ++x) {
            uint32_t x0 = x * srcDims.x * 256 / dstDims.x, x1 = (x + 1) * srcDims.x * 256 / dstDims.x;
            uint32_t sum = 0, total = 0;
            for (uint32_t cy = y0 >> 8; cy <= (y1 - 1) >> 8 && cy < srcDims.y; ++cy) {
                uint32_t wy = (y1 < (cy + 1) * 256 ? y1 : (cy + 1) * 256) - (y0 > cy * 256 ? y0 : cy * 256);
                for (uint32_t cx = x0 >> 8; cx <= (x1 - 1) >> 8 && cx < srcDims.x; ++cx) {
                    uint32_t wx = (x1 < (cx + 1) * 256 ? x1 : (cx + 1) * 256) - (x0 > cx * 256 ? x0 : cx * 256);
                    uint32_t w = wx * wy;
                    total += w;
                    if (src[cy * srcDims.x + cx])
                        sum += w * 256;
                }
            }
            uint32_t level = total ? ((sum + total / 2) / total * 15 + 128) >> 8 : 0;
            dst[y * dstDims.x + x] = (uint16_t)(level << 11);
        }
    }
}

HGrTextureCube MapGetNearestCubeMap(const Vec3& point) {
    return CubeMapGetNearest(Current()->cubeMap, point);
}

HGrTextureCube MapGetCubeMap(unsigned kind) {
    MapObject* map = MapGetCurrent();
    return map ? CubeMapGet(map->cubeMap, kind) : nullptr;
}

float MapGetWaterHeight() {
    return MapWaterGetHeight(Current()->water);
}

uint32_t MapStartFireworks(const char16_t* texture0, const char16_t* texture1, const char16_t* texture2,
                           const char16_t* texture3, const char16_t* skyTexture, const char16_t* soundName,
                           uint32_t palette) {
    return EnvFireworksStart(Current()->environment, texture0, texture1, texture2, texture3, skyTexture, soundName,
                             palette);
}

void MapStopFireworks() {
    EnvFireworksStop(Current()->environment);
}

void MapShowOcclusionPlanes() {
    OccludersShowPlanes();
}

void MapSetMissionId(int id) {
    Current()->missionId = id;
}

int MapGetMissionId() {
    return Current()->missionId;
}

void MapToggleVisData() {
    MapVisToggleVisData();
}
