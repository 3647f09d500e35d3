#include "Engine/Map/MapFile.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Services/Riff.h"
#include "Engine/Map/Services/MapPath.h"
#include "Engine/Map/Locations/Locations.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestRiff.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestZones.h"
#include "Engine/Map/Zones/ZnApi.h"

#include <map>
#include <string>
#include <vector>

namespace {

class LogLines {
public:
    LogLines() : m_queue(LogQueueCreate(0)) {}
    ~LogLines() { LogQueueDestroy(m_queue); }
    std::vector<std::string> Errors() {
        std::vector<std::string> lines;
        int severity;
        while (const char16_t* text = LogQueueRead(m_queue, &severity)) {
            std::string narrow;
            for (; *text; ++text)
                narrow += *text < 128 ? (char)*text : '?';
            if (severity == LOG_TYPE_ERROR)
                lines.push_back(narrow);
        }
        return lines;
    }

private:
    LogQueue* m_queue;
};

std::string Word(uint32_t w) {
    return std::string{(char)w, (char)(w >> 8), (char)(w >> 16), (char)(w >> 24)};
}

std::string Header(uint32_t version = MAP_HEADER_VERSION) {
    return Word(MAP_HEADER_SIGNATURE) + Word(version);
}

std::string Dependencies(const std::u16string& names) {
    std::string bytes = Word(MAP_PATH_SIGNATURE) + '\1';
    for (char16_t c : names) {
        bytes.push_back((char)c);
        bytes.push_back((char)(c >> 8));
    }
    return bytes;
}

using Chunks = TestRiffChunks;

std::string Container(unsigned type, const Chunks& chunks) {
    return TestRiffMake(type, std::vector<std::pair<uint32_t, std::string>>(chunks.begin(), chunks.end()));
}

Chunks Read(const TArray<uint8_t>& file) {
    std::vector<uint32_t> ids;
    for (uint32_t stage = 0; stage < MAP_STAGES; ++stage)
        for (uint32_t type = 0; type < 2; ++type)
            for (uint32_t component = 0; component < MAP_COMPONENTS; ++component)
                ids.push_back(MapChunkId(component, type, stage));
    return TestRiffRead(file.Ptr(), file.Count(), ids);
}

uint32_t Strip(unsigned component, unsigned type = MAP_CHUNK_TYPE_DATA) {
    return MapChunkId(component, type, MAP_STAGE_STRIP);
}
uint32_t Bloat(unsigned component, unsigned type = MAP_CHUNK_TYPE_DATA) {
    return MapChunkId(component, type, MAP_STAGE_BLOAT);
}

int Convert(const std::string& file, TArray<uint8_t>* out) {
    MsProgress progress(nullptr, nullptr);
    return MapDataConvert(u"Test.map", (uint32_t)file.size(), file.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT,
                          &progress, out);
}

TEST(MapFile, ChunkIdsCarryComponentTypeAndStage) {
    EXPECT_EQ(MapChunkId(MAP_COMPONENT_TERRAIN, MAP_CHUNK_TYPE_DEPENDENCIES, MAP_STAGE_BLOAT), 0x21000002u);
    EXPECT_EQ(MapChunkId(MAP_COMPONENT_HEADER, MAP_CHUNK_TYPE_DATA, MAP_STAGE_STRIP), 0x10000000u);
    EXPECT_STREQ(MapComponentName(MAP_COMPONENT_PATH_ENGINE), "PathEngine");
}

std::string Params() {
    return TestMapParams(-3072, -3072, 3072, 3072, 0x03000000);
}

// Every chunk moves to the Bloated stage: with its bytes where its component has no convert
// handler, its dependency list written again; components the file lacks get no chunk.
TEST(MapFile, AConversionCarriesEachChunkIntoTheBloatedStage) {
    const std::u16string names(u"Tex\0Model\0", 10);
    const std::string collision = TestMapCollision({{{1, 2, 0}}}, 1);
    std::string file = Container(3, {
                                        {Strip(MAP_COMPONENT_HEADER), Header()},
                                        {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                                        {Strip(MAP_COMPONENT_LIGHT), "light"},
                                        {Strip(MAP_COMPONENT_CUBE_MAP), "cube"},
                                        {Strip(MAP_COMPONENT_CUBE_MAP, MAP_CHUNK_TYPE_DEPENDENCIES), Dependencies(names)},
                                        {Strip(MAP_COMPONENT_SOUND, MAP_CHUNK_TYPE_DEPENDENCIES), Dependencies(std::u16string(u"Snd\0", 4))},
                                        {Strip(MAP_COMPONENT_COLLISION), collision},
                                        {Strip(MAP_COMPONENT_PATH_ENGINE), "mesh"},
                                    });
    TArray<uint8_t> out;
    ASSERT_EQ(Convert(file, &out), 1);
    EXPECT_EQ(RiffDataGetType(out.Count(), out.Ptr()), 3u);
    Chunks want = {
        {Bloat(MAP_COMPONENT_HEADER), Header()},
        {Bloat(MAP_COMPONENT_MAP_PARAMETERS), Params()},
        {Bloat(MAP_COMPONENT_LIGHT), "light"},
        {Bloat(MAP_COMPONENT_CUBE_MAP), "cube"},
        {Bloat(MAP_COMPONENT_CUBE_MAP, MAP_CHUNK_TYPE_DEPENDENCIES), Dependencies(names)},
        {Bloat(MAP_COMPONENT_SOUND, MAP_CHUNK_TYPE_DEPENDENCIES), Dependencies(std::u16string(u"Snd\0", 4))},
        {Bloat(MAP_COMPONENT_COLLISION), collision},
        {Bloat(MAP_COMPONENT_PATH_ENGINE), "mesh"},
    };
    EXPECT_EQ(Read(out), want);
}

// The shipped terrain of the 6144 x 6144 map bloats; without the zones, which do not bloat
// yet, the map does not convert (before, the terrain itself was refused).
TEST(MapFile, TheTerrainBloatsAndTheMapWaitsForItsZones) {
    TestTerrain t = TestTerrainRandom(8, 64, 64);
    std::string file = Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                                     {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                                     {Strip(MAP_COMPONENT_TERRAIN), TestTerrainStripped(t)}});
    TArray<uint8_t> out;
    TestLogLines log;
    EXPECT_EQ(Convert(file, &out), 0);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Map terrain converted without zones",
                                                          "Map 'Test.map' corrupt chunk 'Terrain Stripped Data'"}));
}

