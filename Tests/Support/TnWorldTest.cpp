// The generated world loads with the program's own loaders: the shipped map bloats and loads
// with its terrain, path data, environment and spawn points; the models expand and load with
// their sequences; the composite data name them; the sound files parse; the audio decodes;
// the string files decode.

#include "Base/Rtl/File.h"
#include "Client/Composite/CpsData.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstText.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Mem.h"
#include "Client/Const/Programmer/ConstEula.h"
#include "Client/Const/Programmer/ConstFont.h"
#include "Client/Ui/Account/ActDlgEula.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Gr/Fnt/FntGlyph.h"
#include "Engine/Map/Environment/Env.h"
#include "Client/Ui/Pregame/UiPregame.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/MapMission.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainQuery.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Text/TextFile.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestRiff.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/TnWorldData.h"
#include "Tests/Support/TnWorldFiles.h"
#include "Tests/Support/TnWorldFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

static_assert(TN_WORLD_SOUND_FILE_ID == UI_PREGAME_START_SOUND_FILE, "the pre-game's start sound");
static_assert(TN_WORLD_MUSIC_FILE_ID == UI_PREGAME_MUSIC_FILE, "the pre-game's music");
static_assert(TN_WORLD_UI_EFFECTS_FILE_ID == MODEL_EFFECTS_UI_FILE_ID, "the interface's material effects");

namespace {

std::u16string ArchivePath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

// The world as the generator writes it and the stand-in reads it back, by base id.
class TnWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // The build keeps an archive of its own while it runs: the test's comes after.
        std::vector<TnWorldFile> built;
        std::string error;
        ASSERT_TRUE(TnWorldBuild(&built, &error)) << error;
        ASSERT_TRUE(m_data.Create("TnWorldTest"));
        ASSERT_TRUE(TnWorldFilesWrite(m_data.Folder() / "world", built, &error)) << error;
        std::vector<TnWorldFile> read;
        ASSERT_TRUE(TnWorldFilesRead(m_data.Folder() / "world", &read, &error)) << error;
        ASSERT_EQ(read.size(), built.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].baseId, built[i].baseId);
            EXPECT_EQ(read[i].bytes, built[i].bytes);
            EXPECT_EQ(read[i].needs, built[i].needs);
            m_files[read[i].baseId] = read[i];
        }
        m_list = read;
    }

    const std::string& Bytes(uint32_t baseId) {
        EXPECT_TRUE(m_files.count(baseId)) << std::hex << baseId;
        return m_files[baseId].bytes;
    }
    // Stores the file in the archive as the download leaves it before expansion.
    void Store(uint32_t baseId) { ASSERT_TRUE(TestModelWriteArchive(baseId, 0, Bytes(baseId))); }

    TestDataArchive m_data;
    std::map<uint32_t, TnWorldFile> m_files;
    std::vector<TnWorldFile> m_list;  // in the index's order
};

// Every file comes after the files it needs, and every need is a file of the world: the
// dependency table the stand-in makes of them loads, and the download fetches in order.
TEST_F(TnWorld, EveryFileFollowsTheFilesItNeeds) {
    std::set<uint32_t> seen;
    for (const TnWorldFile& file : m_list) {
        for (uint32_t need : file.needs)
            EXPECT_TRUE(seen.count(need)) << std::hex << file.baseId << " needs " << need;
        EXPECT_TRUE(seen.insert(file.baseId).second) << std::hex << file.baseId;
        EXPECT_FALSE(file.bytes.empty()) << file.what;
    }
    for (uint32_t id : {TN_WORLD_MAP_FILE_ID, TN_WORLD_COMPOSITE_FILE_ID, TN_WORLD_SKELETON_FILE_ID,
                        TN_WORLD_BODY_FILE_ID, TN_WORLD_ANIMATION_FILE_ID, TN_WORLD_SOUND_FILE_ID,
                        TN_WORLD_MUSIC_FILE_ID, TN_WORLD_SOUND_CATEGORY_FILE_ID, TN_WORLD_SOUND_REVERB_FILE_ID,
                        TN_WORLD_PROP_FILE_ID, TN_WORLD_TILE_FILE_ID, TN_WORLD_SKY_FILE_ID,
                        TN_WORLD_UI_EFFECTS_FILE_ID})
        EXPECT_TRUE(seen.count(id)) << std::hex << id;
}

