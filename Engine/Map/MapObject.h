#pragma once
// The map object: one field per component, filled by the components' handlers when a map is
// created or loaded (MapFile.h) and cleared by their destroy handlers.

#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct Terrain;
struct ZoneComponent;
struct Props;
struct PathState;
struct PeObject;
struct MapWater;
struct Environment;
struct Locations;
struct Collision;
struct MapLight;
struct Shore;
struct Sight;
struct MapSound;
struct CubeMaps;
struct MapVisData;
struct Occluders;
struct HandleRec;

// updateState bits.
constexpr uint32_t MAP_UPDATE_CAMERA_CURRENT = 1;  // the camera fields hold the last update's
constexpr uint32_t MAP_UPDATE_DEVICE_RESET = 2;    // the device was reset once for this map
// renderFlags bits.
constexpr uint32_t MAP_RENDER_OVERLAYS = 1;
constexpr uint32_t MAP_RENDER_WATER_IN_VIEW = 2;

struct MapObject {
    int type = 0;
    MapParams params = {};
    Locations* locations = nullptr;
    MapMission mission;
    PathState* path = nullptr;
    PeObject* pathEngine = nullptr;
    Props* props = nullptr;
    Sight* sight = nullptr;
    Terrain* terrain = nullptr;
    Collision* collision = nullptr;
    int missionId = 0;
    TArray<void*> spare[2]{TArray<void*>(16), TArray<void*>(16)};
    uint32_t frameCount = 0;
    Vec3 eye = {}, target = {}, up = {};
    Vec3 direction = {0, 1, 0};  // the last view direction, kept while the eye sits on the target
    int suspended = 0;
    uint32_t updateState = 0;
    CubeMaps* cubeMap = nullptr;
    int pathTileDebug = 0;
    Environment* environment = nullptr;
    MapLight* light = nullptr;
    MapOverlayList overlays;
    uint32_t renderFlags = ~0u;
    TArray<HandleRec*> renderModels{64};  // HGrModel scratch of the reflection pass and of MapDrawFrame
    Occluders* occluders = nullptr;
    Shore* shore = nullptr;
    MapSound* sound = nullptr;
    MapVisData* visData = nullptr;
    MapWater* water = nullptr;
    ZoneComponent* zones = nullptr;
};

// The current context's map, or null.
MapObject* MapGetCurrent();