// With its zones (names from their dependency list) the shipped map converts; the zones
// chunk is the one the zones' own conversion writes.
TEST(MapFile, TheTerrainAndItsZonesBloat) {
    TestTerrain t = TestTerrainRandom(8, 64, 64);
    TestZonesChunk zonesChunk;
    zonesChunk.defs = {TestZoneDef{}};
    zonesChunk.defs[0].id = 1;
    std::string zones = TestZonesStripped(zonesChunk, {{1, 3, 32768, {{100, 100}, {100, 900}, {900, 900}, {900, 100}}}});
    std::u16string names = TestZonesNames(zonesChunk.defs);
    std::string file = Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                                     {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                                     {Strip(MAP_COMPONENT_ZONES), zones},
                                     {Strip(MAP_COMPONENT_ZONES, MAP_CHUNK_TYPE_DEPENDENCIES), Dependencies(names.substr(0, names.size() - 1))},
                                     {Strip(MAP_COMPONENT_TERRAIN), TestTerrainStripped(t)}});
    TArray<uint8_t> out;
    TestLogLines log;
    int converted = Convert(file, &out);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    ASSERT_EQ(converted, 1);
    TArray<uint8_t> bloated;
    const TerrainRect rect = {-3072, -3072, 3072, 3072};
    ASSERT_EQ(ZonesBloat(rect, 0, (uint32_t)zones.size(), zones.data(), &bloated), 1);
    EXPECT_EQ(Read(out)[Bloat(MAP_COMPONENT_ZONES)], std::string((const char*)bloated.Ptr(), bloated.Count()));
}

TEST(MapFile, LocationsAreBloatedInTheConversion) {
    std::string locations = TestMapLocationsStripped({{0, {{1, 2, 64, 2}}}});
    std::string file = Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                                     {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                                     {Strip(MAP_COMPONENT_LOCATIONS), locations}});
    TArray<uint8_t> out;
    ASSERT_EQ(Convert(file, &out), 1);
    std::string bloated = Read(out)[Bloat(MAP_COMPONENT_LOCATIONS)];
    std::string want = TestMapBytes()
                           .U32(LOC_SIGNATURE)
                           .U32(0)
                           .Tag(TEST_MAP_BLOATED, 0, 2 + 16)
                           .U16(1)
                           .F32(1)
                           .F32(2)
                           .F32(2 * 0.99998474f)
                           .F32(64 * 0.024543693f)
                           .Tag(TEST_MAP_BLOATED, 255, 0);
    EXPECT_EQ(bloated, want);
}

