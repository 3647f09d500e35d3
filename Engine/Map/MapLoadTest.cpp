#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapMissionBounds.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

using Chunks = std::vector<TestMapChunk>;

Chunks Bloated(Chunks more = {}) {
    Chunks chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.insert(chunks.end(), more.begin(), more.end());
    return chunks;
}

TestMapChunk Data(unsigned component, const std::string& bytes, unsigned stage = TEST_MAP_BLOATED) {
    return {component, TEST_MAP_DATA, stage, bytes};
}

TestMapChunk Names(unsigned component, const std::u16string& names, unsigned stage = TEST_MAP_BLOATED) {
    return {component, TEST_MAP_DEPENDENCIES, stage, TestMapDependencies(names)};
}

MapObject* Load(const std::string& file) {
    MsProgress progress(nullptr, nullptr);
    return MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
}

TEST(MapLoad, TheSmallestMapLoadsWithEmptyComponents) {
    TestLogLines log;
    MapObject* map = Load(TestMapFileMake(3, Bloated()));
    ASSERT_TRUE(map);
    EXPECT_TRUE(log.ReadErrors().empty());
    EXPECT_EQ(map->params.right, 3072.f);
    // Absent components are made empty; the visibility heights stay absent.
    EXPECT_TRUE(map->water && map->sound && map->environment && map->terrain && map->zones && map->props);
    EXPECT_TRUE(map->path && map->pathEngine && map->collision && map->light && map->locations);
    EXPECT_FALSE(map->visData);
    EXPECT_EQ(map->sound->environment, map->environment);
    EXPECT_EQ(map->zones->terrain, map->terrain);
    EXPECT_EQ(map->terrain->bounds.x0, -3072.f);
    EXPECT_EQ(map->terrain->dims[0], 64u);
    EXPECT_EQ(map->mission.starts[0].Count(), 1u);
    MapDataDestroy(map);
}

TEST(MapLoad, AFileThatFailsIsReportedOnceAndYieldsNothing) {
    const struct {
        std::string file;
        std::vector<std::string> errors;
    } cases[] = {
        {TestMapFileMake(3, {Data(0, TestMapHeader(2)), Data(12, TestMapParams(0, 0, 3072, 3072, 0))}),
         {"Map incorrect header version (found 2, expected 3)", "Map 'Test.map' corrupt chunk 'Header Bloated Data'"}},
        {TestMapFileMake(3, {Data(12, TestMapParams(0, 0, 3072, 3072, 0))}),
         {"Map 'Test.map' missing chunk 'Header Bloated Data'"}},
        {TestMapFileMake(2, Bloated()), {"Map 'Test.map' is not a valid riff type"}},
        {TestMapFileMake(3, TestMapSmallest(TEST_MAP_STRIPPED)), {"Map 'Test.map' missing chunk 'Header Bloated Data'"}},
        {TestMapFileMake(3, Bloated({Data(MAP_COMPONENT_LIGHT, "LITE")})),
         {"Map 'Test.map' corrupt chunk 'Light Bloated Data'"}},
        {TestMapFileMake(3, Bloated({Data(MAP_COMPONENT_MISSION, TestMapMission({}, {}, {}).substr(0, 28))})),
         {"Map 'Test.map' corrupt chunk 'Mission Bloated Data'"}},
        {TestMapFileMake(3, Bloated({{MAP_COMPONENT_WATER, TEST_MAP_DEPENDENCIES, TEST_MAP_BLOATED, "MapP"}})),
         {"MapPath: Invalid size", "Map 'Test.map' corrupt chunk 'Water Bloated Dependencies'"}},
        // A rectangle no terrain can cover is bad data, not a stop.
        {TestMapFileMake(3, {Data(0, TestMapHeader()), Data(12, TestMapParams(0, 0, 1e9f, 3072, 0))}),
         {"Map 'Test.map' corrupt chunk 'Map Parameters Bloated Data'"}},
        {TestMapFileMake(3, {Data(0, TestMapHeader()), Data(12, TestMapParams(10, 0, 0, 3072, 0))}),
         {"Map 'Test.map' corrupt chunk 'Map Parameters Bloated Data'"}},
        {TestMapFileMake(3, {Data(0, TestMapHeader()), Data(12, TestMapParams(-1.7e36f, 0, -1.7e36f, 3072, 0))}),
         {"Map 'Test.map' corrupt chunk 'Map Parameters Bloated Data'"}},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        EXPECT_FALSE(Load(c.file)) << c.errors.back();
        EXPECT_EQ(log.ReadErrors(), c.errors);
    }
}

std::vector<unsigned> s_destroyed;
void Trace(unsigned component) {
    s_destroyed.push_back(component);
}

