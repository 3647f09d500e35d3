#include "Client/Const/Tool/ConstWorldMap.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstWorld.h"

#include "Client/Const/Gen/ConstWorldMap.inc"

static_assert(arrsize(s_worldMapFiles) == 7);

static const char16_t* TileFile(const ConstFileList& files, unsigned offset) {
    ASSERT(offset < files.count);
    return files.files[offset];
}

static bool HasTiles(unsigned world) {
    ASSERT(world < WORLDS);
    return world < arrsize(s_worldMapFiles);
}

const char16_t* ConstWorldMapGetChunkFile(unsigned world, Coord2u chunk) {
    if (!HasTiles(world))
        return nullptr;
    const ConstWorldData& worldData = *ConstWorldGetData(world);
    ASSERT(chunk.x < worldData.chunkCX);
    ASSERT(chunk.y < worldData.chunkCY);
    return TileFile(s_worldMapFiles[world].chunk, worldData.chunkCX * chunk.y + chunk.x);
}

const char16_t* ConstWorldMapGetParchmentFile(unsigned world, Coord2u chunk) {
    if (!HasTiles(world))
        return nullptr;
    const ConstWorldData& worldData = *ConstWorldGetData(world);
    ASSERT(chunk.x < worldData.parchmentCX);
    ASSERT(chunk.y < worldData.parchmentCY);
    return TileFile(s_worldMapFiles[world].parchment, worldData.parchmentCX * chunk.y + chunk.x);
}

const char16_t* ConstWorldMapGetSatelliteFile(unsigned world, Coord2u chunk) {
    if (!HasTiles(world))
        return nullptr;
    const ConstWorldData& worldData = *ConstWorldGetData(world);
    ASSERT(chunk.x < worldData.satelliteCX);
    ASSERT(chunk.y < worldData.satelliteCY);
    return TileFile(s_worldMapFiles[world].satellite, worldData.satelliteCX * chunk.y + chunk.x);
}
