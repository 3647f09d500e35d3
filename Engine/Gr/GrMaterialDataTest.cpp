#include "Engine/Gr/GrMaterialData.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Engine/Gr/GrMaterialFile.h"
#include "Engine/Gr/GrMaterialTestFixture.h"
#include "Tests/Support/TestMaterialBlock.h"

#include <stdio.h>

#include <algorithm>
#include <filesystem>

namespace {

// Stored layer flags (the file's layout).
constexpr uint32_t STORED_MODULATE = 0x2;
constexpr uint32_t STORED_COLOR_CONSTANT = 0x4;   // GR_TEXFLAG_ARG_COLOR_CONSTANT once moved up
constexpr uint32_t STORED_COLOR_DIFFUSE = 0x10;   // GR_TEXFLAG_ARG_COLOR_DIFFUSE
constexpr uint32_t STORED_ALPHA_DIFFUSE = 0x20;   // GR_TEXFLAG_ARG_ALPHA_DIFFUSE
constexpr uint32_t STORED_IDENTITY = 0x100000;    // GR_TEXFLAG_TEXTURE_IDENTITY

class GrMaterialBlocks : public GrMaterialFixture {
protected:
    void SetUp() override {
        // The default archive belongs to the default context.
        IoInit();
        m_folder = TestMakeTempFolder("GrMaterialDataTest");
        std::string name = (m_folder / "Tn.dat").string();
        std::u16string path(name.begin(), name.end());
        m_archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        FileSetDefaultArchive(m_archive);
        GrMaterialFixture::SetUp();
    }
    void TearDown() override {
        GrMaterialFixture::TearDown();
        EXPECT_EQ(IGrMaterialDataGetCount(), 0u);
        EXPECT_EQ(IGrMaterialFileGetPendingCount(), 0u);
        FileSetDefaultArchive(nullptr);
        if (m_archive)
            HandleClose(m_archive);
        std::filesystem::remove_all(m_folder);
    }

    HGrMaterial FromData(const std::string& block, unsigned textures = 1, std::vector<uint32_t> transforms = {},
                         uint32_t materialFlags = 0) {
        std::vector<HGrTexture> t = Textures(textures);
        return Keep(GrMaterialCreateFromData((uint32_t)block.size(), block.data(), textures, t.data(),
                                             (uint32_t)transforms.size(), transforms.data(), materialFlags));
    }
    HGrMaterial FromFile(const std::u16string& name, unsigned textures = 1) {
        std::vector<HGrTexture> t = Textures(textures);
        return Keep(GrMaterialCreateFromFile(name.c_str(), textures, t.data(), 0, nullptr, 0));
    }
    void Store(uint32_t fileId, const std::string& bytes) {
        HFile file = FileOpenArchiveId(nullptr, fileId, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes.data(), (uint32_t)bytes.size()));
        HandleClose(file);
    }
    static std::u16string ArchivePath(uint32_t fileId) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFileStreamPath(path, fileId, 0);
        return path;
    }
    static std::string Printable(uint32_t fileId) {
        char text[16];
        snprintf(text, sizeof(text), "%#08x", fileId);
        return text;
    }
    bool LoggedLine(const std::string& line) {
        std::vector<std::string> lines = Logged();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::filesystem::path m_folder;
    HArchive m_archive = nullptr;
};

TestMmatProperties Props(uint8_t textures = 1, uint8_t sortCode = 1) {
    TestMmatProperties p;
    p.textureCount = textures;
    p.sortCode = sortCode;
    return p;
}

std::string Simple(uint8_t textures = 1, uint8_t sortCode = 1) {
    std::vector<TestMmatLayer> layers;
    for (uint8_t i = 0; i < textures; ++i)
        layers.push_back({i ? 12u : 0u, 0, -1, 0, i});  // load, then modulate (stored 12)
    return TestMmatSimple(Props(textures, sortCode), layers);
}

const Passes DEFAULT_PASS = {{{0x10, 0, 16, 0, -1, -1, -1, -1, -1}, {0, 0, 24, 0, -1, -1, -1, -1, -1}}};

}  // namespace