// The least terrain refuses its chunk: the components before it go, in reverse order.
TEST(MapLoad, AFailingComponentDestroysThoseBeforeItButNotItself) {
    s_destroyed.clear();
    IMapSetDestroyTrace(Trace);
    TestLogLines log;
    EXPECT_FALSE(Load(TestMapFileMake(3, Bloated({Data(MAP_COMPONENT_TERRAIN, "terrain")}))));
    IMapSetDestroyTrace(nullptr);
    EXPECT_EQ(s_destroyed, (std::vector<unsigned>{MAP_COMPONENT_CUBE_MAP, MAP_COMPONENT_COLLISION, MAP_COMPONENT_ZONES,
                                                   MAP_COMPONENT_PROPS}));
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Terrain: Failed to import data.",
                                                          "Map 'Test.map' corrupt chunk 'Terrain Bloated Data'"}));
}

// The terrain chunk of the 6144 x 6144 map: 64 x 64 samples from its west and north edges.
TEST(MapLoad, AMapLoadsItsTerrain) {
    TestTerrain t = TestTerrainRandom(9, 64, 64);
    std::vector<uint8_t> intensity(64 * 64, 77);
    TestLogLines log;
    MapObject* map = Load(TestMapFileMake(
        3, Bloated({Data(MAP_COMPONENT_TERRAIN, TestTerrainBloated(t, intensity)),
                    Names(MAP_COMPONENT_TERRAIN, std::u16string(u"Grass.tex\0Rock.tex\0", 19))})));
    // The tile files are not there: each is the solid white tile.
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{
                                    "Terrain texture 'Grass.tex' failed to load.Solid texture substituted.",
                                    "Terrain texture 'Rock.tex' failed to load.Solid texture substituted."}));
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->terrain);
    EXPECT_EQ(map->zones->terrain, map->terrain);
    EXPECT_EQ(map->terrain->dims[0], 64u);
    EXPECT_EQ(map->terrain->bounds.x0, -3072.f);
    EXPECT_EQ(SampleGridAt(map->terrain->mapMgr.heights, 33, 2), (float)t.heights[1024 + 2 * 32 + 1]);
    EXPECT_EQ(SampleGridAt(map->terrain->mapMgr.intensity, 64, 64), 77);
    EXPECT_EQ(map->terrain->texMgr.tiles.Count(), 2u);
    MapDataDestroy(map);
}

// Only names: the handler is called with no data and the list; the environment's load hands
// it the terrain and gives it to the zones.
TEST(MapLoad, DependenciesWithoutDataReachTheLoadHandler) {
    MapObject* map = Load(TestMapFileMake(3, Bloated({Names(MAP_COMPONENT_ENVIRONMENT, std::u16string(u"Sky\0", 4))})));
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->environment);
    EXPECT_EQ(map->environment->terrain, map->terrain);
    EXPECT_EQ(map->zones->environment, map->environment);
    MapDataDestroy(map);
}

TEST(MapLoad, BadVisibilityHeightsLeaveNoneAndTheMapLoads) {
    TestLogLines log;
    MapObject* map = Load(TestMapFileMake(3, Bloated({Data(MAP_COMPONENT_VIS_DATA, "VISD")})));
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->visData);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    MapDataDestroy(map);
    // Four chunks of no data: the smallest map is 2 x 2 chunks.
    std::string heights = TestMapVisData(5, TestMapBytes().U32(~0u).U32(~0u).U32(~0u).U32(~0u));
    map = Load(TestMapFileMake(3, Bloated({Data(MAP_COMPONENT_VIS_DATA, heights)})));
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->visData);
    MapDataDestroy(map);
}

TEST(MapLoad, TheMaterialModeFollowsTheLoadedParameters) {
    const struct {
        uint32_t flags;
        int mode;
    } cases[] = {{0x03000000, 1}, {0x01000000, 0}, {0, 0}, {0x03000000, 1}};
    for (const auto& c : cases) {
        MapSetModelMaterialMode(7);
        MapObject* map = Load(TestMapFileMake(3, {Data(0, TestMapHeader()), Data(12, TestMapParams(0, 0, 3072, 3072, c.flags))}));
        ASSERT_TRUE(map);
        EXPECT_EQ(MapGetModelMaterialMode(), c.mode) << c.flags;
        MapDataDestroy(map);
        EXPECT_EQ(MapGetModelMaterialMode(), 0);
    }
    MapSetModelMaterialMode(7);
    EXPECT_FALSE(Load(TestMapFileMake(3, {Data(12, TestMapParams(0, 0, 3072, 3072, 0x03000000))})));
    EXPECT_EQ(MapGetModelMaterialMode(), 0);
}

