#pragma once
// Map files and their chunk framework: a map is one chunk container of independent
// components, each with a Data and a Dependencies chunk per stage (Raw, the editor's;
// Stripped, as the file server ships it; Bloated, as the client keeps it). Here: the map
// types' lists of components and the three walks over them (an empty map, a map from a
// file, a file of the next stage) through each component's create, destroy, load and
// convert handlers (MapHandlers.h); the load of a map file by name with one repair from the
// downloaded copy; and the download module's entries, which bloat a downloaded map into
// stream 1 of its file id.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Services/MsProgress.h"

#include <stdint.h>

enum : unsigned {
    MAP_STAGE_RAW = 0,
    MAP_STAGE_STRIP = 1,
    MAP_STAGE_BLOAT = 2,
    MAP_STAGES = 3,
};

enum : unsigned {
    MAP_CHUNK_TYPE_DATA = 0,
    MAP_CHUNK_TYPE_DEPENDENCIES = 1,
};

enum : unsigned {
    MAP_TYPE_CLIENT = 0,
    MAP_TYPE_EDIT = 1,
    MAP_TYPE_SERVER = 2,
    MAP_TYPE_SERVER_EDIT = 3,
    MAP_TYPES = 4,
};

enum : unsigned {
    MAP_COMPONENT_HEADER = 0,
    MAP_COMPONENT_EDITOR_OLD = 1,
    MAP_COMPONENT_TERRAIN = 2,
    MAP_COMPONENT_ZONES = 3,
    MAP_COMPONENT_PROPS = 4,
    MAP_COMPONENT_OBSOLETE_1 = 5,
    MAP_COMPONENT_WATER = 6,
    MAP_COMPONENT_MISSION = 7,
    MAP_COMPONENT_PATH = 8,
    MAP_COMPONENT_ENVIRONMENT = 9,
    MAP_COMPONENT_LOCATIONS = 10,
    MAP_COMPONENT_OBSOLETE_2 = 11,
    MAP_COMPONENT_MAP_PARAMETERS = 12,
    MAP_COMPONENT_EDITOR = 13,
    MAP_COMPONENT_COLLISION = 14,
    MAP_COMPONENT_LIGHT = 15,
    MAP_COMPONENT_SHORE = 16,
    MAP_COMPONENT_SIGHT = 17,
    MAP_COMPONENT_SOUND = 18,
    MAP_COMPONENT_CUBE_MAP = 19,
    MAP_COMPONENT_VIS_DATA = 20,
    MAP_COMPONENT_OCCLUDERS = 21,
    MAP_COMPONENT_PATH_ENGINE = 22,
    MAP_COMPONENTS = 23,
};

struct MapObject;

constexpr unsigned MAP_TYPE_SHIFT = 24;
constexpr uint32_t MAP_HEADER_SIGNATURE = 0x39871124;
constexpr uint32_t MAP_HEADER_VERSION = 3;

// bits 0-23 the component, 24-27 the chunk type, 28-31 the stage.
uint32_t MapChunkId(unsigned component, unsigned chunkType, unsigned stage);
const char* MapComponentName(unsigned component);

// An empty map of mapType, size {width, height} in world units.
MapObject* MapDataCreate(unsigned mapType, const Vec2& size, MsProgress* progress);
// The map of a map file held in memory, or null after one reported chunk. option goes to
// every load handler as it is.
MapObject* MapDataLoad(unsigned mapType, const char16_t* fileName, uintptr_t option, uint32_t dataBytes,
                       const void* data, MsProgress* progress);
void MapDataDestroy(MapObject* map);
// A map file by name ("(null)": an empty 6144 x 6144 map). An archive file is read from its
// stream 1 and, when that does not load, bloated once more from its downloaded stream 0.
// cache, when given, supplies the file's bytes or keeps them.
MapObject* MapLoad(const char16_t* fileName, unsigned mapType, uintptr_t option, TArray<uint8_t>* cache,
                   MsProgress* progress);

// Tests only: called with each component's id before its destroy handler runs.
typedef void (*MapDestroyTraceProc)(unsigned component);
void IMapSetDestroyTrace(MapDestroyTraceProc trace);

// Writes into dst the map file of dstStage converted from src, of the stage before it. 0,
// with one reported chunk, when a chunk is missing or corrupt (dst then holds no file).
int MapDataConvert(const char16_t* fileName, uint32_t srcBytes, const void* src, unsigned mapType,
                   unsigned dstStage, MsProgress* progress, TArray<uint8_t>* dst);
// "Map '%s' %s chunk '%s %s %s'".
void MapDataReportChunk(int severity, const char16_t* fileName, const char* problem, const char* componentName,
                        unsigned stage, unsigned chunkType);
// The Stripped file bloated into dst and written to stream 1 of fileId in the data archive.
int MapRebloat(uint32_t fileId, unsigned mapType, uint32_t srcBytes, const void* src, TArray<uint8_t>* dst,
               MsProgress* progress);
// The download module's: a downloaded client map bloated for storage; dst may be null.
int MapBloatForDownload(uint32_t fileId, uint32_t srcBytes, const void* src, TArray<uint8_t>* dst,
                        MsProgressProc callback, void* userData);
// The download module's for a terrain texture ("MTTX"): the terrain's texture expansion,
// which leaves out empty while it is not built (the file is then kept as it came).
void MapBloatTerrainTexture(uint32_t bytes, const void* data, TArray<uint8_t>* out);
