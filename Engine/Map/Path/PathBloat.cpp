// The path chunk's conversion from its Stripped stage to its Bloated one: the start points,
// the path maps built from the map's walls, the props' plane list, the ground-cover obstacles
// and the checksum record, whose mismatch byte tells the server's figure from ours.

#include "Engine/Map/Path/Path.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Path/PathChunkWrite.h"
#include "Engine/Map/Path/PathGather.h"
#include "Engine/Map/Path/PathImport.h"
#include "Engine/Map/Path/PathObstacle.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/Zones/ZnPlacements.h"

#include <string.h>

namespace {

bool Fail(const char* what) {
    LogWrite(LOG_TYPE_ERROR, "Path: Failed to bloat data (%s).", what);
    return false;
}

bool Convert(unsigned terrainClass, const MapParams* params, uint32_t mapType, const uint8_t* cur,
             const uint8_t* end, Terrain* terrain, Props* props, ZoneComponent* zones, Collision* collision,
             MsProgress* progress, TArray<uint8_t>* out) {
    // 1. Header.
    if (end - cur < 9)
        return Fail("header");
    uint32_t magic = MsGetU32(cur), sequence = MsGetU32(cur + 5);
    if (magic != PATH_CHUNK_MAGIC || cur[4] != PATH_CHUNK_VERSION)
        return Fail("header");
    cur += 9;
    PathChunkWriteHeader(sequence, out);
    // 2. Start points.
    if (!MsChunkReadTag(MAP_STAGE_STRIP, &cur, end, PATH_TAG_START_POINTS, nullptr) || end - cur < 2)
        return Fail("start points");
    uint16_t startCount = MsGetU16(cur);
    cur += 2;
    if ((size_t)(end - cur) < (size_t)startCount * 8)
        return Fail("start points");
    TArray<Vec2> starts;
    for (unsigned i = 0; i < startCount; ++i, cur += 8)
        starts.Add({MsGetF32(cur), MsGetF32(cur + 4)});
    PathChunkWriteStartPoints(startCount, starts.Ptr(), out);
    // 3. The path maps.
    RectF rect = {params->left, params->top, params->right, params->bottom};
    PathGatherInput in = {};
    in.terrainClass = terrainClass;
    in.mapType = mapType;
    in.minX = rect.x0;
    in.maxY = rect.y1;
    in.startCount = startCount;
    in.startPoints = starts.Ptr();
    in.terrain = terrain;
    in.props = props;
    in.collision = collision;
    PathGathered gathered;
    if (progress)
        progress->Push(0.2f);
    bool gatheredOk = PathGatherSegments(in, progress, &gathered);
    if (progress)
        progress->Pop();
    if (!gatheredOk)
        return Fail("walls");
    unsigned lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_MAPS, 0, &lengthPos, out);
    unsigned mapsStart = out->Count();
    out->SetGrowthStep(0x20000);
    if (progress)
        progress->Push(0.8f);
    bool builtOk = PathBuildMaps(MAP_STAGE_BLOAT, gathered.planeProps.Count(), gathered, progress, out);
    if (progress)
        progress->Pop();
    if (!builtOk)
        return Fail("path maps");
    uint32_t checksum = CrcCompute(0, out->Ptr() + mapsStart, out->Count() - mapsStart);
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, out);
    // 4. The planes' props.
    if (gathered.planeProps.Count() > 0xFFFF)
        return Fail("prop list");
    PathChunkWriteProps(gathered.planeProps.Count(), gathered.planeProps.Ptr(), out);
    // 5. Ground-cover obstacles.
    TArray<ZonePlacement> placements{1024};
    placements.SetCapacity(64);
    if (zones)
        ZonesCollectPlacements(zones, 2, 0, &placements);
    TArray<PathObstacle> obstacles{64};
    for (unsigned i = 0; i < placements.Count(); ++i)
        if (placements[i].radius != 0)
            obstacles.Add({placements[i].position.x, placements[i].position.y, placements[i].radius});
    PathObstacleGrid grid;
    PathObstacleGridBuild(&grid, rect, obstacles.Count(), obstacles.Ptr());
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_OBSTACLES, 0, &lengthPos, out);
    unsigned gridStart = out->Count();
    PathObstacleGridWrite(&grid, out);
    checksum ^= CrcCompute(0, out->Ptr() + gridStart, out->Count() - gridStart);
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, out);
    // 6. The checksum the server expects.
    if (!MsChunkReadTag(MAP_STAGE_STRIP, &cur, end, PATH_TAG_CHECKSUM, nullptr) || end - cur < 5)
        return Fail("checksum");
    uint32_t expected = MsGetU32(cur);
    cur += 5;
    PathChunkWriteChecksum(expected, expected != checksum, out);
    // 7. End.
    if (!MsChunkReadTag(MAP_STAGE_STRIP, &cur, end, MS_CHUNK_TAG_END, nullptr))
        return Fail("end");
    PathChunkWriteEnd(out);
    return true;
}

}  // namespace

bool PathBloat(unsigned paramsVersion, const MapParams* params, uint32_t flags, uint32_t bytes, const void* data,
               Terrain* terrain, Props* props, ZoneComponent* zones, Collision* collision, MsProgress* progress,
               TArray<uint8_t>* buffer) {
    const void* stripData = data;
    uint32_t stripDataLength = bytes;
    ASSERT(stripData || !stripDataLength);
    ASSERT(buffer);
    ASSERT(params);
    // The terrain class is the map type word's top byte, which the map core hands over as
    // the parameters' version.
    unsigned before = buffer->Count();
    const uint8_t* cur = (const uint8_t*)stripData;
    if (!Convert(paramsVersion, params, flags, cur, cur + stripDataLength, terrain, props, zones, collision,
                 progress, buffer)) {
        LogWrite(LOG_TYPE_ERROR, "Path: Failed to bloat data.");
        buffer->Trim(before);
        return false;
    }
    return true;
}