TEST_F(TnWorld, AnIndexThatNamesAMissingFileReadsAsNoWorld) {
    std::filesystem::path folder = m_data.Folder() / "world";
    std::filesystem::remove(folder / "00700001.bin");
    std::vector<TnWorldFile> files;
    std::string error;
    EXPECT_FALSE(TnWorldFilesRead(folder, &files, &error));
    EXPECT_NE(error.find("00700001.bin"), std::string::npos) << error;
    EXPECT_FALSE(TnWorldFilesRead(m_data.Folder() / "nothing", &files, &error));
}

// The shipped map bloats as the download does, its crate model and tiles stored first, and
// loads: the terrain over the whole map, the path data valid (their figure is the client's own
// build), the environment with the pond's water, the three props and both starts.
TEST_F(TnWorld, TheMapBloatsAndLoadsWithTerrainPathSkyWaterAndProps) {
    const std::string& shipped = Bytes(TN_WORLD_MAP_FILE_ID);
    TestLogLines log;
    Store(TN_WORLD_PROP_FILE_ID);
    const std::string& crate = Bytes(TN_WORLD_PROP_FILE_ID);
    ASSERT_EQ(ModelFileBloat(TN_WORLD_PROP_FILE_ID, (uint32_t)crate.size(), crate.data(), nullptr), 1);
    // The terrain's tiles and the sky, generated pictures the download stores as they come.
    for (unsigned i = 0; i < TN_WORLD_TILES; ++i) {
        EXPECT_EQ(Bytes(TN_WORLD_TILE_FILE_ID + i).substr(0, 4), "DDS ") << i;
        Store(TN_WORLD_TILE_FILE_ID + i);
    }
    Store(TN_WORLD_SKY_FILE_ID);
    MsProgress progress(nullptr, nullptr);
    TArray<uint8_t> bloated;
    ASSERT_EQ(MapDataConvert(u"TnWorld.map", (uint32_t)shipped.size(), shipped.data(), MAP_TYPE_CLIENT,
                             MAP_STAGE_BLOAT, &progress, &bloated),
              1);
    MsProgress loading(nullptr, nullptr);
    std::unique_ptr<MapObject, void (*)(MapObject*)> map(
        MapDataLoad(MAP_TYPE_CLIENT, u"TnWorld.map", 0, bloated.Count(), bloated.Ptr(), &loading), MapDataDestroy);
    ASSERT_TRUE(map);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    EXPECT_TRUE(map->terrain);
    EXPECT_TRUE(map->environment);
    EXPECT_TRUE(map->water);
    ASSERT_TRUE(map->path);
    EXPECT_TRUE(PathIsDataValid(map->path));
    // The spawn points, the other agents' walk and the corners of the walkable square stand
    // on the ground's path plane.
    const float w = TN_WORLD_WALK_HALF;
    for (Vec2 p : {Vec2{TN_WORLD_SPAWN_X, TN_WORLD_SPAWN_Y}, Vec2{TN_WORLD_OTHER_X, TN_WORLD_OTHER_Y},
                   Vec2{TN_WORLD_WALK_TO_X, TN_WORLD_WALK_TO_Y}, Vec2{-w, -w}, Vec2{w, -w}, Vec2{w, w},
                   Vec2{-w, w}}) {
        PathPosition at = {p, 0, nullptr};
        EXPECT_TRUE(PathLocate(map->path, &at)) << p.x << "," << p.y;
        EXPECT_TRUE(PathCheckPosition(map->path, at)) << p.x << "," << p.y;
    }
    EXPECT_FLOAT_EQ(map->params.left, -TN_WORLD_MAP_HALF);
    EXPECT_FLOAT_EQ(map->params.right, TN_WORLD_MAP_HALF);
    ASSERT_TRUE(map->props);
    EXPECT_EQ(PropsGetCount(map->props), 3u);
    EXPECT_FLOAT_EQ(EnvGetWaterAltitude(map->environment), -TN_WORLD_WATER_Z);
    // The sky dome's texture is the world's generated gradient.
    const char16_t* sky = map->environment->envGlobal.sky.skyTexture;
    ASSERT_TRUE(sky);
    EXPECT_EQ(std::u16string(sky), ArchivePath(TN_WORLD_SKY_FILE_ID));
    EXPECT_EQ(Bytes(TN_WORLD_SKY_FILE_ID).substr(0, 4), "DDS ");
    PropSetSlot(PROP_SLOT_MAP, map.get());
    EXPECT_EQ(MapGetMissionStartCount(0), 2u);
    EXPECT_EQ(MapGetMissionStart(0, 0)->x, TN_WORLD_SPAWN_X);
    PropSetSlot(PROP_SLOT_MAP, nullptr);
    // The ground is flat over the middle and under the water at the east edge (vertices; up
    // is -z), the water's surface below the flat ground.
    for (uint32_t v : {8u, 32u, 50u})
        EXPECT_FLOAT_EQ(TerrainGetHeight(map->terrain, v, v), TN_WORLD_GROUND_Z) << v;
    EXPECT_GT(TerrainGetHeight(map->terrain, 62, 32), TN_WORLD_WATER_Z);
    EXPECT_GT(TN_WORLD_WATER_Z, TN_WORLD_GROUND_Z);
    ModelFileCacheShutdown();
}

