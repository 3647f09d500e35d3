#include "Tests/Support/TnWorldData.h"

#include "Tests/Support/TnWorldArt.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/Composite/CpsData.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstText.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Model/MdlBloat.h"
#include "Tests/Support/TestCompositeData.h"
#include "Tests/Support/TestEnvChunk.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestMmetFile.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestMp3Frame.h"
#include "Tests/Support/TestPathMap.h"
#include "Tests/Support/TestPropsChunk.h"
#include "Tests/Support/TestRiff.h"
#include "Tests/Support/TestTextFiles.h"
#include "Tests/Support/TestZones.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/TnWorldFonts.h"

#include <filesystem>
#include <math.h>
#include <stdlib.h>
#include <string.h>

// Composite types of the player parts (the composite data's type field).
constexpr unsigned TYPE_SKELETON = 1;
constexpr unsigned TYPE_FACE_0 = 11;
constexpr unsigned TYPE_FACE_1 = 10;
constexpr unsigned TYPE_HAIR_0 = 13;
constexpr unsigned TYPE_HAIR_1 = 12;
constexpr unsigned TYPE_EMBLEM = 9;
// The four base body parts every player is built of.
constexpr unsigned BODY_TYPES[4] = {3, 4, 5, 6};
// The action points a player's skeleton links items to.
constexpr uint32_t LINK_POINTS[4] = {0x0932b878, 0x5f19ea9b, 0x00009a20, 0x002ae38f};
// Slots of a composite record: geometry of sex 0 and 1.
constexpr unsigned SLOT_GEOMETRY_0 = 0;
constexpr unsigned SLOT_GEOMETRY_1 = 5;
// The model signature every model of the character shares, so the animation file joins.
constexpr uint32_t CHAR_MODEL_SIGNATURE = 0x7E570001;
// The packed model chunks: geometry, skeleton, animation file list.
constexpr uint32_t PACKED_GEOMETRY = 3000;
constexpr uint32_t PACKED_SKELETON = 3001;
constexpr uint32_t PACKED_ANIM_FILES = 3005;

static std::u16string ArchivePath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

// A box of half width w, half depth d and height h standing on the origin (up is -z), in the
// packed geoset form, all hanging from bone 0.
static TestPackedGeoset PackedBox(float w, float d, float h) {
    TestPackedGeoset box;
    box.positions.clear();
    for (unsigned i = 0; i < 8; ++i)
        box.positions.insert(box.positions.end(), {i & 1 ? w : -w, i & 2 ? d : -d, i & 4 ? -h : 0.0f});
    box.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    box.groupVertexCounts = {8};
    return box;
}

// One layered material without layers (flags, sort order, key, pixel shader, shader count):
// the model draws it in its own lit colour.
static std::string PlainMaterialTable() {
    const TestModelLayeredMtl plain = TestModelPlainMaterial();
    return TestModelBytes()
        .Put(plain.mtlFlags)
        .Put(plain.sortOrder)
        .Put(plain.mtlKey)
        .Put(plain.pixelShaderId)
        .Put((uint8_t)0)
        .bytes;
}

static TestPackedSkeleton Skeleton(const std::vector<TestPackedSequence>& sequences) {
    TestPackedSkeleton s;
    s.modelSignature = CHAR_MODEL_SIGNATURE;
    s.sequences = sequences;
    return s;
}

// Ground of 64 x 64 samples under the whole map: flat, but for the last two columns of 4 x 4
// blocks at the east edge, which step down into the pond (constant blocks, which the height
// code holds exactly).
static TestTerrain Ground() {
    TestTerrain t = TestTerrainRandom(158, 64, 64, 3, true);
    const uint32_t chunksX = t.dims[0] / 32;
    for (size_t i = 0; i < t.heights.size(); ++i) {
        uint32_t chunk = (uint32_t)(i / 1024), x = (chunk % chunksX) * 32 + (uint32_t)(i % 32);
        uint32_t blockX = x / 4;
        // Down is +z.
        t.heights[i] = blockX >= TN_WORLD_POND_FIRST_BLOCK
                           ? (int32_t)TN_WORLD_GROUND_Z + 64 * (int32_t)(blockX - TN_WORLD_POND_FIRST_BLOCK + 1)
                           : (int32_t)TN_WORLD_GROUND_Z;
        // Grass, a band of sand before the pond, mud under the water.
        t.tileIds[i] = blockX >= TN_WORLD_POND_FIRST_BLOCK ? 2 : blockX + 1 == TN_WORLD_POND_FIRST_BLOCK ? 1 : 0;
    }
    return t;
}