TEST(MapFile, AFileThatIsNoMapOrLacksOrBreaksAChunkIsReportedAndYieldsNothing) {
    const struct {
        std::string file;
        const char* line;
    } cases[] = {
        {Container(2, {{Strip(MAP_COMPONENT_HEADER), Header()}}), "Map 'Test.map' is not a valid riff type"},
        {"no container", "Map 'Test.map' is not a valid riff type"},
        {Container(3, {{Strip(MAP_COMPONENT_WATER), "water"}}), "Map 'Test.map' missing chunk 'Header Stripped Data'"},
        {Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                       {Strip(MAP_COMPONENT_TERRAIN, MAP_CHUNK_TYPE_DEPENDENCIES), Word(1234) + '\1'}}),
         "Map 'Test.map' corrupt chunk 'Terrain Stripped Dependencies'"},
        {Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()}, {Strip(MAP_COMPONENT_MAP_PARAMETERS), "short"}}),
         "Map 'Test.map' corrupt chunk 'Map Parameters Stripped Data'"},
        // A terrain chunk that is not one does not convert.
        {Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                       {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                       {Strip(MAP_COMPONENT_TERRAIN), "terrain"}}),
         "Map 'Test.map' corrupt chunk 'Terrain Stripped Data'"},
        {Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                       {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                       {Strip(MAP_COMPONENT_COLLISION), TestMapCollision({{{1, 2, 0}, {3, 4, 0}}}, 1)}}),
         "Map 'Test.map' corrupt chunk 'Collision Stripped Data'"},
        {Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                       {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                       {Strip(MAP_COMPONENT_LOCATIONS), "bad"}}),
         "Map 'Test.map' corrupt chunk 'Locations Stripped Data'"},
        {Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                       {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                       {Strip(MAP_COMPONENT_PATH), "path"}}),
         "Map 'Test.map' corrupt chunk 'Path Stripped Data'"},
    };
    for (const auto& c : cases) {
        LogLines log;
        TArray<uint8_t> out;
        EXPECT_EQ(Convert(c.file, &out), 0) << c.line;
        EXPECT_EQ(out.Count(), 0u) << c.line;
        std::vector<std::string> errors = log.Errors();
        ASSERT_FALSE(errors.empty()) << c.line;
        EXPECT_EQ(errors.back(), c.line);
    }
}

// The conversion gives each component an equal share of the progress, to the end.
std::vector<float> s_values;
void Record(void*, void*, float value) {
    s_values.push_back(value);
}

// The download's entry bloats the map into stream 1 of its file id; stream 0 is the
// downloaded copy's, left to the file client.
TEST(MapFile, ADownloadedMapIsBloatedIntoItsStreamOne) {
    TestDataArchive data;
    ASSERT_TRUE(data.Create("MapFileTest"));
    std::string file = Container(3, {{Strip(MAP_COMPONENT_HEADER), Header()},
                                     {Strip(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                                     {Strip(MAP_COMPONENT_WATER), "w"}});
    s_values.clear();
    EXPECT_EQ(MapBloatForDownload(0x5001, (uint32_t)file.size(), file.data(), nullptr, Record, nullptr), 1);
    ASSERT_FALSE(s_values.empty());
    for (size_t i = 1; i < s_values.size(); ++i)
        EXPECT_GE(s_values[i], s_values[i - 1]);
    EXPECT_NEAR(s_values.back(), 1.f, 1e-5);
    std::string stored = data.Read(0x5001, 1);
    ASSERT_FALSE(stored.empty());
    TArray<uint8_t> bloated;
    bloated.Add((const uint8_t*)stored.data(), (unsigned)stored.size());
    EXPECT_EQ(Read(bloated), (Chunks{{Bloat(MAP_COMPONENT_HEADER), Header()},
                                     {Bloat(MAP_COMPONENT_MAP_PARAMETERS), Params()},
                                     {Bloat(MAP_COMPONENT_WATER), "w"}}));
    EXPECT_FALSE(FileArchiveHasFile(nullptr, 0x5001, 0));
    // A map that does not convert writes nothing.
    std::string broken = Container(3, {{Strip(MAP_COMPONENT_WATER), "w"}});
    EXPECT_EQ(MapBloatForDownload(0x5002, (uint32_t)broken.size(), broken.data(), nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(FileArchiveHasFile(nullptr, 0x5002, 1));
}

TEST(MapFile, ATerrainTextureIsKeptAsItCame) {
    TArray<uint8_t> out;
    out.Add((const uint8_t*)"old", 3);
    MapBloatTerrainTexture(8, "MTTXdata", &out);
    EXPECT_EQ(out.Count(), 0u);
}

TEST(MapFileDeathTest, AnEditMapConvertsOnlyToTheRawStage) {
    std::string file = Container(1, {{Strip(MAP_COMPONENT_HEADER), Header()}});
    MsProgress progress(nullptr, nullptr);
    TArray<uint8_t> out;
    EXPECT_DEATH(MapDataConvert(u"Test.map", (uint32_t)file.size(), file.data(), MAP_TYPE_EDIT, MAP_STAGE_BLOAT,
                                &progress, &out),
                 "mapType != MAP_TYPE_EDIT");
}

}  // namespace
