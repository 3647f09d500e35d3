#pragma once
// Map files and their chunk framework: a map is one chunk container of independent
// components, each with a Data and a Dependencies chunk per stage (Raw, the editor's;
// Stripped, as the file server ships it; Bloated, as the client keeps it). Here: the
// component table and the map types' lists, the conversion from one stage to the next, and
// the download module's entries, which bloat a downloaded map into stream 1 of its file id.
//
// A component bloats its own chunk through its convert handler. The handlers of Terrain,
// Zones, Props, Path, Locations and Sight come with those components and are not built yet:
// until they are, their chunks are carried into the Bloated stage unchanged, as the chunks
// of components without a handler always are; a map that then fails to load is bloated
// again from the downloaded copy by the map loader.

#include "Base/Rtl/Array.h"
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
    MAP_COMPONENT_TERRAIN = 2,
    MAP_COMPONENT_WATER = 6,
    MAP_COMPONENT_MAP_PARAMETERS = 12,
    MAP_COMPONENT_COLLISION = 14,
    MAP_COMPONENT_SOUND = 18,
    MAP_COMPONENT_PATH_ENGINE = 22,
    MAP_COMPONENTS = 23,
};

constexpr unsigned MAP_TYPE_SHIFT = 24;
constexpr uint32_t MAP_HEADER_SIGNATURE = 0x39871124;
constexpr uint32_t MAP_HEADER_VERSION = 3;

// bits 0-23 the component, 24-27 the chunk type, 28-31 the stage.
uint32_t MapChunkId(unsigned component, unsigned chunkType, unsigned stage);
const char* MapComponentName(unsigned component);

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
// The download module's for a terrain texture ("MTTX"): the terrain's texture expansion is
// not built yet, so out stays empty and the file is kept as it came.
void MapBloatTerrainTexture(uint32_t bytes, const void* data, TArray<uint8_t>* out);