// The terrain's tiles, generated plain pictures (no game art): a 256 x 256 checker of
// two shades of one colour per tile, in the tile order of the terrain (DXT3, opaque, as the
// terrain's tiles are).
static const uint8_t TILE_COLOURS[TN_WORLD_TILES][3] = {{72, 128, 56}, {196, 176, 120}, {96, 72, 48}};

static std::string TileFile(const uint8_t colour[3]) {
    void** image = GrImageCreate(GR_FORMAT_DXT3, {256, 256}, 1, nullptr);
    uint8_t* blocks = (uint8_t*)image[0];
    for (unsigned by = 0; by < 64; ++by)
        for (unsigned bx = 0; bx < 64; ++bx) {
            bool dark = (bx / 8 + by / 8) % 2;
            unsigned r = colour[0] * (dark ? 7 : 8) / 8, g = colour[1] * (dark ? 7 : 8) / 8,
                     b = colour[2] * (dark ? 7 : 8) / 8;
            uint16_t c = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            // Opaque alpha, then the colour block.
            uint8_t* block = blocks + 16 * (by * 64 + bx);
            memset(block, 0xFF, 8);
            memcpy(block + 8, &c, 2);
            memcpy(block + 10, &c, 2);
            memset(block + 12, 0, 4);
        }
    TArray<uint8_t> file;
    bool saved = GrImageSaveToMemory(&file, u"tile.dds", image, nullptr, GR_FORMAT_DXT3, {256, 256}, 1);
    GrImageFree(image);
    return saved ? std::string((const char*)file.Ptr(), file.Count()) : std::string();
}