// The download's expansion of the three model files, dependencies first, then the loader:
// the skeleton holds its own idle and the animation file's two moving sequences.
TEST_F(TnWorld, TheCharacterModelsExpandAndLoadWithTheirSequences) {
    TestLogLines log;
    for (uint32_t id : {TN_WORLD_ANIMATION_FILE_ID, TN_WORLD_SKELETON_FILE_ID, TN_WORLD_BODY_FILE_ID}) {
        Store(id);
        const std::string& bytes = Bytes(id);
        ASSERT_EQ(ModelFileBloat(id, (uint32_t)bytes.size(), bytes.data(), nullptr), 1) << std::hex << id;
    }
    ModelSkeleton* skeleton = nullptr;
    ModelFileLoad(ArchivePath(TN_WORLD_SKELETON_FILE_ID).c_str(), nullptr, &skeleton, nullptr);
    ASSERT_TRUE(skeleton);
    ASSERT_TRUE(skeleton->IsValid());
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < skeleton->m_seqCount; ++i)
        ids.push_back(skeleton->sequences[i].sequenceId);
    std::sort(ids.begin(), ids.end());
    std::vector<uint32_t> expected = {TN_WORLD_SEQ_IDLE, TN_WORLD_SEQ_WALK, TN_WORLD_SEQ_RUN};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    // A player's skeleton: the four link points of the composite's items.
    EXPECT_EQ(skeleton->actionPointCount, 4u);
    ModelGeometry* body = nullptr;
    ModelFileLoad(ArchivePath(TN_WORLD_BODY_FILE_ID).c_str(), &body, nullptr, nullptr);
    ASSERT_TRUE(body);
    EXPECT_GT(body->m_geoCount, 0u);
    // A composite takes a part only when its vertices carry a position, a group and a normal,
    // and no colour: else the character is drawn without its body.
    for (uint32_t i = 0; i < body->m_geoCount; ++i) {
        ModelFileGeoset h;
        memcpy(&h, body->m_geoHdrs.records[i], sizeof(h));
        EXPECT_TRUE(h.vertexFormat & GR_FVF_POSITION) << i;
        EXPECT_TRUE(h.vertexFormat & GR_FVF_GROUP) << i;
        EXPECT_TRUE(h.vertexFormat & GR_FVF_NORMAL) << i;
        EXPECT_FALSE(h.vertexFormat & GR_FVF_DIFFUSE) << i;
    }
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    ModelFileCacheShutdown();
}

// The pre-game scene's models expand and load as the scene's start loads them, each with
// something to draw (a model without geometry shows the engine's placeholder), and the
// landscape has the characters' standing place.
TEST_F(TnWorld, ThePregameSceneModelsExpandAndLoadWithTheStandingPlace) {
    TestLogLines log;
    const uint32_t ids[] = {TN_WORLD_PREGAME_LANDSCAPE_FILE_ID, TN_WORLD_PREGAME_HEAD_FILE_ID,
                            TN_WORLD_PREGAME_DETAIL_LOW_FILE_ID, TN_WORLD_PREGAME_DETAIL_HIGH_FILE_ID,
                            TN_WORLD_PREGAME_GLOW_FILE_ID, TN_WORLD_PREGAME_AURA_FILE_ID,
                            TN_WORLD_PREGAME_STONE_FILE_IDS[0], TN_WORLD_PREGAME_STONE_FILE_IDS[1],
                            TN_WORLD_PREGAME_SKY_FILE_ID};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        Store(id);
        const std::string& bytes = Bytes(id);
        ASSERT_EQ(ModelFileBloat(id, (uint32_t)bytes.size(), bytes.data(), nullptr), 1);
        ModelGeometry* geometry = nullptr;
        ModelSkeleton* skeleton = nullptr;
        ModelFileLoad(ArchivePath(id).c_str(), &geometry, &skeleton, nullptr);
        ASSERT_TRUE(geometry && skeleton);
        EXPECT_GT(geometry->m_geoCount, 0u);
        EXPECT_TRUE(skeleton->IsValid());
        unsigned placements = 0;
        for (uint32_t i = 0; i < skeleton->actionPointCount; ++i) {
            const ModelFileActionPoint& point = skeleton->actionPoints[i];
            if (point.key != TN_WORLD_PREGAME_PLACEMENT_KEY)
                continue;
            ++placements;
            EXPECT_EQ(point.offset[0], 0);
            EXPECT_EQ(point.offset[1], 0);
            EXPECT_EQ(point.offset[2], 0);
        }
        EXPECT_EQ(placements, id == TN_WORLD_PREGAME_LANDSCAPE_FILE_ID ? 1u : 0u);
    }
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    ModelFileCacheShutdown();
}

