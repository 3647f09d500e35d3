// The composite data file's lookups over files written by the test writer.
#include "Client/Composite/CpsData.h"

#include "Base/Rtl/File.h"
#include "Client/Composite/CpsEnum.h"
#include "Tests/Support/TestCompositeData.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

bool Parse(const TestCompositeData& data) {
    std::string bytes = data.Bytes();
    return CompositeDataParse((uint32_t)bytes.size(), bytes.data());
}

std::vector<uint16_t> Ids(unsigned type, unsigned race, unsigned profession) {
    unsigned count = 99;
    const uint16_t* ids = CompositeDataGetIds(type, race, profession, &count);
    EXPECT_EQ(ids == nullptr, count == 0);
    return ids ? std::vector<uint16_t>(ids, ids + count) : std::vector<uint16_t>();
}

// No race at all parses; every list is empty, whatever race, profession or type is asked.
TEST(CpsDataFile, NoRacesParsesWithEveryListEmpty) {
    TestCompositeData data;
    data.races = 0;
    data.Add({15, 1, 0, {{0, 500}}});
    ASSERT_TRUE(Parse(data));
    EXPECT_EQ(CompositeDataGetRaceCount(), 0u);
    for (unsigned race = 0; race < 3; ++race)
        for (unsigned profession = 0; profession < COMPOSITE_PROFESSIONS; ++profession)
            for (unsigned type = 0; type < COMPOSITE_TYPES; ++type)
                EXPECT_TRUE(Ids(type, race, profession).empty()) << race << " " << profession << " " << type;
    EXPECT_EQ(CompositeGetType(1), 15u);
    CompositeDataFree();
}

// An empty list is answered from the race of the profession's chapter: chapters 0, 2 and 3
// for professions 1, 7 and 9 give races 0, 1 and 2; a chapter race the file lacks gives race 0.
TEST(CpsDataFile, AnEmptyListIsAnsweredFromTheChapterRace) {
    TestCompositeData data;
    data.races = 2;
    data.lists[{0, 1, 3}] = {11};
    data.lists[{1, 1, 3}] = {12};
    data.lists[{1, 7, 4}] = {21, 22};
    data.lists[{0, 9, 5}] = {31};
    data.lists[{1, 9, 5}] = {32};
    ASSERT_TRUE(Parse(data));
    struct {
        unsigned type, race, profession;
        std::vector<uint16_t> ids;
    } const cases[] = {
        {3, 0, 1, {11}},      {3, 1, 1, {12}},  // both races have their own
        {4, 0, 7, {21, 22}},  // race 0 borrows from chapter 2's race 1
        {4, 1, 7, {21, 22}},  {5, 0, 9, {31}},  {5, 1, 9, {32}},
        {6, 1, 9, {}},        // neither has one
        {3, 2, 1, {}},        // a race beyond the file: nothing, not even a fallback
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ids(c.type, c.race, c.profession), c.ids) << c.type << " " << c.race << " " << c.profession;
    // Profession 9's chapter race 2 is beyond the file: race 0 answers.
    TestCompositeData two = data;
    two.lists.erase({0, 9, 5});
    two.lists.erase({1, 9, 5});
    two.lists[{0, 9, 6}] = {41};
    ASSERT_TRUE(Parse(two));
    EXPECT_EQ(Ids(6, 1, 9), (std::vector<uint16_t>{41}));
    CompositeDataFree();
}

// A header without file bits is a record with every slot absent; two trailing bytes are
// ignored, a file id cut short fails the parse.
TEST(CpsDataFile, RecordsEndCleanlyOrFail) {
    TestCompositeData data;
    data.Add({3, 2, 0, {}});
    data.Add({16, 2, 0, {{1, 900}, {6, 901}}});
    data.trailing = "ab";
    ASSERT_TRUE(Parse(data));
    unsigned count = 0;
    CompositeDataGetRecords(&count);
    EXPECT_EQ(count, 3u);
    const CompositeRecord* bare = CompositeDataGetRecord(1);
    EXPECT_EQ(bare->header, 3u << 22 | 2u << 18);
    for (uint32_t fileId : bare->fileIds)
        EXPECT_EQ(fileId, 0u);
    EXPECT_EQ(CompositeDataGetRecord(2)->fileIds[6], 901u);

    std::string cut = TestCompositeData{}.Bytes();
    TestCompositeRecord record{16, 2, 0, {{1, 900}}};
    uint32_t header = record.Header();
    cut.append((const char*)&header, 4);
    cut += "\x84\x03";  // two bytes of the file id
    EXPECT_FALSE(CompositeDataParse((uint32_t)cut.size(), cut.data()));
    EXPECT_EQ(CompositeDataGetRecords(&count), nullptr);
}

