#include "Engine/Map/MapHandlers.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/Collision/Collision.h"
#include "Engine/Map/CubeMap/CubeMap.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Locations/Locations.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapLight.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapPathSync.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/MapVisData.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Map/Occluders/Occluders.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/PathEngine/PathEngine.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/Shore/Shore.h"
#include "Engine/Map/Sight/Sight.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Zones/ZnApi.h"

// A component's field is set once by its create or load handler and cleared by its destroy.
#define MAP_SET(field, value)                                    \
    do {                                                         \
        ASSERT_MSG(!map->field, "!map->" #field);                \
        map->field = (value);                                    \
    } while (0)
#define MAP_CREATE(field, value)                                 \
    do {                                                         \
        MAP_SET(field, value);                                   \
        ASSERT_MSG(map->field, #field);                          \
    } while (0)
#define MAP_TAKE(field, destroy)                                 \
    do {                                                         \
        ASSERT_MSG(map->field, "map->" #field);                  \
        destroy(map->field);                                     \
        map->field = nullptr;                                    \
    } while (0)

static void RequireBloat(unsigned stage) {
    if (stage != MAP_STAGE_BLOAT)
        ASSERT_SWITCH(stage);
}

static TerrainRect Rect(const MapParams& params) {
    return {params.left, params.top, params.right, params.bottom};
}

static const char16_t* CONVERT_NAME = u"FILT";

// Header.
static int HeaderLoad(unsigned, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                      const char16_t*, MsProgress*, MapObject*) {
    const uint8_t* p = (const uint8_t*)data;
    if (!p || bytes < 8 || MsGetU32(p) != MAP_HEADER_SIGNATURE)
        return 0;
    uint32_t version = MsGetU32(p + 4);
    if (version != MAP_HEADER_VERSION) {
        LogWrite(LOG_TYPE_ERROR, "Map incorrect header version (found %u, expected %u)", version, MAP_HEADER_VERSION);
        return 0;
    }
    return 1;
}

// Terrain.
static void TerrainCreateProc(const Vec2&, unsigned mapType, unsigned, MsProgress*, MapObject* map) {
    if (mapType != MAP_TYPE_CLIENT)
        AssertFail("Client cannot create server maps", ASSERT_FILE, __LINE__);
    MAP_CREATE(terrain, TerrainCreateEmpty(Rect(map->params), map->params.flags));
    ASSERT(map->zones);
    ZonesSetTerrain(map->zones, map->terrain);
}

static void TerrainDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(terrain, TerrainDestroy);
}

static int TerrainLoadProc(unsigned stage, const char16_t*, unsigned mapType, uintptr_t, uint32_t bytes,
                           const void* data, const char16_t* dependencies, MsProgress* progress, MapObject* map) {
    RequireBloat(stage);
    if (mapType != MAP_TYPE_CLIENT)
        AssertFail("Clients cannot create server maps", ASSERT_FILE, __LINE__);
    MAP_SET(terrain, TerrainCreate(Rect(map->params), map->params.flags, bytes, data, dependencies, progress));
    if (!map->terrain)
        return 0;
    ASSERT(map->zones);
    ZonesSetTerrain(map->zones, map->terrain);
    return 1;
}

static int TerrainConvert(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src,
                          const char16_t* dependencies, MapConvertState* state, MsProgress* progress,
                          TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType != MAP_TYPE_CLIENT && mapType != MAP_TYPE_SERVER_EDIT)
        AssertFail("Clients cannot bloat server maps", ASSERT_FILE, __LINE__);
    MsProgressPush(progress, 0.5f);
    bool bloated = TerrainBloat(Rect(state->params), srcBytes, src, progress, dst);
    MsProgressPop(progress);
    if (!bloated)
        return 0;
    // A file whose terrain comes without zones is a bad file here, not a stop.
    if (!state->zones) {
        LogWrite(LOG_TYPE_ERROR, "Map terrain converted without zones");
        return 0;
    }
    MsProgressPush(progress, 0.5f);
    state->terrain = TerrainCreate(Rect(state->params), state->params.flags, dst->Count(), dst->Ptr(),
                                   dependencies ? dependencies : u"", progress);
    if (state->terrain)
        ZonesSetTerrain(state->zones, state->terrain);
    MsProgressPop(progress);
    // The bloat decides; without a terrain the path's conversion fails later.
    return 1;
}

// Zones.
static void ZonesCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(zones, ZonesCreate(Rect(map->params), map->params.flags));
}

