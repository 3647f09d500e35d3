#include "Engine/Model/Mmet/MmetRead.h"

#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMmetFile.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One effect of two layers over a colour and a table texture, one binary material whose entry
// names a file, a table texture and two parameters.
TestMmetFile Sample(bool byFileId) {
    TestMmetFile f;
    f.byFileId = byFileId;
    f.effects = {{3, 1, {{3, 0, 0, 0x2, -1}, {7, 1, 0, 0, 0}}}, {9, 2, {{0, 2, 0, 0, 0}}}};
    f.colors = {0xFF102030};
    f.constantNames = {"mdlGlowColor", "grOne"};
    f.constantValues = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    TestMmetEntry entry;
    entry.textures = {{1, 0}, {2, 1}};
    entry.params = {{1, 3, 1}, {0, 4, 2}};
    if (byFileId) {
        f.materialIds = {0x500, 0x600};
        f.textureIds = {0x700};
        entry.fileId = 0x800;
    } else {
        f.materialNames = {u"a\\one.mat", u"b\\two.mat"};
        f.textureNames = {u"tex\\glow.dds"};
        entry.path = u"fx\\glow.mat";
    }
    f.entries = {{TestMmetEntry(), entry}};
    return f;
}

bool Parse(const std::string& bytes, MmetData* data, std::string* why = nullptr) {
    const char* error = nullptr;
    const bool ok = MmetParse((const uint8_t*)bytes.data(), bytes.size(), data, &error);
    if (why)
        *why = error ? error : "";
    return ok;
}

}  // namespace

// Both kinds of file come back whole: keys, records, names, entries, constants and tables.
TEST(MmetRead, AWellFormedFileParsesWhole) {
    for (bool byFileId : {true, false}) {
        SCOPED_TRACE(byFileId);
        MmetData d;
        ASSERT_TRUE(Parse(Sample(byFileId).Write(), &d));
        EXPECT_EQ(d.ByFileId(), byFileId);
        ASSERT_EQ(d.keys, (std::vector<uint32_t>{3, 9}));
        ASSERT_EQ(d.effects.size(), 2u);
        EXPECT_EQ(d.effects[0].flags, 1u);
        EXPECT_EQ(d.effects[0].ops, (std::vector<uint32_t>{3, 7}));
        EXPECT_EQ(d.effects[0].texTypes, (std::vector<uint32_t>{0, 1}));
        EXPECT_EQ(d.effects[0].args, (std::vector<int32_t>{-1, 0}));
        EXPECT_EQ(d.FindEffect(9), &d.effects[1]);
        EXPECT_EQ(d.FindEffect(4), nullptr);
        EXPECT_EQ(d.MaterialCount(), 2u);
        EXPECT_EQ(d.TextureCount(), 1u);
        ASSERT_EQ(d.entries.size(), 4u);
        const MmetEntry& e = d.entries[1];
        EXPECT_TRUE(e.HasMaterial(byFileId));
        EXPECT_FALSE(d.entries[0].HasMaterial(byFileId));
        EXPECT_FALSE(d.entries[2].HasMaterial(byFileId)) << "the second key's entries are empty";
        if (byFileId) {
            EXPECT_EQ(e.fileId, 0x800u);
            EXPECT_EQ(d.materialIds, (std::vector<uint32_t>{0x500, 0x600}));
        } else {
            EXPECT_EQ(e.path, u"fx\\glow.mat");
            EXPECT_EQ(d.materialNames[1], u"b\\two.mat");
            EXPECT_EQ(d.textureNames[0], u"tex\\glow.dds");
        }
        EXPECT_EQ(e.texIndices, (std::vector<uint32_t>{0, 1}));
        ASSERT_EQ(e.params.size(), 2u);
        EXPECT_EQ(e.params[0].type, 3u);
        EXPECT_EQ(d.constantNames[1], "grOne");
        ASSERT_EQ(d.constantValues.size(), 8u);
        EXPECT_EQ(d.constantValues[4], 5.0f);
        EXPECT_EQ(d.colors[0], 0xFF102030u);
    }
}

