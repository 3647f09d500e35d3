#include "Engine/Map/MapFile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Services/Riff.h"
#include "Engine/Map/Services/MapPath.h"

// The destination chunks grow in steps of 128 KB.
constexpr unsigned CONVERT_GROWTH_STEP = 0x20000;
constexpr unsigned SCRATCH_GROWTH_STEP = 256;
constexpr unsigned NAMES_GROWTH_STEP = 128;
constexpr unsigned MAP_STREAM_BLOATED = 1;

enum : unsigned {
    MAP_COMPONENT_FLAG_NO_DEPENDENCIES = 1,
};

struct MapConvertState;

// A convert handler writes the component's chunk of dstStage into dst; succeeding with
// nothing written leaves the copy of the source chunk to the framework.
typedef int (*MapConvertProc)(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src,
                              const char16_t* dependencies, MapConvertState* state, MsProgress* progress,
                              TArray<uint8_t>* dst);

// What the conversion hands from one component to the later ones. The components that
// build objects here (terrain, props, zones, collision) are not built yet.
struct MapConvertState {
    bool unused;
};

struct MapChunkInfo {
    const char* name;
    bool create;  // has a create handler: a map without its chunks gets it empty
    MapConvertProc convert;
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

// Collision data are copied for client maps; server collision data are no client's to bloat.
static int CollisionConvert(unsigned dstStage, unsigned mapType, uint32_t srcBytes, const void* src, const char16_t*,
                            MapConvertState*, MsProgress*, TArray<uint8_t>* dst) {
    if (dstStage != MAP_STAGE_BLOAT)
        return 1;
    bool client = mapType == MAP_TYPE_CLIENT || mapType == MAP_TYPE_SERVER_EDIT;
    if (!client)
        AssertFail("Cannot bloat server collision data", ASSERT_FILE, __LINE__);
    if (src && srcBytes)
        dst->Add((const uint8_t*)src, srcBytes);
    return 1;
}

// Copied as they are: the map parameters (which the later components' bloats read) and the
// outside path library's mesh.
static int CopyConvert(unsigned dstStage, unsigned, uint32_t srcBytes, const void* src, const char16_t*,
                       MapConvertState*, MsProgress*, TArray<uint8_t>* dst) {
    if (dstStage == MAP_STAGE_BLOAT && src && srcBytes)
        dst->Add((const uint8_t*)src, srcBytes);
    return 1;
}

static const MapChunkInfo s_chunkInfo[MAP_COMPONENTS] = {
    {"Header", false, nullptr},
    {"Editor (old)", false, nullptr},
    {"Terrain", true, nullptr},
    {"Zones", true, nullptr},
    {"Props", true, nullptr},
    {"Obsolete (1)", false, nullptr},
    {"Water", true, nullptr},
    {"Mission", true, nullptr},
    {"Path", true, nullptr},
    {"Environment", true, nullptr},
    {"Locations", true, nullptr},
    {"Obsolete (2)", false, nullptr},
    {"Map Parameters", true, CopyConvert},
    {"Editor", false, nullptr},
    {"Collision", true, CollisionConvert},
    {"Light", true, nullptr},
    {"Shore", true, nullptr},
    {"Sight", true, nullptr},
    {"Sound", true, nullptr},
    {"CubeMap", true, nullptr},
    {"VisData", true, nullptr},
    {"Occluders", true, nullptr},
    {"PathEngine", true, CopyConvert},
};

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
    ASSERT(component < MAP_COMPONENTS);
    return s_chunkInfo[component].name;
}

void MapDataReportChunk(int severity, const char16_t* fileName, const char* problem, const char* componentName,
                        unsigned stage, unsigned chunkType) {
    ASSERT(stage < sizeof(s_stageText) / sizeof(s_stageText[0]));
    ASSERT(chunkType < sizeof(s_typeText) / sizeof(s_typeText[0]));
    char printable[MAP_PATH_NAME_MAX * 3 + 1];
    MapPathPrintable(fileName, printable, sizeof(printable));
    LogWrite(severity, "Map '%s' %s chunk '%s %s %s'", printable, problem, componentName, s_stageText[stage],
             s_typeText[chunkType]);
}

static bool IsMapContainer(unsigned type) {
    return type == 1 || type == 3;
}