// The sky dome's texture, a generated plain picture: 64 x 64, blue from pale at the bottom row
// to deep at the top.
static std::string SkyFile() {
    void** image = GrImageCreate(GR_FORMAT_ARGB_8888, {64, 64}, 1, nullptr);
    uint32_t* pixels = (uint32_t*)image[0];
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x) {
            unsigned t = 63 - y;  // 0 at the top
            uint32_t r = 60 + t * 2, g = 110 + t * 2, b = 200 + t / 2;
            pixels[y * 64 + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    TArray<uint8_t> file;
    bool saved = GrImageSaveToMemory(&file, u"sky.dds", image, nullptr, GR_FORMAT_ARGB_8888, {64, 64}, 1);
    GrImageFree(image);
    return saved ? std::string((const char*)file.Ptr(), file.Count()) : std::string();
}

// The basic environment with the pond's water at its height and the sky dome's texture (the
// first of the environment's names).
static std::string Environment() {
    TestEnvChunk env = TestEnvChunkBasic();
    // The altitude counts up: the surface's z is its negative.
    const float water[10] = {-TN_WORLD_WATER_Z, 1, 1, 1, 1, 1, 1, 0.5f, 0, 0.5f};
    env.tables[6] = {TestEnvWater(1, 7, water, 0xC080B0D0, 0x60808080)};
    const uint16_t sky[4] = {0, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME};
    env.tables[5] = {TestEnvSky(255, sky, 0, 32768, 32768, 0, (env.version >> 16) != 0)};
    return TestEnvChunkBytes(env);
}

// A few crates along the walk from the second spawn point, off its line.
static std::string Props() {
    TestPropsChunk chunk;
    for (int i = 0; i < 3; ++i) {
        TestPropsRecord crate;
        crate.x = TN_WORLD_OTHER_X + 300.0f;
        crate.y = TN_WORLD_OTHER_Y - 300.0f * (float)i;
        crate.z = TN_WORLD_GROUND_Z;
        crate.angles[2] = (uint8_t)(40 * i);
        chunk.props.push_back(crate);
    }
    return TestPropsStripped(chunk);
}

// The map file as the file server ships it (Stripped); expected: the figure of the path data
// the client's build gives, which the shipped path chunk carries.
static std::string ShippedMap(uint32_t expected) {
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_STRIPPED);
    // One zone definition without models over one corner, as the terrain's conversion wants a
    // zones chunk.
    TestZonesChunk zones;
    zones.defs = {TestZoneDef{}};
    zones.defs[0].id = 1;
    std::u16string names = TestZonesNames(zones.defs);
    chunks.push_back({MAP_COMPONENT_ZONES, TEST_MAP_DATA, TEST_MAP_STRIPPED,
                      TestZonesStripped(zones, {{1, 3, 32768, {{-3000, -3000}, {-3000, -2500}, {-2500, -2500},
                                                                {-2500, -3000}}}})});
    chunks.push_back({MAP_COMPONENT_ZONES, TEST_MAP_DEPENDENCIES, TEST_MAP_STRIPPED,
                      TestMapDependencies(names.substr(0, names.size() - 1))});
    chunks.push_back({MAP_COMPONENT_TERRAIN, TEST_MAP_DATA, TEST_MAP_STRIPPED, TestTerrainStripped(Ground())});
    std::u16string tiles;
    for (unsigned i = 0; i < TN_WORLD_TILES; ++i)
        tiles += ArchivePath(TN_WORLD_TILE_FILE_ID + i) + u'\0';
    chunks.push_back({MAP_COMPONENT_TERRAIN, TEST_MAP_DEPENDENCIES, TEST_MAP_STRIPPED, TestMapDependencies(tiles)});
    chunks.push_back({MAP_COMPONENT_PROPS, TEST_MAP_DATA, TEST_MAP_STRIPPED, Props()});
    std::u16string props = TestPropsNames({ArchivePath(TN_WORLD_PROP_FILE_ID)});
    chunks.push_back({MAP_COMPONENT_PROPS, TEST_MAP_DEPENDENCIES, TEST_MAP_STRIPPED,
                      TestMapDependencies(props.substr(0, props.size() - 1))});
    chunks.push_back({MAP_COMPONENT_PATH, TEST_MAP_DATA, TEST_MAP_STRIPPED,
                      TestPathStripped(1, {{TN_WORLD_SPAWN_X, TN_WORLD_SPAWN_Y}}, expected)});
    chunks.push_back({MAP_COMPONENT_ENVIRONMENT, TEST_MAP_DATA, TEST_MAP_STRIPPED, Environment()});
    chunks.push_back({MAP_COMPONENT_ENVIRONMENT, TEST_MAP_DEPENDENCIES, TEST_MAP_STRIPPED,
                      TestMapDependencies(ArchivePath(TN_WORLD_SKY_FILE_ID) + u'\0')});
    chunks.push_back({MAP_COMPONENT_MISSION, TEST_MAP_DATA, TEST_MAP_STRIPPED,
                      TestMapMission({{(int32_t)TN_WORLD_SPAWN_X, (int32_t)TN_WORLD_SPAWN_Y, 0, 1},
                                      {(int32_t)TN_WORLD_OTHER_X, (int32_t)TN_WORLD_OTHER_Y, 0, 2}},
                                     {}, {})});
    return TestMapFileMake(3, chunks);
}

// False, with the conversion's error lines in *error, when it fails or logs an error: the
// shipped map converts cleanly, as the client's download will convert it.
static bool Bloat(const std::string& shipped, TArray<uint8_t>* bloated, std::string* error) {
    LogQueue* log = LogQueueCreate(0);
    MsProgress progress(nullptr, nullptr);
    bool ok = MapDataConvert(u"TnWorld.map", (uint32_t)shipped.size(), shipped.data(), MAP_TYPE_CLIENT,
                             MAP_STAGE_BLOAT, &progress, bloated) == 1;
    int severity = 0;
    *error = "the map does not convert cleanly";
    while (const char16_t* text = LogQueueRead(log, &severity)) {
        if (severity != LOG_TYPE_ERROR)
            continue;
        ok = false;
        *error += ": ";
        for (; *text; ++text)
            error->push_back(*text < 0x80 ? (char)*text : '?');
    }
    LogQueueDestroy(log);
    return ok;
}