static void ZonesDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(zones, ZonesDestroy);
}

static int ZonesLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                         const char16_t* dependencies, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(zones, ZonesCreateFromData(Rect(map->params), map->params.flags, bytes, data, dependencies));
    return map->zones ? 1 : 0;
}

static int ZonesConvert(unsigned dstStage, unsigned, uint32_t srcBytes, const void* src, const char16_t* dependencies,
                        MapConvertState* state, MsProgress*, TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    if (!ZonesBloat(Rect(state->params), state->params.flags, srcBytes, src, dst))
        return 0;
    state->zones = ZonesCreateFromData(Rect(state->params), state->params.flags, dst->Count(), dst->Ptr(),
                                       dependencies);
    return state->zones ? 1 : 0;
}

// Props.
static void PropsCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(props, PropsCreate(Rect(map->params)));
}

static void PropsDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(props, PropsDestroy);
}

static int PropsLoadProc(unsigned stage, const char16_t*, unsigned mapType, uintptr_t, uint32_t bytes,
                         const void* data, const char16_t* dependencies, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    if (mapType != MAP_TYPE_CLIENT)
        AssertFail("Only clients can bloat client maps", ASSERT_FILE, __LINE__);
    // Props are placed by their data: a file with only their names has none to load.
    if (!bytes)
        return 0;
    MAP_SET(props, PropsCreateFromData(Rect(map->params), bytes, data, dependencies, 0));
    return map->props ? 1 : 0;
}

static void RequireNotServer(unsigned mapType) {
    if (mapType == MAP_TYPE_SERVER)
        AssertFail("Only servers can bloat server maps", ASSERT_FILE, __LINE__);
}

static int PropsConvert(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src,
                        const char16_t* dependencies, MapConvertState* state, MsProgress* progress,
                        TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    RequireNotServer(mapType);
    if (!srcBytes)
        return 0;
    MsProgressPush(progress, 0.9f);
    int bloated = PropsBloat(srcBytes, src, dependencies, progress, dst);
    MsProgressPop(progress);
    MsProgressPush(progress, 0.1f);
    if (bloated && dst->Count())
        state->props = PropsCreateFromData(Rect(state->params), dst->Count(), dst->Ptr(), dependencies, 1);
    MsProgressPop(progress);
    return bloated;
}

// Water.
static void WaterCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(water, MapWaterCreate());
}

static void WaterDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(water, MapWaterDestroy);
}

static int WaterLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                         const char16_t* dependencies, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(water, MapWaterLoad(bytes, data, dependencies));
    return map->water ? 1 : 0;
}

// Mission.
static void MissionCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MapMissionInit(&map->mission);
}

static int MissionLoadProc(unsigned, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                           const char16_t*, MsProgress*, MapObject* map) {
    return MapMissionLoad(&map->mission, bytes, data) ? 1 : 0;
}

// Path.
static void PathCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    const PathPoint start = {0, 0};
    MAP_CREATE(path, PathCreate(map->params.guid, 1, &start));
    PathSetMapRect(map->path, {map->params.left, map->params.top, map->params.right, map->params.bottom});
    MapSetPathInSync(true);
}

static void PathDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(path, PathDestroy);
}

static int PathLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                        const char16_t*, MsProgress* progress, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(path, PathCreateFromData(map->params.guid, bytes, data, progress));
    if (map->path)
        PathSetMapRect(map->path, {map->params.left, map->params.top, map->params.right, map->params.bottom});
    // The game server's check of the map's path data: the mission client warns once the map is
    // ready.
    MapSetPathInSync(!map->path || PathIsDataValid(map->path));
    return map->path ? 1 : 0;
}

