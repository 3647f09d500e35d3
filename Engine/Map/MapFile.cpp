#include "Engine/Map/MapFile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/Riff.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Map/MapHandlers.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Services/MapPath.h"
#include "Engine/Map/Terrain/Terrain.h"

// The destination chunks grow in steps of 128 KB.
constexpr unsigned CONVERT_GROWTH_STEP = 0x20000;
constexpr unsigned SCRATCH_GROWTH_STEP = 256;
constexpr unsigned NAMES_GROWTH_STEP = 128;
constexpr unsigned LOAD_NAMES_GROWTH_STEP = 4096;
constexpr unsigned MAP_STREAM_DOWNLOADED = 0;
constexpr unsigned MAP_STREAM_BLOATED = 1;
constexpr float NULL_MAP_SIZE = 6144;
constexpr unsigned PRINTABLE_BYTES = MAP_PATH_NAME_MAX * 3 + 1;

enum : unsigned {
    MAP_COMPONENT_FLAG_NO_DEPENDENCIES = 1,
};

struct MapComponentEntry {
    unsigned component;
    unsigned flags;
};

struct MapTypeInfo {
    unsigned count;
    const MapComponentEntry* components;
    unsigned stage;
    unsigned containerType;
};

static const char* const s_typeText[] = {"Data", "Dependencies"};
static const char* const s_stageText[] = {"Raw", "Stripped", "Bloated"};