// The crate the map's props show: a box on a skeleton of one bone, in the plain material.
static std::string Crate() {
    TestPackedGeometry crate;
    crate.geosets = {PackedBox(30, 30, 60)};
    crate.layeredMtlCount = 1;
    crate.tableBytes = PlainMaterialTable();
    TestPackedSequence still;
    still.sequenceId = TN_WORLD_SEQ_IDLE;
    return TestModelFile(2, {{PACKED_GEOMETRY, crate.Chunk()}, {PACKED_SKELETON, Skeleton({still}).Chunk()}});
}

// The map's conversion reads its props' models from the default archive, as the client's
// does once the download has stored and expanded them: the generator's run keeps them in an
// archive of its own in a temporary folder, gone with the object.
class ScratchArchive {
public:
    ScratchArchive() {
        std::error_code ec;
        std::string folder = (std::filesystem::temp_directory_path(ec) / "TnWorldGen.XXXXXX").string();
        if (ec || !mkdtemp(folder.data()))
            return;
        m_folder = folder;
        std::string name = m_folder + "/Tn.dat";
        std::u16string path(name.begin(), name.end());
        m_archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        if (m_archive)
            FileSetDefaultArchive(m_archive);
    }
    ~ScratchArchive() {
        if (m_archive) {
            FileSetDefaultArchive(nullptr);
            HandleClose(m_archive);
        }
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }
    bool Ok() const { return m_archive != nullptr; }

private:
    std::string m_folder;
    HArchive m_archive = nullptr;
};

// Stored as downloaded (stream 0); a model also expanded.
static bool StoreFile(uint32_t fileId, const std::string& bytes) {
    HFile file = FileOpenId(fileId, FILE_OPEN_WRITE, nullptr);
    bool ok = file && !bytes.empty() && FileWrite(file, bytes.data(), (uint32_t)bytes.size());
    if (file)
        HandleClose(file);
    return ok;
}

static bool StoreModel(uint32_t fileId, const std::string& bytes) {
    return StoreFile(fileId, bytes) && ModelFileBloat(fileId, (uint32_t)bytes.size(), bytes.data(), nullptr) == 1;
}

// The path figure is the client's build of the map: it is built once with no figure, read
// back, and shipped with it, so the client's own build agrees.
static bool MakeMap(std::string* shipped, std::string* error) {
    ScratchArchive archive;
    bool stored = archive.Ok() && StoreModel(TN_WORLD_PROP_FILE_ID, Crate());
    for (unsigned i = 0; i < TN_WORLD_TILES && stored; ++i)
        stored = StoreFile(TN_WORLD_TILE_FILE_ID + i, TileFile(TILE_COLOURS[i]));
    stored = stored && StoreFile(TN_WORLD_SKY_FILE_ID, SkyFile());
    if (!stored) {
        *error = "no archive for the map's models and tiles";
        return false;
    }
    TArray<uint8_t> bloated;
    if (!Bloat(ShippedMap(0), &bloated, error))
        return false;
    uint32_t pathId = MapChunkId(MAP_COMPONENT_PATH, MAP_CHUNK_TYPE_DATA, MAP_STAGE_BLOAT);
    TestRiffChunks chunks = TestRiffRead(bloated.Ptr(), bloated.Count(), {pathId});
    uint32_t figure = chunks.count(pathId) ? TestPathChecksum(chunks[pathId]) : 0;
    if (!figure) {
        *error = "the map's path data do not build";
        return false;
    }
    *shipped = ShippedMap(figure);
    return true;
}