static int PathConvert(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src, const char16_t*,
                       MapConvertState* state, MsProgress* progress, TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    RequireNotServer(mapType);
    if (!state->terrain || !state->props)
        return 0;
    return PathBloat(MapParamsVersion(&state->params), &state->params, state->params.flags, srcBytes, src,
                     state->terrain, state->props, state->zones, state->collision, progress, dst)
               ? 1
               : 0;
}

// Environment.
static void EnvironmentCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    ASSERT(map->terrain);
    MAP_CREATE(environment, EnvCreateEmpty(&map->params));
}

static void EnvironmentDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(environment, EnvDestroy);
}

static int EnvironmentLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes,
                               const void* data, const char16_t* dependencies, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(environment, EnvLoad(&map->params, bytes, data, dependencies, map->terrain, map->water));
    if (!map->environment)
        return 0;
    ASSERT(map->zones);
    ZonesSetEnvironment(map->zones, map->environment);
    return 1;
}

// Locations.
static void LocationsCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(locations, LocCreate());
}

static void LocationsDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(locations, LocDestroy);
}

static int LocationsLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                             const char16_t*, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(locations, LocLoad(bytes, data));
    return map->locations ? 1 : 0;
}

static int LocationsConvert(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src,
                            const char16_t*, MapConvertState*, MsProgress*, TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    RequireNotServer(mapType);
    return LocBloat(srcBytes, src, dst) ? 1 : 0;
}

// Map Parameters.
static void ParamsCreateProc(const Vec2& size, unsigned, unsigned, MsProgress*, MapObject* map) {
    MapParamsInit(&map->params, size);
}

static int ParamsLoadProc(unsigned, const char16_t* fileName, unsigned, uintptr_t, uint32_t bytes, const void* data,
                          const char16_t*, MsProgress*, MapObject* map) {
    if (!MapParamsLoad(&map->params, fileName, bytes, data))
        return 0;
    // The empty components are built over this rectangle: one no terrain can cover is bad data.
    return TerrainFitsRect(Rect(map->params)) ? 1 : 0;
}

static int ParamsConvert(unsigned dstStage, unsigned, uint32_t srcBytes, const void* src, const char16_t*,
                         MapConvertState* state, MsProgress*, TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    if (srcBytes)
        dst->Add((const uint8_t*)src, srcBytes);
    // The later components' bloats read the parameters: without them nothing converts.
    return MapParamsLoad(&state->params, CONVERT_NAME, dst->Count(), dst->Ptr()) &&
                   TerrainFitsRect(Rect(state->params))
               ? 1
               : 0;
}

// Collision.
static void CollisionCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(collision, CollisionCreate());
}

static void CollisionDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(collision, CollisionDestroy);
}

static int CollisionLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                             const char16_t*, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(collision, CollisionLoad(bytes, data, 0));
    return 1;
}

static int CollisionConvert(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src, const char16_t*,
                            MapConvertState* state, MsProgress*, TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    if (mapType != MAP_TYPE_CLIENT && mapType != MAP_TYPE_SERVER_EDIT)
        AssertFail("Cannot bloat server collision data", ASSERT_FILE, __LINE__);
    if (srcBytes)
        dst->Add((const uint8_t*)src, srcBytes);
    // The path build reads these polygons: polygons that do not read are a corrupt chunk.
    state->collision = CollisionLoad(dst->Count(), dst->Ptr(), 1);
    return state->collision ? 1 : 0;
}

// Light.
static void LightCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(light, MapLightCreate());
}

static void LightDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(light, MapLightDestroy);
}

static int LightLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                         const char16_t*, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(light, MapLightCreate());
    if (MapLightLoad(map->light, bytes, data))
        return 1;
    // The failing component's destroy is not called: its lights go here.
    MapLightDestroy(map->light);
    map->light = nullptr;
    return 0;
}