TEST_F(GrMaterialBlocks, ABlockFoldsItsLayersWithItsTexturesAndTransforms) {
    std::vector<TestMmatLayer> layers = {
        {0, 1, -1, 0, 1},                                        // load texture 1 from UV set 1
        {12, 0, 0, STORED_MODULATE | STORED_COLOR_DIFFUSE, 0},  // modulate by the vertex colour
    };
    TestMmatProperties p = Props(2, 4);
    p.uvSetCount = 2;
    p.transformCount = 1;
    p.propertyBits = 0x1 | 0x8;
    p.masks[2] = 0x2;
    std::string block = TestMmatSimple(p, layers, "technique bytes");
    GrMaterial* m = IGrMaterialGet(FromData(block, 2, {7}));
    EXPECT_EQ(m->m_compiled, 1u);
    EXPECT_EQ(IGrMaterialIsDrawable(m), 1u);
    EXPECT_EQ(m->m_sortOrder, 7u);
    uint32_t f = m->m_shader->m_flags;
    EXPECT_TRUE(f & GR_SHADER_BUMP);
    EXPECT_TRUE(f & GR_SHADER_GENERATED_COORDS);
    EXPECT_TRUE(f & GR_SHADER_DATA_COORDS);
    EXPECT_EQ(m->m_shader->GetValue(2), 0x2u);
    EXPECT_EQ(IGrMaterialGetUvSetCount(m), 2u);
    EXPECT_EQ(IGrMaterialGetShaderValue(m), 8u);  // the table's largest entry + 1
    // The layer by the vertex colour comes first; the block's texture indices and the
    // caller's transform table name what the stages read.
    const uint32_t modDiffuse = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
    Passes expected = {{Stage(0x401, 13, 16, modDiffuse, 0, 0, 7), Stage(0x1, 13, 16, 0, 1, 1, -1), End(0)}};
    EXPECT_EQ(GetPasses(m, 8), expected);

    uint32_t shaderFlags, targets, count;
    const uint32_t* table = nullptr;
    const uint8_t* chunk = (const uint8_t*)IGrShaderGetProgramData(m->m_shader->m_id, GR_MMAT_CHUNK_DX9S,
                                                                   &shaderFlags, &targets, &count, &table);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(std::string((const char*)chunk + 8, 15), "technique bytes");
    ASSERT_EQ(count, 1u);  // the table's entries, not the transform count
    EXPECT_EQ(table[0], 7u);
    EXPECT_EQ(IGrShaderGetProgramData(m->m_shader->m_id, TestMmatCode("NONE"), &shaderFlags, &targets, &count, &table),
              nullptr);
    EXPECT_EQ(IGrShaderIsBinary(m->m_shader->m_id), 1u);
}

TEST_F(GrMaterialBlocks, SortCodesTextureCountsAndSharing) {
    EXPECT_EQ(IGrMaterialGet(FromData(Simple(1, 4)))->m_sortOrder, 7u);
    EXPECT_EQ(IGrMaterialGet(FromData(Simple(1, 200)))->m_sortOrder, 2u);
    EXPECT_EQ(IGrMaterialGet(FromData(Simple(1, 0)))->m_sortOrder, 1u);

    Logged();
    GrMaterial* more = IGrMaterialGet(FromData(Simple(3), 4));
    EXPECT_EQ(Logged(), std::vector<std::string>{"Material expected 3 textures but got 4."});
    EXPECT_EQ(IGrMaterialIsDrawable(more), 1u);
    GrMaterial* fewer = IGrMaterialGet(FromData(Simple(3), 2));
    EXPECT_EQ(Logged(), std::vector<std::string>{"Material expected 3 textures but got 2."});
    EXPECT_EQ(IGrMaterialIsDrawable(fewer), 0u);

    // Byte-identical blocks from two models: one block, and with equal flags one shader.
    unsigned before = IGrMaterialDataGetCount();
    std::string first = Simple(2, 5), second = Simple(2, 5);
    HGrTexture t[2] = {Texture(), Texture()};
    GrMaterial* a = IGrMaterialGet(Keep(GrMaterialCreateFromData((uint32_t)first.size(), first.data(), 2, t, 0,
                                                                 nullptr, 0)));
    GrMaterial* b = IGrMaterialGet(Keep(GrMaterialCreateFromData((uint32_t)second.size(), second.data(), 2, t, 0,
                                                                 nullptr, 0)));
    EXPECT_EQ(IGrMaterialDataGetCount(), before + 1);
    EXPECT_EQ(a, b);
    HGrTexture u[2] = {Texture(), Texture()};
    GrMaterial* c = IGrMaterialGet(Keep(GrMaterialCreateFromData((uint32_t)second.size(), second.data(), 2, u, 0,
                                                                 nullptr, 0)));
    EXPECT_NE(a, c);
    EXPECT_EQ(a->m_shader, c->m_shader);
    EXPECT_ASSERT(FromData(Simple(), 1, {}, 0x8), "!(materialFlags & invalidFlags)");
}