TEST(MapLoad, AConvertedFileLoads) {
    // Water absent: none is written and the Bloated map gets an empty one.
    std::string stripped = TestMapFileMake(3, TestMapSmallest(TEST_MAP_STRIPPED));
    MsProgress progress(nullptr, nullptr);
    TArray<uint8_t> bloated;
    ASSERT_EQ(MapDataConvert(u"Test.map", (uint32_t)stripped.size(), stripped.data(), MAP_TYPE_CLIENT,
                             MAP_STAGE_BLOAT, &progress, &bloated),
              1);
    MapObject* map = Load(std::string((const char*)bloated.Ptr(), bloated.Count()));
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->water);
    MapDataDestroy(map);
}

TEST(MapLoad, TheCurrentMapAnswersForItsMission) {
    std::string mission = TestMapMission({{5, 6, 0, 1}, {7, 8, 0, 2}}, {}, {});
    MapObject* map = Load(TestMapFileMake(3, Bloated({Data(MAP_COMPONENT_MISSION, mission)})));
    ASSERT_TRUE(map);
    PropSetSlot(PROP_SLOT_MAP, map);
    EXPECT_EQ(MapGetMissionStartCount(0), 2u);
    EXPECT_EQ(MapGetMissionStart(0, 1)->x, 7.f);
    EXPECT_FALSE(MapGetMissionStart(0, 2));
    EXPECT_EQ(MapGetMissionStartCount(2), 0u);
    Vec3 eye, target;
    MapGetMissionCamera(&eye, &target);
    EXPECT_EQ(eye.x, 1.f);
    EXPECT_EQ(target.z, 6.f);
    Vec3 boundsEye{}, boundsTarget{};
    ASSERT_TRUE(MapGetMissionBounds(&boundsEye, &boundsTarget));
    EXPECT_EQ(boundsEye.x, eye.x);
    EXPECT_EQ(boundsEye.z, eye.z);
    EXPECT_EQ(boundsTarget.x, target.x);
    EXPECT_EQ(boundsTarget.z, target.z);
    EXPECT_DEATH(MapGetMissionStartCount(3), "type < MAP_MISSION_START_TYPES");
    PropSetSlot(PROP_SLOT_MAP, nullptr);
    // Without a map the bounds say so and leave the points alone.
    Vec3 untouched{9, 9, 9};
    EXPECT_FALSE(MapGetMissionBounds(&untouched, &untouched));
    EXPECT_EQ(untouched.x, 9.f);
    MapDataDestroy(map);
}

TEST(MapLoad, AnEmptyMapIsCreatedForTheNullName) {
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapLoad(u"(null)", MAP_TYPE_CLIENT, 0, nullptr, &progress);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->params.left, -3072.f);
    EXPECT_EQ(map->params.top, -3072.f);
    EXPECT_EQ(map->params.right, 3072.f);
    EXPECT_EQ(map->params.bottom, 3072.f);
    EXPECT_EQ(map->terrain->dims[0], 64u);
    EXPECT_FALSE(map->visData);
    MapDataDestroy(map);
}

TEST(MapLoad, AnEmptyMapOfAnySizeHasItsProgressToTheEnd) {
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapDataCreate(MAP_TYPE_CLIENT, Vec2{9216, 6144}, &progress);
    EXPECT_EQ(map->params.right, 6144.f);
    EXPECT_EQ(map->terrain->dims[0], 96u);
    EXPECT_EQ(map->terrain->dims[1], 64u);
    EXPECT_NEAR(progress.Value(), 1.f, 1e-5);
    MapDataDestroy(map);
    EXPECT_DEATH(MapDataCreate(MAP_TYPES, Vec2{6144, 6144}, &progress), "type < MAP_TYPES");
}

void WriteStream(uint32_t fileId, unsigned stream, const std::string& bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, bytes.data(), (uint32_t)bytes.size()));
    HandleClose(file);
}

std::u16string ArchivePath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

std::vector<std::string> Perf(TestLogLines* log) {
    std::vector<std::string> lines;
    for (const std::string& line : log->Read())
        if (line.rfind("1:", 0) == 0)
            lines.push_back(line.substr(2));
    return lines;
}