// Shore.
static void ShoreCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(shore, ShrCreate(Rect(map->params)));
}

static void ShoreDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(shore, ShrDestroy);
}

static int ShoreLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                         const char16_t* dependencies, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(shore, ShrLoad(Rect(map->params), bytes, data, dependencies));
    return map->shore ? 1 : 0;
}

// Sight.
static void SightCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(sight, StCreate(map->params.guid, &map->params));
}

static void SightDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(sight, StDestroy);
}

static int SightLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                         const char16_t*, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(sight, StLoad(map->params.guid, &map->params, bytes, data));
    return map->sight ? 1 : 0;
}

static int SightConvert(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src, const char16_t*,
                        MapConvertState* state, MsProgress* progress, TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    RequireNotServer(mapType);
    if (!state->props)
        return 0;
    return StBloat(&state->params, state->params.flags, srcBytes, src, state->props, state->zones, progress, dst) ? 1
                                                                                                                 : 0;
}

// Sound.
static void SoundCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    ASSERT(map->environment);
    MAP_CREATE(sound, MapSoundCreate(&map->params, map->environment));
}

static void SoundDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(sound, MapSoundDestroy);
}

static int SoundLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                         const char16_t* dependencies, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(sound, MapSoundLoad(&map->params, bytes, data, dependencies));
    return map->sound ? 1 : 0;
}

// CubeMap.
static void CubeMapCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(cubeMap, CubeMapCreate());
}

static void CubeMapDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(cubeMap, CubeMapDestroy);
}

static int CubeMapLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                           const char16_t* dependencies, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(cubeMap, CubeMapLoad(bytes, data, dependencies));
    return map->cubeMap ? 1 : 0;
}

// VisData: a map without heights has none, and bad heights leave none.
static void VisDataCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject*) {}

static void VisDataDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MapVisDataDestroy(map->visData);
    map->visData = nullptr;
}

static int VisDataLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                           const char16_t*, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(visData, MapVisDataLoad(&map->params, bytes, data));
    // The visibility grid raises its blocks by the heights' raise from its next rebuild on.
    if (map->visData)
        MapVisSetRaise(MapVisDataGetRaise(map->visData));
    return 1;
}

// Occluders.
static void OccludersCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(occluders, OccludersCreate());
}

static void OccludersDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(occluders, OccludersDestroy);
}

static int OccludersLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                             const char16_t*, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(occluders, OccludersLoad(bytes, data));
    return map->occluders ? 1 : 0;
}

// PathEngine.
static void PathEngineCreateProc(const Vec2&, unsigned, unsigned, MsProgress*, MapObject* map) {
    MAP_CREATE(pathEngine, PeCreate());
}

static void PathEngineDestroyProc(unsigned stage, MapObject* map) {
    RequireBloat(stage);
    MAP_TAKE(pathEngine, PeDestroy);
}

static int PathEngineLoadProc(unsigned stage, const char16_t*, unsigned, uintptr_t, uint32_t bytes, const void* data,
                              const char16_t*, MsProgress*, MapObject* map) {
    RequireBloat(stage);
    MAP_SET(pathEngine, PeCreateFromData(bytes, data));
    return map->pathEngine ? 1 : 0;
}

static int CopyConvert(unsigned dstStage, unsigned, uint32_t srcBytes, const void* src, const char16_t*,
                       MapConvertState*, MsProgress*, TArray<uint8_t>* dst) {
    if (dstStage == MAP_STAGE_BLOAT && srcBytes)
        dst->Add((const uint8_t*)src, srcBytes);
    return 1;
}

