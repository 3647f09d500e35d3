#pragma once
// The map object: one field per component, filled by the components' handlers when a map is
// created or loaded (MapFile.h) and cleared by their destroy handlers.

#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapParams.h"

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
struct SightData;
struct MapSound;
struct CubeMaps;
struct MapVisData;
struct Occluders;

struct MapObject {
    int type = 0;
    MapParams params = {};
    Locations* locations = nullptr;
    MapMission mission;
    PathState* path = nullptr;
    PeObject* pathEngine = nullptr;
    Props* props = nullptr;
    SightData* sight = nullptr;
    Terrain* terrain = nullptr;
    Collision* collision = nullptr;
    CubeMaps* cubeMap = nullptr;
    Environment* environment = nullptr;
    MapLight* light = nullptr;
    Occluders* occluders = nullptr;
    Shore* shore = nullptr;
    MapSound* sound = nullptr;
    MapVisData* visData = nullptr;
    MapWater* water = nullptr;
    ZoneComponent* zones = nullptr;
};

// The current context's map, or null.
MapObject* MapGetCurrent();