// Which ids are items, and which match a profession and type; any id is answered.
TEST(CpsDataFile, EntryTestsAnswerEveryId) {
    TestCompositeData data;
    data.Add({13, 4, 0, {}});
    data.Add({14, 4, 0, {}});
    data.Add({19, 0, 0, {}});
    data.Add({25, 4, 0, {}});  // a type past the known ones
    ASSERT_TRUE(Parse(data));
    struct {
        unsigned id;
        bool item;
        unsigned type;
    } const cases[] = {{0, false, COMPOSITE_TYPES}, {1, false, 13}, {2, true, 14}, {3, true, 19},
                       {4, false, 25},              {5, false, COMPOSITE_TYPES}, {0xFFFF, false, COMPOSITE_TYPES}};
    for (const auto& c : cases) {
        EXPECT_EQ(CompositeTestEntry(c.id), c.item) << c.id;
        EXPECT_EQ(CompositeGetType(c.id), c.type) << c.id;
    }
    EXPECT_TRUE(CompositeMatches(2, 4, 14));
    EXPECT_FALSE(CompositeMatches(2, 4, 13));
    EXPECT_FALSE(CompositeMatches(2, 5, 14));
    EXPECT_TRUE(CompositeMatches(3, 0, 19));
    EXPECT_FALSE(CompositeMatches(0, 0, 0));
    EXPECT_FALSE(CompositeMatches(5, 0, 0));
    CompositeDataFree();
}

// The full list walks every record but the developers', in slot order, a texture slot as its
// low-resolution id; the named list gives the files as they stand. A reserved-bit id is left
// out of both, logged.
TEST(CpsDataFile, BothFileListsLeaveOutDeveloperRecords) {
    TestCompositeData data;
    data.Add({3, 1, 0, {{0, 100}, {1, 110}, {2, 120}, {10, 200}}});
    data.Add({15, 1, 0x20000, {{0, 300}, {1, 310}}});  // DEV
    data.Add({15, 1, 0, {{5, 400}, {9, 410}, {4, 0x80000005}}});
    ASSERT_TRUE(Parse(data));
    TestLogLines log;
    std::vector<uint32_t> all;
    CompositeEnumAllFiles(&all);
    EXPECT_EQ(all, (std::vector<uint32_t>{100, 111, 121, 200, 400, 411}));
    std::vector<uint32_t> named;
    const uint32_t ids[] = {3, 2, 1};
    CompositeEnumFiles(3, ids, &named);
    EXPECT_EQ(named, (std::vector<uint32_t>{400, 410, 100, 110, 120, 200}));
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Composite file id 0x80000005 is not an archive file: left out",
                                                          "Composite file id 0x80000005 is not an archive file: left out"}));
    CompositeDataFree();
    all.clear();
    CompositeEnumAllFiles(&all);
    EXPECT_TRUE(all.empty());
}

TEST(CpsDataFile, FileSlotsAndPaths) {
    const bool textures[COMPOSITE_FILE_SLOTS] = {false, true, true, true, true, false, true, true, true, true, false};
    for (unsigned slot = 0; slot < COMPOSITE_FILE_SLOTS; ++slot)
        EXPECT_EQ(CompositeDataFileIsTexture(slot), textures[slot]) << slot;
    char16_t path[FILE_ID_MAX_PATH], want[FILE_ID_MAX_PATH];
    CompositeDataGetFilePath(0x1234, path, FILE_ID_MAX_PATH);
    MakeArchiveFilePath(want, 0x1234);
    EXPECT_EQ(std::u16string(path), std::u16string(want));
    EXPECT_ASSERT(CompositeDataGetFilePath(0, path, FILE_ID_MAX_PATH), "fileId && !(fileId & FILE_ID_RESERVED_BIT)");
    EXPECT_ASSERT(CompositeDataGetFilePath(0x80000001, path, FILE_ID_MAX_PATH),
                  "fileId && !(fileId & FILE_ID_RESERVED_BIT)");
    EXPECT_ASSERT(CompositeDataGetFilePath(5, path, FILE_ID_MAX_PATH - 1), "path && pathLength >= FILE_ID_MAX_PATH");
    EXPECT_ASSERT(CompositeDataFileIsTexture(11), "slot < COMPOSITE_FILE_SLOTS");
}

// The file from the archive: read whole and parsed.
TEST(CpsDataFile, LoadsFromTheArchive) {
    TestDataArchive archive;
    ASSERT_TRUE(archive.Create("CpsDataFileTest"));
    TestCompositeData data;
    data.lists[{0, 2, 1}] = {1};
    data.Add({1, 2, 0, {{0, 77}}});
    ASSERT_TRUE(TestCompositeWriteArchive(COMPOSITE_DATA_FILE_ID, data.Bytes()));
    ASSERT_TRUE(CompositeDataLoad(COMPOSITE_DATA_FILE_ID));
    EXPECT_EQ(Ids(1, 0, 2), (std::vector<uint16_t>{1}));
    EXPECT_EQ(CompositeDataGetRecord(1)->fileIds[0], 77u);
    CompositeDataFree();

    // A corrupt file is logged and deleted, so that it is fetched again; a missing one logged.
    std::string cut = data.Bytes();
    cut.resize(cut.size() - 2);
    ASSERT_TRUE(TestCompositeWriteArchive(COMPOSITE_DATA_FILE_ID, cut));
    TestLogLines log;
    EXPECT_FALSE(CompositeDataLoad(COMPOSITE_DATA_FILE_ID));
    EXPECT_EQ(CompositeDataGetRaceCount(), 0u);
    EXPECT_FALSE(FileArchiveHasFile(nullptr, COMPOSITE_DATA_FILE_ID, 0));
    EXPECT_FALSE(CompositeDataLoad(COMPOSITE_DATA_FILE_ID));
    EXPECT_EQ(log.ReadErrors(),
              (std::vector<std::string>{"Failed to parse composite data file 0x33ea (corrupt): it is fetched again",
                                        "Failed to open composite data file 0x33ea"}));
    archive.Close();
}

}  // namespace