// The interface's material effects load by their file id as the interface's start does.
TEST_F(TnWorld, TheInterfaceEffectsLoad) {
    Store(TN_WORLD_UI_EFFECTS_FILE_ID);
    TestLogLines log;
    ModelEffectsLoad(TN_WORLD_UI_EFFECTS_FILE_ID, nullptr);
    EXPECT_TRUE(ModelEffectGetTableById()->loaded);
    EXPECT_EQ(ModelEffectGetTableById()->colorTextures.size(), 1u);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    ModelEffectsClearAll();
}

// The composite data give the character's profession a skeleton, faces and hair of either
// sex, each naming the world's model files.
TEST_F(TnWorld, TheCompositeDataNameTheCharactersModels) {
    const std::string& bytes = Bytes(TN_WORLD_COMPOSITE_FILE_ID);
    ASSERT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));
    EXPECT_EQ(CompositeDataGetRaceCount(), 1u);
    // Skeleton, the four base parts, emblem, face and hair of sex 1 and 0.
    for (unsigned type : {1u, 3u, 4u, 5u, 6u, 9u, 10u, 11u, 12u, 13u}) {
        unsigned count = 0;
        const uint16_t* ids = CompositeDataGetIds(type, 0, TN_WORLD_PROFESSION, &count);
        ASSERT_EQ(count, 1u) << type;
        const CompositeRecord* record = CompositeDataGetRecord(ids[0]);
        EXPECT_EQ(CompositeRecordGetType(*record), type);
        EXPECT_EQ(CompositeRecordGetProfession(*record), TN_WORLD_PROFESSION);
        uint32_t geometry = type == 1 ? TN_WORLD_SKELETON_FILE_ID : TN_WORLD_BODY_FILE_ID;
        EXPECT_EQ(record->fileIds[0], geometry) << type;
        EXPECT_EQ(record->fileIds[5], geometry) << type;
    }
    CompositeDataFree();
}

// The sound system's category and reverb files read from the archive without a complaint.
TEST_F(TnWorld, TheSoundFilesLoadFromTheArchive) {
    for (uint32_t id : {TN_WORLD_SOUND_CATEGORY_FILE_ID, TN_WORLD_SOUND_REVERB_FILE_ID})
        Store(id);
    TestLogLines log;
    SndLoadCategories(ArchivePath(TN_WORLD_SOUND_CATEGORY_FILE_ID).c_str());
    EXPECT_TRUE(SndHasCategoryFile());
    EXPECT_EQ(SndCategoryCount(), 3u);
    EXPECT_EQ(SndLoadReverbPresets(ArchivePath(TN_WORLD_SOUND_REVERB_FILE_ID).c_str()), 1);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    SndDestroyCategories();
}

// The sound and the music decode frame by frame to their whole length.
TEST_F(TnWorld, TheSoundAndTheMusicDecode) {
    Mp3Startup();
    for (auto [id, seconds] : {std::pair<uint32_t, double>{TN_WORLD_SOUND_FILE_ID, 0.2},
                               std::pair<uint32_t, double>{TN_WORLD_MUSIC_FILE_ID, 55.0}}) {
        const std::string& bytes = Bytes(id);
        auto mp = std::make_unique<Mp3Stream>();
        WaveFormat format = {};
        ASSERT_EQ(Mp3Open(mp.get(), bytes.data(), (uint32_t)bytes.size(), &format), 1) << std::hex << id;
        std::vector<uint8_t> pcm(8 << 20);
        uint8_t* at = pcm.data();
        uint32_t left = (uint32_t)pcm.size();
        while (Mp3Decode(mp.get(), &at, &left) == 1) {
        }
        double decoded = (double)(pcm.size() - left) / (format.samplesPerSec * format.blockAlign);
        EXPECT_GT(decoded, seconds) << std::hex << id;
    }
    Mp3Shutdown();
}