TEST_F(GrMaterialBlocks, StoredFlagsConvertAndNormalise) {
    struct Case {
        uint32_t stored, converted;
    } cases[] = {
        {0x2 | 0x4, GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT},
        {0x1 | 0x20, GR_TEXFLAG_ADD_ARG | GR_TEXFLAG_ARG_ALPHA_DIFFUSE},
        {0x200000 | 0x8, GR_TEXFLAG_MODULATE_2X_ARG | GR_TEXFLAG_ARG_ALPHA_CONSTANT},
        {0x1 | 0x2 | 0x4, 0},                           // two argument ops: none, and then no argument
        {0x2 | 0x4 | 0x10, 0},                          // both colour arguments, so no argument at all
        {0x2 | 0x4 | 0x10 | 0x20, GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_ALPHA_DIFFUSE},
        {0x4, 0},                                       // an argument without its op
        {0x40 | 0x80 | 0x400 | 0x800 | 0x4000, 0x80 | 0x100 | 0x800 | 0x1000 | 0x8000},
        {0x10000 | 0x20000 | 0x100000, 0x20000 | 0x40000 | GR_TEXFLAG_TEXTURE_IDENTITY},
        {0x8000 | 0x40000 | 0x80000 | 0x400000 | 0x80000000, 0},  // dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(IGrMaterialDataConvertFlags(c.stored), c.converted) << std::hex << c.stored;
    const uint32_t ops[17] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6, 0};
    for (uint32_t stored = 0; stored < 17; ++stored)
        EXPECT_EQ(IGrMaterialDataConvertOp(stored), ops[stored]) << stored;
    EXPECT_EQ(IGrMaterialDataConvertOp(0xFFFFFFFF), 0u);
}