static void AddCharacter(std::vector<TnWorldFile>* files) {
    // The animation file: a skeleton of the same bones with the moving sequences.
    TestPackedSequence walk, run;
    walk.sequenceId = TN_WORLD_SEQ_WALK;
    walk.end = 1000;
    run.sequenceId = TN_WORLD_SEQ_RUN;
    run.start = 1000;
    run.end = 1700;
    files->push_back({TN_WORLD_ANIMATION_FILE_ID,
                      TestModelFile(2, {{PACKED_SKELETON, Skeleton({walk, run}).Chunk()}}),
                      {},
                      "animations"});
    TestPackedSequence idle;
    idle.sequenceId = TN_WORLD_SEQ_IDLE;
    idle.end = 2000;
    // A player's skeleton: it takes the composite's geometry, stands in a cylinder of the
    // body's height, and has the four points the composite links items to.
    TestPackedSkeleton player = Skeleton({idle});
    player.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
    player.cylinders = {{0, 20, 80, 0}};
    for (uint32_t key : LINK_POINTS)
        player.actionPoints.push_back({key, {0, 0, 0}, 0, 0});
    files->push_back({TN_WORLD_SKELETON_FILE_ID,
                      TestModelFile(2, {{PACKED_SKELETON, player.Chunk()},
                                        {PACKED_ANIM_FILES, TestModelAnimFileList({ArchivePath(
                                                                TN_WORLD_ANIMATION_FILE_ID)})}}),
                      {TN_WORLD_ANIMATION_FILE_ID},
                      "skeleton"});
    // The body: one box of a person's size (world units).
    TestPackedGeometry body;
    body.modelSignature = CHAR_MODEL_SIGNATURE;
    body.geosets = {PackedBox(20, 12, 80)};
    // Its vertices in two groups (both of bone 0): a composite takes only grouped vertices,
    // and a geoset of one group expands without them.
    body.geosets[0].groupVertexCounts = {4, 4};
    body.geosets[0].groupBoneCounts = {1, 1};
    body.geosets[0].boneIndices = {0, 0};
    body.layeredMtlCount = 1;
    body.tableBytes = PlainMaterialTable();
    files->push_back({TN_WORLD_BODY_FILE_ID, TestModelFile(2, {{PACKED_GEOMETRY, body.Chunk()}}), {}, "body"});

    // The composite data: the skeleton, and the body as the one face, hair, emblem and base
    // part of either sex.
    TestCompositeData data;
    TestCompositeRecord skeleton;
    skeleton.type = TYPE_SKELETON;
    skeleton.profession = TN_WORLD_PROFESSION;
    skeleton.files = {{SLOT_GEOMETRY_0, TN_WORLD_SKELETON_FILE_ID}, {SLOT_GEOMETRY_1, TN_WORLD_SKELETON_FILE_ID}};
    uint16_t skeletonId = data.Add(skeleton);
    auto part = [&](unsigned type) {
        TestCompositeRecord r;
        r.type = type;
        r.profession = TN_WORLD_PROFESSION;
        r.files = {{SLOT_GEOMETRY_0, TN_WORLD_BODY_FILE_ID}, {SLOT_GEOMETRY_1, TN_WORLD_BODY_FILE_ID}};
        return data.Add(r);
    };
    data.lists[{0, TN_WORLD_PROFESSION, TYPE_SKELETON}] = {skeletonId};
    for (unsigned type : {TYPE_FACE_0, TYPE_FACE_1, TYPE_HAIR_0, TYPE_HAIR_1, TYPE_EMBLEM})
        data.lists[{0, TN_WORLD_PROFESSION, type}] = {part(type)};
    for (unsigned type : BODY_TYPES)
        data.lists[{0, TN_WORLD_PROFESSION, type}] = {part(type)};
    files->push_back({TN_WORLD_COMPOSITE_FILE_ID,
                      data.Bytes(),
                      {TN_WORLD_SKELETON_FILE_ID, TN_WORLD_BODY_FILE_ID},
                      "composites"});
}