// Every string file of language 0 the tables name is served, each of whole records that
// decode, record i of file k to "Text <k x 1024 + i>", but the literal-only string to its
// placeholder.
TEST_F(TnWorld, TheStringFilesDecodeToTheirLabels) {
    // Decoding keeps its buffers in the thread's text context.
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    const char16_t* const* paths = ConstTextGetLanguageFiles(0);
    unsigned files = 0;
    for (unsigned k = 0; k < CONST_TEXT_FILES; ++k) {
        if (!paths[k] || ConstPathIsPlaceholder(paths[k]))
            continue;
        uint32_t fileId = ExtractArchiveFileId(paths[k], nullptr);
        ASSERT_TRUE(m_files.count(fileId)) << k;
        ++files;
        const std::string& bytes = m_files[fileId].bytes;
        const uint8_t* data = (const uint8_t*)bytes.data();
        unsigned offset = 0;
        for (uint32_t i = 0; i < TN_WORLD_STRINGS_PER_FILE; ++i) {
            unsigned length = StringRecordCheck(data, (unsigned)bytes.size(), offset);
            ASSERT_GT(length, 0u) << k << " " << i;
            const uint32_t id = k * TN_WORLD_STRINGS_PER_FILE + i;
            if (i == 0 || i == TN_WORLD_STRINGS_PER_FILE - 1 || id == TN_WORLD_LITERAL_STRING) {
                std::u16string text = TextDecodeRecord(data + offset, 0);
                std::string expected = id == TN_WORLD_LITERAL_STRING ? "%str1%" : "Text " + std::to_string(id);
                EXPECT_EQ(text, std::u16string(expected.begin(), expected.end()));
            }
            offset += length;
        }
        EXPECT_EQ(offset, bytes.size());
    }
    EXPECT_GT(files, 0u);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

// Each font row of the table takes the fixture cell nearest its own: the tallest not taller,
// the smallest below every fixture.
TEST(TnWorldFontCell, TheTallestFixtureNotTallerThanTheRow) {
    struct Case {
        unsigned rowHeight, width, height;
    } cases[] = {{12, 16, 14}, {14, 16, 14}, {18, 16, 14}, {21, 22, 21}, {27, 22, 21}, {33, 33, 33}, {83, 33, 33}};
    for (const Case& c : cases) {
        TnWorldFontCell cell = TnWorldFontCellFor(c.rowHeight);
        EXPECT_EQ(cell.width, c.width) << c.rowHeight;
        EXPECT_EQ(cell.height, c.height) << c.rowHeight;
    }
}

// The program's text draws with the font table's rows: every row's files of the first three
// ranges are served, and each row's font, made as the interface makes it (the row's cell, one
// file per range), loads all three ranges from the archive and gives every range's letters a
// width, with no error logged.
TEST_F(TnWorld, EveryFontRowLoadsItsFirstRangesWithTheProgramsFontLoader) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    TestLogLines log;
    const ConstCharRange* ranges = ConstFontGetCharRanges();
    std::set<uint32_t> stored;
    unsigned rows = 0;
    for (unsigned i = 0; i < CONST_FONTS; ++i) {
        const ConstFontData* row = ConstFontGet(i);
        HGrFont font = GrFontCreate(0, Coord2u{row->height, row->size});
        bool any = false;
        unsigned servedRanges = row->language == 0 ? TN_WORLD_FONT_BOX_RANGES_END : TN_WORLD_FONT_RANGES;
        for (unsigned r = 0; r < servedRanges; ++r) {
            if (!row->files[r])
                continue;
            uint32_t fileId = ExtractArchiveFileId(row->files[r], nullptr);
            ASSERT_TRUE(m_files.count(fileId)) << "row " << i << " range " << r;
            EXPECT_EQ(m_files[fileId].what, "font");
            if (stored.insert(fileId).second)
                Store(fileId);
            GrFontAddRange(font, (uint16_t)ranges[r].first, (uint16_t)ranges[r].end, row->files[r]);
            any = true;
        }
        if (any) {
            ++rows;
            // One letter of each range reads that range's file.
            float width = 0;
            GrFontMeasure(font, u"T\u00E9\u0141\u03A9\u2026", 5, 1e6f, (float)row->size, 0, nullptr, &width);
            EXPECT_GT(width, 0.0f) << "row " << i;
            const CGrFont* loaded = IGrFontGet(font);
            unsigned range = 0;
            for (unsigned r = 0; r < servedRanges; ++r) {
                if (row->files[r]) {
                    EXPECT_EQ(loaded->m_ranges[range++].m_state, FONT_RANGE_LOADED) << "row " << i << " range " << r;
                }
            }
        }
        HandleClose(font);
    }
    // Every row of language 0 has all five.
    for (unsigned i = 0; i < 40; ++i)
        for (unsigned r = 0; r < TN_WORLD_FONT_BOX_RANGES_END; ++r)
            EXPECT_TRUE(ConstFontGet(i)->files[r]) << i << " " << r;
    EXPECT_GE(rows, 40u);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

// The stand-in glyphs are outlined boxes inside the row's cell, one whole record per code of
// the range, at every cell height of the table down to the smallest.
TEST(TnWorldFonts, TheBoxesFillTheirRangeWithOutlinesInsideTheCell) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    TestLogLines log;
    for (unsigned cellHeight : {2u, 12u, 27u, 83u}) {
        SCOPED_TRACE(cellHeight);
        std::string bytes = TnWorldFontBoxes(cellHeight, 207);
        HGrFont font = GrFontCreate(0, Coord2u{cellHeight, cellHeight});
        GrFontAddMemoryRange(font, 0x391, bytes.data(), (uint32_t)bytes.size());
        const CGrFont* loaded = IGrFontGet(font);
        ASSERT_EQ(loaded->m_ranges.Count(), 1u);
        EXPECT_EQ(loaded->m_ranges[0].m_termChar, 0x391 + 207);
        // The first record: inside the cell (or the smallest box), lit on its outline only.
        FntRle rle;
        ASSERT_TRUE(rle.Open((const uint8_t*)bytes.data(), (const uint8_t*)bytes.data() + bytes.size()));
        uint32_t cell = cellHeight < 3 ? 3 : cellHeight;
        EXPECT_LE(rle.Top() + rle.Height(), cell);
        EXPECT_LE(rle.Width(), cell);
        for (uint32_t y = 0; y < rle.Height(); ++y) {
            for (uint32_t x = 0; x < rle.Width(); ++x) {
                bool edge = y == 0 || x == 0 || y == rle.Height() - 1 || x == rle.Width() - 1;
                EXPECT_EQ(rle.NextPixel(), edge ? 255 : 0) << x << "," << y;
            }
        }
        EXPECT_FALSE(rle.Failed());
        EXPECT_EQ(bytes.size() % (size_t)(rle.End() - (const uint8_t*)bytes.data()), 0u);
        HandleClose(font);
    }
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

// A fixture font that is not there stops the build with the file it misses, not a world
// without fonts.
TEST(TnWorldFonts, AMissingFixtureFailsTheBuildNamingIt) {
    std::vector<TnWorldFile> files;
    std::string error;
    EXPECT_FALSE(TnWorldAddFonts("/nonexistent-fixtures", &files, &error));
    EXPECT_NE(error.find("/nonexistent-fixtures/Latin"), std::string::npos) << error;
}

// After a log-in the agreement dialog opens the territory's file in the text language: every
// territory's file of every language is served and reads, with the dialog's own reader, as a
// text that says it is generated test data.
TEST_F(TnWorld, EveryLicenceAgreementFileReadsAsGeneratedText) {
    TestLogLines log;
    std::set<uint32_t> stored;
    for (unsigned t = 0; t < CONST_EULA_TERRITORIES; ++t) {
        for (uint32_t language = 0; language < CONST_EULA_LANGUAGES; ++language) {
            const char16_t* path = ActDlgEulaFile(t, language);
            ASSERT_TRUE(path);
            uint32_t fileId = ExtractArchiveFileId(path, nullptr);
            ASSERT_TRUE(m_files.count(fileId)) << t << " " << language;
            if (stored.insert(fileId).second)
                Store(fileId);
            char16_t* text = nullptr;
            unsigned chars = 0;
            ASSERT_TRUE(ActDlgEulaLoad(path, &text, &chars)) << t << " " << language;
            std::u16string read(text, chars);
            MemFree(text);
            EXPECT_EQ(read.find(u"Licence agreement (generated test data)"), 0u);
            EXPECT_EQ(read.find(u'\0'), std::u16string::npos);
        }
    }
    // The shared file and the three languages of their own.
    EXPECT_EQ(stored.size(), 4u);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
}

}  // namespace