TEST_F(GrMaterialBlocks, MalformedBlocksGiveTheDefaultPassWithoutStopping) {
    TestMmatLayer load = {0, 0, -1, 0, 0};
    std::string grmt = TestMmatGrmt(Props());
    std::vector<TestMmatLayer> many(33, TestMmatLayer{12, 0, -1, 0, 0});
    struct Case {
        const char* name;
        std::string block;
        bool drawable;
    } cases[] = {
        {"no layer description", TestMmatBlock({grmt}), true},
        {"a layer chunk longer than the block",
         TestMmatBlock({grmt, TestMmatChunk(TestMmatCode("GRSN"), TestMmatGrsn({load}).substr(8), 0xFFFFFFF0)}), true},
        {"a layer chunk too short for its fields", TestMmatBlock({grmt, TestMmatChunk(TestMmatCode("GRSN"), "abcd")}),
         true},
        {"no layers", TestMmatBlock({grmt, TestMmatGrsn({load}, 0)}), true},
        {"33 layers", TestMmatBlock({grmt, TestMmatGrsn(many)}), true},
        {"a huge layer count", TestMmatBlock({grmt, TestMmatGrsn({load}, 0x40000000)}), true},
        {"arrays beyond the chunk", TestMmatBlock({grmt, TestMmatGrsn({load}, -1, 4)}), true},
        {"arrays before the chunk", TestMmatBlock({grmt, TestMmatGrsn({load}, -1, -0x10000)}), true},
        {"a texture the material lacks", TestMmatBlock({grmt, TestMmatGrsn({{0, 0, -1, 0, 1}})}), true},
        {"a transform beyond the table", TestMmatBlock({grmt, TestMmatGrsn({{0, 0, 0, 0, 0}})}), true},
        {"a UV set of 8", TestMmatBlock({grmt, TestMmatGrsn({{0, 8, -1, 0, 0}})}), true},
        {"an identity layer without argument op", TestMmatBlock({grmt, TestMmatGrsn({{0, 0, -1, STORED_IDENTITY, 0}})}),
         true},
        {"properties too short", TestMmatBlock({TestMmatChunk(TestMmatCode("GRMT"), "ab")}), false},
        {"properties longer than the block",
         TestMmatBlock({TestMmatChunk(TestMmatCode("GRMT"), TestMmatGrmt(Props()).substr(8), 0x7FFFFFFF)}), false},
        {"a UV-set count of 9",
         [] {
             TestMmatProperties p = Props();
             p.uvSetCount = 9;
             return TestMmatBlock({TestMmatGrmt(p)});
         }(),
         false},
        {"a transform count of 9",
         [] {
             TestMmatProperties p = Props();
             p.transformCount = 9;
             return TestMmatBlock({TestMmatGrmt(p)});
         }(),
         false},
        {"a chunk header cut off", TestMmatBlock({grmt, std::string("GRSN\x10", 5)}), true},
        {"only the header", TestMmatBlock({}), false},
    };
    // Every malformed part is logged (once per ten seconds each); a missing one is not.
    const std::vector<std::string> quiet = {"no layer description", "a huge layer count", "only the header"};
    for (const Case& c : cases) {
        Logged();
        GrMaterial* m = IGrMaterialGet(FromData(c.block));
        EXPECT_EQ(IGrMaterialIsDrawable(m), c.drawable ? 1u : 0u) << c.name;
        uint32_t result = 1;
        EXPECT_EQ(GetPasses(m, 8, &result), DEFAULT_PASS) << c.name;
        EXPECT_EQ(result, 0u) << c.name;
        bool isQuiet = std::find(quiet.begin(), quiet.end(), c.name) != quiet.end();
        EXPECT_EQ(Logged().empty(), isQuiet) << c.name;
        const uint32_t* table = nullptr;
        EXPECT_EQ(IGrShaderGetProgramData(m->m_shader->m_id, GR_MMAT_CHUNK_DX9S, &result, &result, &result, &table),
                  nullptr)
            << c.name;
    }
    // The same walk from the driver's side finds a chunk only when it lies inside the block.
    std::string block = TestMmatBlock({TestMmatDx9s("xyz")});
    uint32_t payload = 0;
    EXPECT_TRUE(IGrMaterialDataFindChunk((const uint8_t*)block.data(), (uint32_t)block.size(), GR_MMAT_CHUNK_DX9S,
                                         &payload));
    EXPECT_EQ(payload, 3u);
    EXPECT_FALSE(IGrMaterialDataFindChunk((const uint8_t*)block.data(), (uint32_t)block.size() - 1,
                                          GR_MMAT_CHUNK_DX9S, &payload));
}