int MapDataConvert(const char16_t* fileName, uint32_t srcBytes, const void* src, unsigned mapType,
                   unsigned dstStage, MsProgress* progress, TArray<uint8_t>* dst) {
    ASSERT(fileName && srcBytes && src);
    ASSERT(mapType < MAP_TYPES);
    ASSERT(dstStage < MAP_STAGES);
    ASSERT(mapType != MAP_TYPE_EDIT || dstStage == MAP_STAGE_RAW);
    ASSERT(dst);
    ASSERT(progress);
    dst->SetGrowthStep(CONVERT_GROWTH_STEP);
    char printable[MAP_PATH_NAME_MAX * 3 + 1];
    MapPathPrintable(fileName, printable, sizeof(printable));
    if (!IsMapContainer(RiffDataGetType(srcBytes, src))) {
        LogWrite(LOG_TYPE_ERROR, "Map '%s' is not a valid riff type", printable);
        return 0;
    }
    unsigned srcStage = dstStage == MAP_STAGE_RAW ? MAP_STAGE_RAW : dstStage - 1;
    const MapTypeInfo& type = s_mapTypes[mapType];
    // The bytes come from a server: a container that does not open is a failed file.
    HRiff srcRiff = RiffOpen(RIFF_CREATE_BORROW, srcBytes, src);
    if (!srcRiff) {
        LogWrite(LOG_TYPE_ERROR, "Map '%s' is not a valid riff type", printable);
        return 0;
    }
    HRiff dstRiff = RiffCreate(type.containerType);
    MapConvertState state = {};
    TArray<char16_t> names(NAMES_GROWTH_STEP);
    bool ok = true;
    for (unsigned i = 0; i < type.count && ok; ++i) {
        const MapComponentEntry& entry = type.components[i];
        const MapChunkInfo& info = s_chunkInfo[entry.component];
        MsProgressPush(progress, 1.f / type.count);
        names.Clear();
        const char* problem = nullptr;
        unsigned chunkType = MAP_CHUNK_TYPE_DATA;
        bool hasDependencies = false;
        if (!(entry.flags & MAP_COMPONENT_FLAG_NO_DEPENDENCIES)) {
            uint32_t id = MapChunkId(entry.component, MAP_CHUNK_TYPE_DEPENDENCIES, srcStage), bytes = 0;
            if (const void* list = RiffReadChunk(srcRiff, id, &bytes)) {
                hasDependencies = true;
                bool read = MapPathRead(bytes, list, &names);
                RiffReleaseChunk(srcRiff, id);
                if (read) {
                    names.Add(0);
                } else {
                    problem = "corrupt";
                    chunkType = MAP_CHUNK_TYPE_DEPENDENCIES;
                }
            }
        }
        if (!problem) {
            uint32_t srcId = MapChunkId(entry.component, MAP_CHUNK_TYPE_DATA, srcStage), bytes = 0;
            const void* data = RiffReadChunk(srcRiff, srcId, &bytes);
            if (!data && !hasDependencies) {
                if (!info.create)
                    problem = "missing";
            } else {
                uint32_t dstId = MapChunkId(entry.component, MAP_CHUNK_TYPE_DATA, dstStage);
                TArray<uint8_t>* chunk = RiffWriteChunkBegin(dstRiff, dstId);
                chunk->SetGrowthStep(CONVERT_GROWTH_STEP);
                int converted = info.convert ? info.convert(dstStage, mapType, bytes, data,
                                                            hasDependencies ? names.Ptr() : nullptr, &state,
                                                            progress, chunk)
                                             : 1;
                if (converted && !chunk->Count() && data)
                    chunk->Add((const uint8_t*)data, bytes);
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
    if (ok)
        RiffSave(dstRiff, dst);
    HandleClose(srcRiff);
    HandleClose(dstRiff);
    return ok ? 1 : 0;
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
        char printable[32];
        MapPathPrintable(path, printable, sizeof(printable));
        LogWrite(LOG_TYPE_ERROR, "Map '%s' could not be opened for writing", printable);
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

void MapBloatTerrainTexture(uint32_t, const void*, TArray<uint8_t>* out) {
    ASSERT(out);
    out->Clear();
}