// The header checks, and every offset, count, string and index the tables follow: each
// broken file fails whole and leaves the data empty.
TEST(MmetRead, EachMalformedFileFails) {
    const std::string good = Sample(true).Write();
    const std::string named = Sample(false).Write();
    struct Case {
        const char* name;
        std::function<std::string()> make;
    };
    auto patched = [](std::string bytes, size_t at, uint32_t value) {
        TestModelPatch(&bytes, at, value);
        return bytes;
    };
    auto with = [](std::function<void(TestMmetFile*)> change, bool byFileId = true) {
        TestMmetFile f = Sample(byFileId);
        change(&f);
        return f.Write();
    };
    const Case cases[] = {
        {"twelve bytes", [&] { return good.substr(0, 12); }},
        {"empty", [&] { return std::string(); }},
        {"version 2", [&] { return patched(good, TEST_MMET_VERSION, 2); }},
        {"length equal to the file", [&] { return patched(good, TEST_MMET_LENGTH, (uint32_t)good.size()); }},
        {"other magic", [&] { return patched(good, 0, 0x54454D4E); }},
        {"header cut short", [&] { return good.substr(0, 40); }},
        {"keys outside", [&] { return patched(good, TEST_MMET_KEYS, 0x7FFFFFF0); }},
        {"keys before the file", [&] { return patched(good, TEST_MMET_KEYS, 0x80000000); }},
        {"key count beyond the file", [&] { return patched(good, TEST_MMET_KEY_COUNT, 0xFFFFFFFF); }},
        {"material count times keys beyond the file",
         [&] { return patched(good, TEST_MMET_MATERIAL_COUNT, 0x40000000); }},
        {"records outside", [&] { return patched(good, TEST_MMET_RECORDS, 0x10000); }},
        {"blocks outside", [&] { return patched(good, TEST_MMET_BLOCKS, (uint32_t)-100); }},
        {"texture count beyond", [&] { return patched(good, TEST_MMET_TEXTURE_COUNT, 1000); }},
        {"colour count beyond", [&] { return patched(good, TEST_MMET_COLOR_COUNT, 1000); }},
        {"constant values outside", [&] { return patched(good, TEST_MMET_VALUES, 0x1000); }},
        {"a name string without its end", [&] { return named.substr(0, named.size() - 2) + "x"; }},
        {"keys out of order", [&] { return with([](TestMmetFile* f) { std::swap(f->effects[0], f->effects[1]); }); }},
        {"material ids out of order",
         [&] { return with([](TestMmetFile* f) { f->materialIds = {0x600, 0x500}; }); }},
        {"material names out of order",
         [&] { return with([](TestMmetFile* f) { std::swap(f->materialNames[0], f->materialNames[1]); }, false); }},
        {"layer colour beyond the colours",
         [&] { return with([](TestMmetFile* f) { f->effects[0].layers[0].texIndex = 1; }); }},
        {"layer texture beyond the textures",
         [&] { return with([](TestMmetFile* f) { f->effects[0].layers[1].texIndex = 1; }); }},
        {"layer texture type 3", [&] { return with([](TestMmetFile* f) { f->effects[0].layers[1].texType = 3; }); }},
        {"argument word -4", [&] { return with([](TestMmetFile* f) { f->effects[0].layers[0].arg = -4; }); }},
        {"argument word 128", [&] { return with([](TestMmetFile* f) { f->effects[0].layers[0].arg = 128; }); }},
        {"entry texture beyond the textures",
         [&] { return with([](TestMmetFile* f) { f->entries[0][1].textures[0][1] = 5; }); }},
        {"entry texture type 0", [&] { return with([](TestMmetFile* f) { f->entries[0][1].textures[1][0] = 0; }); }},
        {"parameter type 5", [&] { return with([](TestMmetFile* f) { f->entries[0][1].params[0].type = 5; }); }},
        {"constant name beyond the list",
         [&] { return with([](TestMmetFile* f) { f->entries[0][1].params[0].nameIndex = 0x3FFFFFFF; }); }},
        {"constant value beyond the file",
         [&] { return with([](TestMmetFile* f) { f->entries[0][1].params[0].value = 0x0FFFFFFF; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MmetData d;
        std::string why;
        EXPECT_FALSE(Parse(c.make(), &d, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(d.keys.empty() && d.effects.empty() && d.entries.empty());
    }
    // Only what the entries use is read: an animated constant's value is no constant index.
    MmetData d;
    EXPECT_TRUE(Parse(with([](TestMmetFile* f) { f->entries[0][1].params[1].value = 0x0FFFFFFF; }), &d));
}

// A file on disk is read whole into the buffer; a missing one fails, logged.
TEST(MmetRead, TheFileIsReadIntoTheBuffer) {
    const auto folder = TestMakeTempFolder("MmetRead");
    const std::string bytes = Sample(true).Write();
    TestWriteFile(folder / "fx.mmet", bytes);
    const std::u16string path = (folder / "fx.mmet").u16string();
    std::vector<uint8_t> buffer;
    MmetData d;
    ASSERT_TRUE(MmetRead(path.c_str(), &buffer, &d));
    EXPECT_EQ(buffer.size(), bytes.size());
    EXPECT_EQ(d.keys.size(), 2u);
    TestLogLines log;
    EXPECT_FALSE(MmetRead((folder / "none.mmet").u16string().c_str(), &buffer, &d));
    EXPECT_TRUE(d.keys.empty());
    const auto errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("none.mmet"), std::string::npos);
}
