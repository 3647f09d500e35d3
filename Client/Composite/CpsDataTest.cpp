#include "Client/Composite/CpsData.h"

#include "Client/Composite/CpsEnum.h"
#include "Tests/Support/TestLogLines.h"

#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

void Add16(std::string* bytes, unsigned value) {
    bytes->push_back((char)value);
    bytes->push_back((char)(value >> 8));
}

void Add32(std::string* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(value >> (8 * i)));
}

uint32_t Header(unsigned type, unsigned profession, uint32_t slots) {
    return type << 22 | profession << 18 | slots;
}

// One race; the list of (type 3, profession 2) holds ids 1 and 2, every other list is empty.
std::string OneRace() {
    std::string bytes(1, '\1');
    for (unsigned profession = 0; profession < COMPOSITE_PROFESSIONS; ++profession) {
        for (unsigned type = 0; type < COMPOSITE_TYPES; ++type) {
            if (profession == 2 && type == 3) {
                Add16(&bytes, 2);
                Add16(&bytes, 1);
                Add16(&bytes, 2);
            } else {
                Add16(&bytes, 0);
            }
        }
    }
    return bytes;
}

std::string Records() {
    std::string bytes;
    Add32(&bytes, 0);  // record 0: never used
    Add32(&bytes, Header(3, 2, 0x001 | 0x400));
    Add32(&bytes, 1001);
    Add32(&bytes, 1010);
    Add32(&bytes, Header(15, 2, 0x022));
    Add32(&bytes, 2001);
    Add32(&bytes, 2005);
    return bytes;
}

TEST(CpsDataTest, ListsAndRecordsAreReadAsLaidOut) {
    std::string data = OneRace() + Records() + "xyz";  // trailing bytes are ignored
    ASSERT_TRUE(CompositeDataParse((uint32_t)data.size(), data.data()));
    EXPECT_EQ(CompositeDataGetRaceCount(), 1u);
    unsigned count = 0;
    const uint16_t* ids = CompositeDataGetIds(3, 0, 2, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(CompositeDataGetIds(4, 0, 2, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(CompositeDataGetIds(3, 1, 2, &count), nullptr);  // no such race
    CompositeDataGetRecords(&count);
    EXPECT_EQ(count, 3u);
    const CompositeRecord* body = CompositeDataGetRecord(1);
    EXPECT_EQ(body->fileIds[0], 1001u);
    EXPECT_EQ(body->fileIds[10], 1010u);
    EXPECT_EQ(body->fileIds[1], 0u);
    const CompositeRecord* item = CompositeDataGetRecord(2);
    EXPECT_EQ(item->fileIds[1], 2001u);
    EXPECT_EQ(item->fileIds[5], 2005u);
    EXPECT_EQ(CompositeRecordGetProfession(*item), 2u);
    EXPECT_EQ(CompositeGetType(2), 15u);
    EXPECT_EQ(CompositeGetType(0), COMPOSITE_TYPES);
    EXPECT_EQ(CompositeGetType(3), COMPOSITE_TYPES);
}

TEST(CpsDataTest, ShortOrOverlongDataFailAndLeaveNothing) {
    std::string good = OneRace() + Records();
    std::string lists = OneRace();
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string hugePool(1, '\2');
    for (unsigned i = 0; i < 2 * COMPOSITE_PROFESSIONS * COMPOSITE_TYPES; ++i) {
        Add16(&hugePool, 200);
        hugePool.append(400, '\0');
    }
    const Case cases[] = {
        {"empty", ""},
        {"lists cut short", lists.substr(0, lists.size() - 1)},
        {"an id cut short", lists.substr(0, 1 + 2 * (2 * COMPOSITE_TYPES + 3) + 3)},
        {"a record's file id cut short", good.substr(0, good.size() - 2)},
        {"more ids than 16-bit positions reach", hugePool},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CompositeDataParse((uint32_t)good.size(), good.data()));
        EXPECT_FALSE(CompositeDataParse((uint32_t)c.bytes.size(), c.bytes.data())) << c.what;
        EXPECT_EQ(CompositeDataGetRaceCount(), 0u) << c.what;
        unsigned count = 1;
        EXPECT_EQ(CompositeDataGetRecords(&count), nullptr) << c.what;
        EXPECT_EQ(count, 0u) << c.what;
    }
    // No race at all is a valid file with no lists.
    std::string noRaces(1, '\0');
    EXPECT_TRUE(CompositeDataParse(1, noRaces.data()));
}

// The files of the named composites in slot order, duplicates kept; a body part is listed with
// a note, a developers' record not at all, and ids the records lack are refused.
TEST(CpsDataTest, EnumFilesListsTheNamedComposites) {
    std::string data = OneRace() + Records();
    Add32(&data, Header(16, 0, 0x003) | COMPOSITE_FLAG_DEV);
    Add32(&data, 3001);
    Add32(&data, 3002);
    ASSERT_TRUE(CompositeDataParse((uint32_t)data.size(), data.data()));
    TestLogLines log;
    const uint32_t ids[] = {2, 1, 2, 3, 0, 4};
    std::vector<uint32_t> files = {7};
    CompositeEnumFiles(6, ids, &files);
    EXPECT_EQ(files, (std::vector<uint32_t>{7, 2001, 2005, 1001, 1010, 2001, 2005}));
    EXPECT_EQ(log.Read(), (std::vector<std::string>{"1:Non-item composite 1 requested for manifest",
                                                    "2:Unknown composite 0 requested for manifest",
                                                    "2:Unknown composite 4 requested for manifest"}));
    CompositeEnumFiles(0, nullptr, &files);
    EXPECT_EQ(files.size(), 7u);
    CompositeDataFree();
}

}  // namespace