TEST_F(GrMaterialBlocks, MaterialFilesLoadFromTheArchive) {
    const uint32_t good = 0x41001, small = 0x41002, unsigned_ = 0x41003, oldVersion = 0x41004, tiny = 0x41005;
    Store(good, Simple(1, 4));
    Store(small, TestMmatBlock({}) + "GRMT");  // 12 bytes: too short for any chunk
    Store(unsigned_, "MMAX" + Simple().substr(4));
    Store(oldVersion, TestMmatBlock({TestMmatGrmt(Props())}, 3));
    Store(tiny, "MMA");
    struct Case {
        uint32_t fileId;
        const char* reason;
    } cases[] = {
        {small, nullptr},
        {unsigned_, "Incorrect signature"},
        {oldVersion, "Incorrect version"},
        {tiny, "No or insufficient data"},
    };
    GrMaterial* loaded = IGrMaterialGet(FromFile(ArchivePath(good)));
    EXPECT_EQ(loaded->m_compiled, 0u);  // not compiled at creation
    EXPECT_EQ(IGrMaterialIsDrawable(loaded), 1u);
    EXPECT_EQ(loaded->m_sortOrder, 7u);
    // The same name shares the block.
    GrMaterial* again = IGrMaterialGet(FromFile(ArchivePath(good)));
    EXPECT_EQ(again->m_shader, loaded->m_shader);
    for (const Case& c : cases) {
        Logged();
        GrMaterial* m = IGrMaterialGet(FromFile(ArchivePath(c.fileId)));
        EXPECT_EQ(IGrMaterialIsDrawable(m), 0u) << c.fileId;
        std::vector<std::string> expected;
        if (c.reason)
            expected.push_back("Failed to load material from '" + Printable(c.fileId) + "': " + c.reason);
        std::vector<std::string> lines = Logged();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("Failed", 0) != 0; }),
                    lines.end());
        EXPECT_EQ(lines, expected) << c.fileId;
    }
}

TEST_F(GrMaterialBlocks, AFileStoredAfterItsMaterialsWereMadeThenDraws) {
    const uint32_t late = 0x42001;
    GrMaterial* m = IGrMaterialGet(FromFile(ArchivePath(late), 2));
    GrMaterial* shared = IGrMaterialGet(FromFile(ArchivePath(late), 1));
    EXPECT_EQ(IGrMaterialFileGetPendingCount(), 1u);
    GrMaterialPollFiles();
    EXPECT_EQ(IGrMaterialIsDrawable(m), 0u);
    EXPECT_EQ(m->m_compiled, 0u);
    EXPECT_EQ(GrMaterialIsReady(m_materials[0]), 0u);
    uint32_t result = 1;
    EXPECT_EQ(GetPasses(m, 8, &result), DEFAULT_PASS);
    EXPECT_EQ(IGrMaterialFileGetPendingCount(), 1u);

    Store(late, Simple(2, 6));
    // The poll starts the read; the first query that needs the block waits for it and
    // compiles the material.
    GrMaterialPollFiles();
    EXPECT_EQ(IGrMaterialIsDrawable(m), 1u);
    EXPECT_EQ(IGrMaterialFileGetPendingCount(), 0u);
    EXPECT_EQ(m->m_sortOrder, 6u);
    EXPECT_EQ(GrMaterialIsReady(m_materials[0]), 1u);
    Passes passes = GetPasses(m, 8, &result);
    EXPECT_EQ(result, 1u);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].size(), 3u);
    EXPECT_EQ(IGrMaterialIsDrawable(shared), 0u);  // one texture for two
}

TEST_F(GrMaterialBlocks, AMissingFileOutsideTheArchiveIsLoggedAndUndrawable) {
    std::string path = (m_folder / "missing.mmat").string();
    std::u16string wide(path.begin(), path.end());
    Logged();
    GrMaterial* m = IGrMaterialGet(FromFile(wide));
    EXPECT_TRUE(LoggedLine("Material '" + path + "' file not found"));
    EXPECT_EQ(IGrMaterialFileGetPendingCount(), 0u);
    EXPECT_EQ(IGrMaterialIsDrawable(m), 0u);

    // A file on disk loads as the archive's do.
    std::string present = (m_folder / "present.mmat").string();
    TestWriteFile(present, Simple(1, 7));
    GrMaterial* p = IGrMaterialGet(FromFile(std::u16string(present.begin(), present.end())));
    EXPECT_EQ(IGrMaterialIsDrawable(p), 1u);
    EXPECT_EQ(p->m_sortOrder, 10u);
}