TEST(MapLoad, ADamagedLocalCopyIsRepairedFromTheDownloadedOne) {
    TestDataArchive data;
    ASSERT_TRUE(data.Create("MapLoadTest"));
    const uint32_t fileId = 0x5001;
    WriteStream(fileId, 0, TestMapFileMake(3, TestMapSmallest(TEST_MAP_STRIPPED)));
    WriteStream(fileId, 1, "damaged");
    TestLogLines log;
    MsProgress progress(nullptr, nullptr);
    TArray<uint8_t> cache;
    MapObject* map = MapLoad(ArchivePath(fileId).c_str(), MAP_TYPE_CLIENT, 0, &cache, &progress);
    ASSERT_TRUE(map);
    MapDataDestroy(map);
    EXPECT_EQ(Perf(&log), (std::vector<std::string>{"Map file '0x005001' failed to load.  Attempting to re-bloat."}));
    std::string repaired = data.Read(fileId, 1);
    EXPECT_EQ(repaired, TestMapFileMake(3, TestMapSmallest(TEST_MAP_BLOATED)));
    EXPECT_EQ(std::string((const char*)cache.Ptr(), cache.Count()), repaired);
    // The cache alone supplies the next load.
    WriteStream(fileId, 1, "damaged again");
    map = MapLoad(ArchivePath(fileId).c_str(), MAP_TYPE_CLIENT, 0, &cache, &progress);
    ASSERT_TRUE(map);
    MapDataDestroy(map);
    EXPECT_TRUE(Perf(&log).empty());
}

TEST(MapLoad, TheRepairIsTriedOnce) {
    TestDataArchive data;
    ASSERT_TRUE(data.Create("MapLoadTest"));
    const uint32_t fileId = 0x5002;
    // Light has no convert handler: its bad chunk is carried over and fails the load again.
    Chunks chunks = TestMapSmallest(TEST_MAP_STRIPPED);
    chunks.push_back(Data(MAP_COMPONENT_LIGHT, "bad", TEST_MAP_STRIPPED));
    WriteStream(fileId, 0, TestMapFileMake(3, chunks));
    WriteStream(fileId, 1, "damaged");
    TestLogLines log;
    MsProgress progress(nullptr, nullptr);
    EXPECT_FALSE(MapLoad(ArchivePath(fileId).c_str(), MAP_TYPE_CLIENT, 0, nullptr, &progress));
    std::vector<std::string> lines = log.Read();
    unsigned rebloats = 0;
    for (const std::string& line : lines)
        rebloats += line.find("Attempting to re-bloat") != std::string::npos;
    EXPECT_EQ(rebloats, 1u);
    EXPECT_EQ(lines.back(), "2:Map '0x005002' failed to load");
    // Nothing downloaded: nothing to repair from.
    EXPECT_FALSE(MapLoad(ArchivePath(0x5003).c_str(), MAP_TYPE_CLIENT, 0, nullptr, &progress));
}

TEST(MapLoad, AFileOnDiskLoadsWithoutRepair) {
    TestDataArchive data;
    data.MakeFolder("MapLoadTest");
    std::filesystem::path path = data.Folder() / "Test.map";
    std::string file = TestMapFileMake(3, Bloated());
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapLoad(path.u16string().c_str(), MAP_TYPE_CLIENT, 0, nullptr, &progress);
    ASSERT_TRUE(map);
    MapDataDestroy(map);
    TestLogLines log;
    std::filesystem::path missing = data.Folder() / "Missing.map";
    EXPECT_FALSE(MapLoad(missing.u16string().c_str(), MAP_TYPE_CLIENT, 0, nullptr, &progress));
    EXPECT_TRUE(Perf(&log).empty());
}

}  // namespace

TEST(MapLoad, TheWaterChunkGivesItsQualityAndNoiseLayers) {
    std::u16string names;
    for (int i = 0; i < 32; ++i)
        names += u"Water/Noise" + std::u16string(1, (char16_t)(u'A' + i)) + u".dds" + std::u16string(1, 0);
    const std::string low("\x01\0\0\0\0", 5);
    struct Case {
        Chunks water;
        uint32_t quality;
        size_t nameUnits;
        size_t errors;
    } cases[] = {
        {{Data(MAP_COMPONENT_WATER, low), Names(MAP_COMPONENT_WATER, names)}, 0, names.size(), 0},
        // The list alone: high quality.
        {{Names(MAP_COMPONENT_WATER, names)}, 1, names.size(), 0},
        // A short list is logged and leaves one-colour layers; the map loads.
        {{Data(MAP_COMPONENT_WATER, low), Names(MAP_COMPONENT_WATER, std::u16string(u"a.dds\0b.dds\0", 12))}, 0, 2, 1},
    };
    for (const Case& c : cases) {
        TestLogLines log;
        MapObject* map = Load(TestMapFileMake(3, Bloated(c.water)));
        ASSERT_TRUE(map);
        EXPECT_EQ(map->water->reflectQuality, c.quality);
        EXPECT_EQ(map->water->noiseNames.Count(), c.nameUnits);
        EXPECT_EQ(log.ReadErrors().size(), c.errors);
        MapDataDestroy(map);
    }
}