static const MapChunkInfo s_chunkInfo[] = {
    {MAP_COMPONENT_HEADER, "Header", nullptr, nullptr, HeaderLoad, nullptr},
    {MAP_COMPONENT_EDITOR_OLD, "Editor (old)", nullptr, nullptr, nullptr, nullptr},
    {MAP_COMPONENT_TERRAIN, "Terrain", TerrainCreateProc, TerrainDestroyProc, TerrainLoadProc, TerrainConvert},
    {MAP_COMPONENT_ZONES, "Zones", ZonesCreateProc, ZonesDestroyProc, ZonesLoadProc, ZonesConvert},
    {MAP_COMPONENT_PROPS, "Props", PropsCreateProc, PropsDestroyProc, PropsLoadProc, PropsConvert},
    {MAP_COMPONENT_OBSOLETE_1, "Obsolete (1)", nullptr, nullptr, nullptr, nullptr},
    {MAP_COMPONENT_WATER, "Water", WaterCreateProc, WaterDestroyProc, WaterLoadProc, nullptr},
    {MAP_COMPONENT_MISSION, "Mission", MissionCreateProc, nullptr, MissionLoadProc, nullptr},
    {MAP_COMPONENT_PATH, "Path", PathCreateProc, PathDestroyProc, PathLoadProc, PathConvert},
    {MAP_COMPONENT_ENVIRONMENT, "Environment", EnvironmentCreateProc, EnvironmentDestroyProc, EnvironmentLoadProc,
     nullptr},
    {MAP_COMPONENT_LOCATIONS, "Locations", LocationsCreateProc, LocationsDestroyProc, LocationsLoadProc,
     LocationsConvert},
    {MAP_COMPONENT_OBSOLETE_2, "Obsolete (2)", nullptr, nullptr, nullptr, nullptr},
    {MAP_COMPONENT_MAP_PARAMETERS, "Map Parameters", ParamsCreateProc, nullptr, ParamsLoadProc, ParamsConvert},
    {MAP_COMPONENT_EDITOR, "Editor", nullptr, nullptr, nullptr, nullptr},
    {MAP_COMPONENT_COLLISION, "Collision", CollisionCreateProc, CollisionDestroyProc, CollisionLoadProc,
     CollisionConvert},
    {MAP_COMPONENT_LIGHT, "Light", LightCreateProc, LightDestroyProc, LightLoadProc, nullptr},
    {MAP_COMPONENT_SHORE, "Shore", ShoreCreateProc, ShoreDestroyProc, ShoreLoadProc, nullptr},
    {MAP_COMPONENT_SIGHT, "Sight", SightCreateProc, SightDestroyProc, SightLoadProc, SightConvert},
    {MAP_COMPONENT_SOUND, "Sound", SoundCreateProc, SoundDestroyProc, SoundLoadProc, nullptr},
    {MAP_COMPONENT_CUBE_MAP, "CubeMap", CubeMapCreateProc, CubeMapDestroyProc, CubeMapLoadProc, nullptr},
    {MAP_COMPONENT_VIS_DATA, "VisData", VisDataCreateProc, VisDataDestroyProc, VisDataLoadProc, nullptr},
    {MAP_COMPONENT_OCCLUDERS, "Occluders", OccludersCreateProc, OccludersDestroyProc, OccludersLoadProc, nullptr},
    {MAP_COMPONENT_PATH_ENGINE, "PathEngine", PathEngineCreateProc, PathEngineDestroyProc, PathEngineLoadProc,
     CopyConvert},
};
static_assert(sizeof(s_chunkInfo) / sizeof(s_chunkInfo[0]) == MAP_COMPONENTS, "one row per component");

const MapChunkInfo& MapGetChunkInfo(unsigned component) {
    const MapChunkInfo* ptr = &s_chunkInfo[component < MAP_COMPONENTS ? component : 0];
    ASSERT_MSG(component < MAP_COMPONENTS, "ptr->id < arrsize(s_chunkInfo)");
    ASSERT(ptr->id == component);
    return *ptr;
}

void MapConvertStateDestroy(MapConvertState* state) {
    if (state->terrain)
        TerrainDestroy(state->terrain);
    if (state->props)
        PropsDestroy(state->props);
    if (state->zones)
        ZonesDestroy(state->zones);
    CollisionDestroy(state->collision);
    state->terrain = nullptr;
    state->props = nullptr;
    state->zones = nullptr;
    state->collision = nullptr;
}