std::string TnWorldUtf16Text(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        if (c == '\n')
            bytes += std::string("\r\0", 2);
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// Generated silence: MPEG-1 Layer III frames at 128 kbit/s, 44.1 kHz, mono.
static std::string SilentMp3(unsigned frames) {
    TestMp3Spec spec;
    spec.mode = 3;
    std::string bytes;
    for (unsigned i = 0; i < frames; ++i)
        bytes += TestMp3Frame(spec);
    return bytes;
}

static void AddSound(std::vector<TnWorldFile>* files) {
    files->push_back({TN_WORLD_SOUND_CATEGORY_FILE_ID,
                      TnWorldUtf16Text("[Default]\nVolume=0\nMaxSounds=16\nMinSounds=8\n"
                                   "[Music]\nVolume=0\nMaxSounds=2\nMinSounds=1\n"
                                   "[UI]\nVolume=0\nMaxSounds=8\nMinSounds=4\n"),
                      {},
                      "sound-categories"});
    files->push_back({TN_WORLD_SOUND_REVERB_FILE_ID,
                      TnWorldUtf16Text("[Outdoors]\nRoomEffect=-1000\nDecayTime=1.5\n"),
                      {},
                      "reverb-presets"});
    // About a quarter of a second, decoded whole; and about a minute, streamed.
    files->push_back({TN_WORLD_SOUND_FILE_ID, SilentMp3(10), {}, "sound"});
    files->push_back({TN_WORLD_MUSIC_FILE_ID, SilentMp3(2300), {}, "music"});
}

// Generated labels in place of the game's texts: every string of language 0's string files
// that the program's tables name reads "Text <string id>" (the game's own texts are not part
// of this tree).
static void AddTexts(std::vector<TnWorldFile>* files) {
    const char16_t* const* paths = ConstTextGetLanguageFiles(0);
    for (unsigned k = 0; k < CONST_TEXT_FILES; ++k) {
        if (!paths[k] || ConstPathIsPlaceholder(paths[k]))
            continue;
        uint32_t fileId = ExtractArchiveFileId(paths[k], nullptr);
        if (!fileId)
            continue;
        CTestTextFileWriter writer;
        for (uint32_t i = 0; i < TN_WORLD_STRINGS_PER_FILE; ++i) {
            const uint32_t id = k * TN_WORLD_STRINGS_PER_FILE + i;
            std::string label = id == TN_WORLD_LITERAL_STRING ? "%str1%" : "Text " + std::to_string(id);
            writer.AddPacked(std::u16string(label.begin(), label.end()));
        }
        const std::vector<uint8_t>& bytes = writer.Bytes();
        files->push_back({fileId, std::string(bytes.begin(), bytes.end()), {}, "strings"});
    }
}

// The interface's material-effects table, which the interface's start loads by its file id:
// generated, one effect of one colour layer (the game's own table is not part of this tree).
static void AddInterface(std::vector<TnWorldFile>* files) {
    TestMmetFile effects;
    TestMmetLayer layer;
    layer.op = 1;
    effects.effects = {{TN_WORLD_UI_EFFECT_KEY, 0, {layer}}};
    effects.colors = {0xFFFFFFFF};
    files->push_back({TN_WORLD_UI_EFFECTS_FILE_ID, effects.Write(), {}, "interface-effects"});
}

// --- The pre-game scene ---

// A box of half width w and half depth d about (x, y), from z = sink under the ground up to
// height h (up is -z), in the packed geoset form, hanging from bone 0.
static TestPackedGeoset PackedBlock(float x, float y, float w, float d, float h, float sink) {
    TestPackedGeoset box = PackedBox(w, d, h);
    for (size_t i = 0; i < box.positions.size(); i += 3) {
        box.positions[i] += x;
        box.positions[i + 1] += y;
        if (box.positions[i + 2] == 0)
            box.positions[i + 2] = sink;
    }
    return box;
}

// A still scene model of boxes in the plain material, with its action points.
static std::string SceneModel(const std::vector<TestPackedGeoset>& blocks,
                              const std::vector<ModelFileActionPoint>& points = {}) {
    TestPackedGeometry geometry;
    geometry.geosets = blocks;
    geometry.layeredMtlCount = 1;
    geometry.tableBytes = PlainMaterialTable();
    TestPackedSequence still;
    still.sequenceId = TN_WORLD_SEQ_IDLE;
    TestPackedSkeleton skeleton = Skeleton({still});
    skeleton.actionPoints = points;
    return TestModelFile(2, {{PACKED_GEOMETRY, geometry.Chunk()}, {PACKED_SKELETON, skeleton.Chunk()}});
}

// A horizontal square of half size half at height z (up is -z), drawn from both sides, its
// normal the given one (the light falls on it by that).
static TestPackedGeoset PackedSquare(float half, float z, const Vec3& normal) {
    TestPackedGeoset square;
    square.positions = {-half, -half, z, half, -half, z, -half, half, z, half, half, z};
    square.indices = {0, 2, 1, 1, 2, 3, 0, 1, 2, 1, 3, 2};
    square.normals.assign(4, TestModelPackDirection(normal.x, normal.y, normal.z));
    square.groupVertexCounts = {4};
    return square;
}

// The scene's models, by the roles the pre-game frame gives them (Tests/Support/TnWorld.h).
// Behind the log-in screen the camera turns slowly about the characters' standing place, so
// the scene looks the same from every side there: a ground and a sky reaching past the far
// plane, and nothing else in that camera's view. What stands about the standing place is low
// and close, under that camera's view, and shows once the list's camera looks at the
// characters.
static void AddPregameScene(std::vector<TnWorldFile>* files) {
    // Beyond the camera's far plane (48000): no edge of the ground or the sky is ever seen.
    constexpr float FAR = 100000;
    files->push_back({TN_WORLD_PREGAME_LANDSCAPE_FILE_ID,
                      SceneModel({PackedSquare(FAR, 0, Vec3{-0.3f, -0.46f, -0.84f})}, {{TN_WORLD_PREGAME_PLACEMENT_KEY, {0, 0, 0}, 0, 0}}),
                      {},
                      "pregame-landscape"});
    files->push_back({TN_WORLD_PREGAME_SKY_FILE_ID, SceneModel({PackedSquare(FAR, -4000, Vec3{-0.54f, -0.84f, 0})}), {}, "pregame-sky"});
    // The stage: a low kerb about the standing place (the rock the device's detail chooses,
    // the same in both), two steps before and behind it.
    std::vector<TestPackedGeoset> kerb;
    for (int i = 0; i < 4; ++i) {
        const float angle = 0.7853982f + (float)i * 1.5707963f;
        kerb.push_back(PackedBlock(30 * cosf(angle), 30 * sinf(angle), 7, 7, 6, 2));
    }
    const std::string rock = SceneModel(kerb);
    files->push_back({TN_WORLD_PREGAME_DETAIL_LOW_FILE_ID, rock, {}, "pregame-kerb"});
    files->push_back({TN_WORLD_PREGAME_DETAIL_HIGH_FILE_ID, rock, {}, "pregame-kerb"});
    files->push_back({TN_WORLD_PREGAME_STONE_FILE_IDS[0], SceneModel({PackedBlock(0, 36, 18, 6, 3, 2)}), {},
                      "pregame-step"});
    files->push_back({TN_WORLD_PREGAME_STONE_FILE_IDS[1], SceneModel({PackedBlock(0, -36, 18, 6, 3, 2)}), {},
                      "pregame-step"});
    // The selected character's plate and the marker over its head; the glow over the kerb.
    files->push_back({TN_WORLD_PREGAME_AURA_FILE_ID, SceneModel({PackedBlock(0, 0, 26, 26, 1, 0)}), {},
                      "pregame-aura"});
    files->push_back({TN_WORLD_PREGAME_HEAD_FILE_ID, SceneModel({PackedBlock(0, 0, 5, 5, 100, -90)}), {},
                      "pregame-marker"});
    files->push_back({TN_WORLD_PREGAME_GLOW_FILE_ID, SceneModel({PackedBlock(0, 0, 32, 32, 7, -6)}), {},
                      "pregame-glow"});
}

bool TnWorldBuild(std::vector<TnWorldFile>* files, std::string* error) {
    files->clear();
    std::string map;
    if (!MakeMap(&map, error))
        return false;
    AddCharacter(files);
    AddPregameScene(files);
    AddSound(files);
    AddTexts(files);
    // The fixture fonts come from the source tree: builds never make fonts themselves.
    if (!TnWorldAddFonts(MG_TN_FONT_FIXTURES, files, error))
        return false;
    TnWorldAddLicences(files);
    AddInterface(files);
    if (!TnWorldAddInterfaceArt(files)) {
        *error = "an interface art does not encode";
        return false;
    }
    files->push_back({TN_WORLD_PROP_FILE_ID, Crate(), {}, "crate"});
    std::vector<uint32_t> mapNeeds = {TN_WORLD_PROP_FILE_ID};
    for (unsigned i = 0; i < TN_WORLD_TILES; ++i) {
        files->push_back({TN_WORLD_TILE_FILE_ID + i, TileFile(TILE_COLOURS[i]), {}, "tile"});
        if (files->back().bytes.empty()) {
            *error = "a terrain tile does not encode";
            return false;
        }
        mapNeeds.push_back(TN_WORLD_TILE_FILE_ID + i);
    }
    files->push_back({TN_WORLD_SKY_FILE_ID, SkyFile(), {}, "sky"});
    mapNeeds.push_back(TN_WORLD_SKY_FILE_ID);
    files->push_back({TN_WORLD_MAP_FILE_ID, map, mapNeeds, "map"});
    return true;
}
