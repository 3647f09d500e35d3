#pragma once
// The map components' handlers and the table of components, which the walks of MapFile.cpp
// call. A handler keeps its object in the map object's field of its component.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/MapParams.h"

#include <stdint.h>

class MsProgress;
struct MapObject;
struct Terrain;
struct Props;
struct ZoneComponent;
struct Collision;

// What the conversion hands from one component to the later ones.
struct MapConvertState {
    MapParams params;
    Props* props;
    ZoneComponent* zones;
    Terrain* terrain;
    Collision* collision;
};

typedef void (*MapCreateProc)(const Vec2& size, unsigned mapType, unsigned stage, MsProgress* progress,
                              MapObject* map);
typedef void (*MapDestroyProc)(unsigned stage, MapObject* map);
// Nonzero on success; zero means the chunk is corrupt. data is null with only a
// Dependencies chunk, dependencies null without one.
typedef int (*MapLoadProc)(unsigned stage, const char16_t* fileName, unsigned mapType, uintptr_t option,
                           uint32_t dataBytes, const void* data, const char16_t* dependencies, MsProgress* progress,
                           MapObject* map);
// Writes the component's chunk of dstStage into dst; succeeding with nothing written leaves
// the copy of the source chunk to the framework.
typedef int (*MapConvertProc)(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src,
                              const char16_t* dependencies, MapConvertState* state, MsProgress* progress,
                              TArray<uint8_t>* dst);

struct MapChunkInfo {
    unsigned id;
    const char* name;
    MapCreateProc create;
    MapDestroyProc destroy;
    MapLoadProc load;
    MapConvertProc convert;
};

const MapChunkInfo& MapGetChunkInfo(unsigned component);
// Destroys what the conversion built, in the order terrain, props, zones, collision.
void MapConvertStateDestroy(MapConvertState* state);