// The order is the handlers' dependency order: the parameters before everything that reads
// the rectangle, zones before terrain, terrain before environment, environment before sound,
// and props, zones, collision and terrain before path and sight.
static const MapComponentEntry s_clientList[] = {
    {0, 0}, {12, 0}, {4, 0}, {3, 0}, {14, 0}, {19, 0}, {2, 0}, {7, 0}, {6, 0}, {8, 0},
    {9, 0}, {10, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {20, 0}, {21, 0}, {22, 0},
};
static const MapComponentEntry s_editList[] = {
    {0, 0}, {12, 0}, {1, 0}, {4, 0}, {3, 0}, {14, 0}, {19, 0}, {2, 0}, {7, 0}, {6, 0}, {8, 0},
    {9, 0}, {10, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {20, 0}, {21, 0}, {22, 0}, {13, 0},
};
static const MapComponentEntry s_serverList[] = {
    {0, 0}, {12, 0}, {4, MAP_COMPONENT_FLAG_NO_DEPENDENCIES}, {2, MAP_COMPONENT_FLAG_NO_DEPENDENCIES},
    {7, 0}, {8, 0}, {10, 0}, {17, 0}, {22, 0},
};

#define MAP_LIST(list) (unsigned)(sizeof(list) / sizeof(list[0])), list
static const MapTypeInfo s_mapTypes[MAP_TYPES] = {
    {MAP_LIST(s_clientList), MAP_STAGE_BLOAT, 3},
    {MAP_LIST(s_editList), MAP_STAGE_RAW, 1},
    {MAP_LIST(s_serverList), MAP_STAGE_BLOAT, 1},
    {MAP_LIST(s_editList), MAP_STAGE_BLOAT, 1},
};
#undef MAP_LIST

uint32_t MapChunkId(unsigned component, unsigned chunkType, unsigned stage) {
    uint32_t baseId = component;
    ASSERT(baseId < (1u << MAP_TYPE_SHIFT));
    ASSERT(stage < 16);
    return baseId | chunkType << MAP_TYPE_SHIFT | stage << 28;
}

const char* MapComponentName(unsigned component) {
    return MapGetChunkInfo(component).name;
}

void MapDataReportChunk(int severity, const char16_t* fileName, const char* problem, const char* componentName,
                        unsigned stage, unsigned chunkType) {
    unsigned mapStage = stage;
    ASSERT(mapStage < sizeof(s_stageText) / sizeof(s_stageText[0]));
    ASSERT(chunkType < sizeof(s_typeText) / sizeof(s_typeText[0]));
    char printable[PRINTABLE_BYTES];
    MapPathPrintable(fileName, printable, sizeof(printable));
    LogWrite(severity, "Map '%s' %s chunk '%s %s %s'", printable, problem, componentName, s_stageText[stage],
             s_typeText[chunkType]);
}

static bool IsMapContainer(unsigned type) {
    return type == 1 || type == 3;
}

// Opens a map container over the caller's bytes; null, logged, for bytes that are none.
static HRiff OpenMapContainer(const char16_t* fileName, uint32_t bytes, const void* data) {
    HRiff riff = IsMapContainer(RiffDataGetType(bytes, data)) ? RiffOpen(RIFF_CREATE_BORROW, bytes, data) : nullptr;
    if (!riff) {
        char printable[PRINTABLE_BYTES];
        MapPathPrintable(fileName, printable, sizeof(printable));
        LogWrite(LOG_TYPE_ERROR, "Map '%s' is not a valid riff type", printable);
    }
    return riff;
}

// Reads the component's Dependencies chunk of stage into names, closed with an empty name.
// False for a list that does not read; *present tells whether the file has one.
static bool ReadDependencies(HRiff riff, unsigned component, unsigned stage, TArray<char16_t>* names, bool* present) {
    uint32_t id = MapChunkId(component, MAP_CHUNK_TYPE_DEPENDENCIES, stage), bytes = 0;
    const void* list = RiffReadChunk(riff, id, &bytes);
    *present = list != nullptr;
    if (!list)
        return true;
    bool read = MapPathRead(bytes, list, names);
    RiffReleaseChunk(riff, id);
    if (read)
        names->Add(0);
    return read;
}

static Vec2 MapSize(const MapObject* map) {
    return {map->params.right - map->params.left, map->params.bottom - map->params.top};
}

MapObject* MapDataCreate(unsigned mapType, const Vec2& size, MsProgress* progress) {
    unsigned type = mapType;
    ASSERT(type < MAP_TYPES);
    ASSERT(progress);
    const MapTypeInfo& info = s_mapTypes[mapType];
    MapObject* map = new MapObject;
    map->type = (int)mapType;
    for (unsigned i = 0; i < info.count; ++i) {
        const MapChunkInfo& chunk = MapGetChunkInfo(info.components[i].component);
        MsProgressPush(progress, 1.f / info.count);
        if (chunk.create)
            chunk.create(size, mapType, info.stage, progress, map);
        MsProgressPop(progress);
    }
    return map;
}

static MapDestroyTraceProc s_destroyTrace;

void IMapSetDestroyTrace(MapDestroyTraceProc trace) {
    s_destroyTrace = trace;
}

static void DestroyComponents(MapObject* map, unsigned before) {
    const MapTypeInfo& info = s_mapTypes[map->type];
    for (unsigned i = before; i-- > 0;) {
        const MapChunkInfo& chunk = MapGetChunkInfo(info.components[i].component);
        if (!chunk.destroy)
            continue;
        if (s_destroyTrace)
            s_destroyTrace(chunk.id);
        chunk.destroy(info.stage, map);
    }
}

MapObject* MapDataLoad(unsigned mapType, const char16_t* fileName, uintptr_t option, uint32_t dataBytes,
                       const void* data, MsProgress* progress) {
    unsigned type = mapType;
    const char16_t* filename = fileName;
    ASSERT(type < MAP_TYPES);
    ASSERT(filename);
    ASSERT(dataBytes);
    ASSERT(data);
    ASSERT(progress);
    HRiff riff = OpenMapContainer(fileName, dataBytes, data);
    if (!riff) {
        MapParamsClearMaterialMode();
        return nullptr;
    }
    const MapTypeInfo& info = s_mapTypes[mapType];
    MapObject* map = new MapObject;
    map->type = (int)mapType;
    TArray<char16_t> names(LOAD_NAMES_GROWTH_STEP);
    for (unsigned i = 0; i < info.count && map; ++i) {
        const MapChunkInfo& chunk = MapGetChunkInfo(info.components[i].component);
        ASSERT(chunk.load);
        MsProgressPush(progress, 1.f / info.count);
        names.Clear();
        const char* problem = nullptr;
        unsigned chunkType = MAP_CHUNK_TYPE_DATA;
        bool hasDependencies = false;
        if (!ReadDependencies(riff, chunk.id, info.stage, &names, &hasDependencies)) {
            problem = "corrupt";
            chunkType = MAP_CHUNK_TYPE_DEPENDENCIES;
        } else {
            uint32_t id = MapChunkId(chunk.id, MAP_CHUNK_TYPE_DATA, info.stage), bytes = 0;
            const void* chunkData = RiffReadChunk(riff, id, &bytes);
            if (!chunkData && !hasDependencies) {
                if (chunk.create)
                    chunk.create(MapSize(map), mapType, info.stage, progress, map);
                else
                    problem = "missing";
            } else {
                int loaded = chunk.load(info.stage, fileName, mapType, option, chunkData ? bytes : 0, chunkData,
                                        hasDependencies ? names.Ptr() : nullptr, progress, map);
                if (chunkData)
                    RiffReleaseChunk(riff, id);
                if (!loaded)
                    problem = "corrupt";
            }
        }
        MsProgressPop(progress);
        if (problem) {
            MapDataReportChunk(LOG_TYPE_ERROR, fileName, problem, chunk.name, info.stage, chunkType);
            DestroyComponents(map, i);
            delete map;
            map = nullptr;
        }
    }
    HandleClose(riff);
    if (map)
        MapParamsApplyMaterialMode(&map->params);
    else
        MapParamsClearMaterialMode();
    return map;
}

void MapDataDestroy(MapObject* map) {
    ASSERT(map);
    MapParamsClearMaterialMode();
    DestroyComponents(map, s_mapTypes[map->type].count);
    delete map;
}

int MapDataConvert(const char16_t* fileName, uint32_t srcBytes, const void* src, unsigned mapType,
                   unsigned dstStage, MsProgress* progress, TArray<uint8_t>* dst) {
    unsigned mapStage = dstStage;
    TArray<uint8_t>* buffer = dst;
    ASSERT(fileName && srcBytes && src);
    ASSERT(mapType < MAP_TYPES);
    ASSERT(mapStage < MAP_STAGES);
    ASSERT(mapType != MAP_TYPE_EDIT || mapStage == MAP_STAGE_RAW);
    ASSERT(buffer);
    ASSERT(progress);
    dst->SetGrowthStep(CONVERT_GROWTH_STEP);
    HRiff srcRiff = OpenMapContainer(fileName, srcBytes, src);
    if (!srcRiff)
        return 0;
    unsigned srcStage = dstStage == MAP_STAGE_RAW ? MAP_STAGE_RAW : dstStage - 1;
    const MapTypeInfo& type = s_mapTypes[mapType];
    HRiff dstRiff = RiffCreate(type.containerType);
    MapConvertState state = {};
    TArray<char16_t> names(NAMES_GROWTH_STEP);
    bool ok = true;
    for (unsigned i = 0; i < type.count && ok; ++i) {
        const MapComponentEntry& entry = type.components[i];
        const MapChunkInfo& info = MapGetChunkInfo(entry.component);
        MsProgressPush(progress, 1.f / type.count);
        names.Clear();
        const char* problem = nullptr;
        unsigned chunkType = MAP_CHUNK_TYPE_DATA;
        bool hasDependencies = false;
        if (!(entry.flags & MAP_COMPONENT_FLAG_NO_DEPENDENCIES) &&
            !ReadDependencies(srcRiff, entry.component, srcStage, &names, &hasDependencies)) {
            problem = "corrupt";
            chunkType = MAP_CHUNK_TYPE_DEPENDENCIES;
        }
        if (!problem) {
            uint32_t srcId = MapChunkId(entry.component, MAP_CHUNK_TYPE_DATA, srcStage), bytes = 0;
            const void* data = RiffReadChunk(srcRiff, srcId, &bytes);
            if (!data && !hasDependencies) {
                if (!info.create)
                    problem = "missing";
            } else {
                uint32_t dstId = MapChunkId(entry.component, MAP_CHUNK_TYPE_DATA, dstStage);
                TArray<uint8_t>* dstBuffer = RiffWriteChunkBegin(dstRiff, dstId);
                ASSERT(dstBuffer);
                dstBuffer->SetGrowthStep(CONVERT_GROWTH_STEP);
                int converted = info.convert ? info.convert(dstStage, mapType, data ? bytes : 0, data,
                                                            hasDependencies ? names.Ptr() : nullptr, &state,
                                                            progress, dstBuffer)
                                             : 1;
                if (converted && !dstBuffer->Count() && data)
                    dstBuffer->Add((const uint8_t*)data, bytes);
                if (data)
                    RiffReleaseChunk(srcRiff, srcId);
                RiffWriteChunkEnd(dstRiff, dstId);
                if (!converted)
                    problem = "corrupt";
            }
            if (!problem && names.Count() > 1) {
                uint32_t dependenciesId = MapChunkId(entry.component, MAP_CHUNK_TYPE_DEPENDENCIES, dstStage);
                MapPathWrite(names.Ptr(), RiffWriteChunkBegin(dstRiff, dependenciesId));
                RiffWriteChunkEnd(dstRiff, dependenciesId);
            }
        }
        MsProgressPop(progress);
        if (problem) {
            MapDataReportChunk(LOG_TYPE_ERROR, fileName, problem, info.name, srcStage, chunkType);
            ok = false;
        }
    }
    MapConvertStateDestroy(&state);
    if (ok)
        RiffSave(dstRiff, dst);
    HandleClose(srcRiff);
    HandleClose(dstRiff);
    return ok ? 1 : 0;
}

static void LogUnlessPlayback(int severity, const char* format, const char16_t* fileName) {
    if (EventIsPlayback())
        return;
    char printable[PRINTABLE_BYTES];
    MapPathPrintable(fileName, printable, sizeof(printable));
    LogWrite(severity, format, printable);
}

// Reads the open file whole and loads the map from it.
static MapObject* LoadFile(HFile file, const char16_t* fileName, unsigned mapType, uintptr_t option,
                           TArray<uint8_t>* cache, MsProgress* progress) {
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    MapObject* map = nullptr;
    if (data && bytes) {
        if (cache) {
            cache->Clear();
            cache->Add((const uint8_t*)data, bytes);
        }
        map = MapDataLoad(mapType, fileName, option, bytes, data, progress);
    }
    if (data)
        FileReleaseData(file, data);
    return map;
}

// Bloats the downloaded copy of fileId into its stream 1 once more.
static bool Repair(uint32_t fileId, unsigned mapType) {
    HFile file = FileOpenArchiveId(nullptr, fileId, MAP_STREAM_DOWNLOADED, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    bool repaired = false;
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    if (data && bytes) {
        TArray<uint8_t> scratch(SCRATCH_GROWTH_STEP);
        MsProgress progress(nullptr, nullptr);
        repaired = MapRebloat(fileId, mapType, bytes, data, &scratch, &progress) != 0;
    }
    if (data)
        FileReleaseData(file, data);
    HandleClose(file);
    return repaired;
}

MapObject* MapLoad(const char16_t* fileName, unsigned mapType, uintptr_t option, TArray<uint8_t>* cache,
                   MsProgress* progress) {
    ASSERT(fileName);
    ASSERT(progress);
    if (cache && cache->Count()) {
        if (MapObject* map = MapDataLoad(mapType, fileName, option, cache->Count(), cache->Ptr(), progress))
            return map;
        LogUnlessPlayback(LOG_TYPE_ERROR, "Map '%s' failed to load", fileName);
        return nullptr;
    }
    if (!StrCmp(fileName, u"(null)")) {
        MapObject* map = MapDataCreate(mapType, Vec2{NULL_MAP_SIZE, NULL_MAP_SIZE}, progress);
        ASSERT(map);
        return map;
    }
    unsigned stream = 0;
    uint32_t fileId = ExtractArchiveFileId(fileName, &stream);
    for (unsigned attempt = 1;; ++attempt) {
        HFile file = fileId ? FileOpenArchiveId(nullptr, fileId, MAP_STREAM_BLOATED, FILE_OPEN_READ, nullptr)
                            : FileOpenPath(fileName, FILE_OPEN_READ, nullptr);
        if (file) {
            MapObject* map = LoadFile(file, fileName, mapType, option, cache, progress);
            HandleClose(file);
            if (map)
                return map;
        }
        if (attempt == 2 || !fileId)
            break;
        LogUnlessPlayback(LOG_TYPE_PERF, "Map file '%s' failed to load.  Attempting to re-bloat.", fileName);
        if (!Repair(fileId, mapType))
            break;
    }
    LogUnlessPlayback(LOG_TYPE_ERROR, "Map '%s' failed to load", fileName);
    return nullptr;
}

int MapRebloat(uint32_t fileId, unsigned mapType, uint32_t srcBytes, const void* src, TArray<uint8_t>* dst,
               MsProgress* progress) {
    ASSERT(dst);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    dst->Clear();
    if (!MapDataConvert(path, srcBytes, src, mapType, MAP_STAGE_BLOAT, progress, dst))
        return 0;
    HFile file = FileOpenArchiveId(nullptr, fileId, MAP_STREAM_BLOATED, FILE_OPEN_WRITE, nullptr);
    if (!file) {
        LogUnlessPlayback(LOG_TYPE_ERROR, "Map '%s' could not be opened for writing", path);
        return 0;
    }
    bool written = FileWrite(file, dst->Ptr(), dst->Count());
    HandleClose(file);
    return written ? 1 : 0;
}

int MapBloatForDownload(uint32_t fileId, uint32_t srcBytes, const void* src, TArray<uint8_t>* dst,
                        MsProgressProc callback, void* userData) {
    MsProgress progress(callback, userData);
    TArray<uint8_t> scratch(SCRATCH_GROWTH_STEP);
    return MapRebloat(fileId, MAP_TYPE_CLIENT, srcBytes, src, dst ? dst : &scratch, &progress);
}

void MapBloatTerrainTexture(uint32_t bytes, const void* data, TArray<uint8_t>* out) {
    TerrainTextureBloat(bytes, data, out);
}
