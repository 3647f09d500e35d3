#include "Engine/Map/Services/MsChunk.h"

#include "Engine/Map/MapFile.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

const uint8_t* Bytes(const std::string& s) {
    return (const uint8_t*)s.data();
}

TEST(MsChunk, ReadsAHeaderOnlyWhenItAndItsBodyFit) {
    const std::string longHeader = TestMapBytes().Tag(TEST_MAP_BLOATED, 7, 3).Raw("abc");
    const std::string pastEnd = TestMapBytes().Tag(TEST_MAP_BLOATED, 7, 4).Raw("abc");
    const std::string hostile = TestMapBytes().Tag(TEST_MAP_BLOATED, 7, 0xFFFFFFF0).Raw("abc");
    const struct {
        unsigned stage;
        std::string chunk;
        unsigned tag;
        bool ok;
        size_t cursorAt;
        const char* what;
    } cases[] = {
        {MAP_STAGE_RAW, std::string("\7\3\0", 3), 7, false, 0, "a Raw chunk of 3 bytes leaves the cursor"},
        {MAP_STAGE_BLOAT, longHeader, 7, true, 5, "a Bloated header is five bytes"},
        {MAP_STAGE_BLOAT, longHeader, 8, false, 5, "another tag"},
        {MAP_STAGE_BLOAT, pastEnd, 7, false, 5, "a body past the end: the cursor on the body"},
        {MAP_STAGE_BLOAT, hostile, 7, false, 5, "a length that would carry the cursor round"},
        {MAP_STAGE_STRIP, "\7abc", 7, true, 1, "a Stripped header is one byte"},
        {MAP_STAGE_STRIP, "", 7, false, 0, "nothing left"},
    };
    for (const auto& c : cases) {
        const uint8_t* cursor = Bytes(c.chunk);
        uint32_t length = 0;
        bool ok = MsChunkReadTag(c.stage, &cursor, cursor + c.chunk.size(), c.tag,
                                 c.stage == MAP_STAGE_STRIP ? nullptr : &length);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ((size_t)(cursor - Bytes(c.chunk)), c.cursorAt) << c.what;
    }
}

TEST(MsChunk, SkipsOnlyRecordsThatFit) {
    const std::string two = TestMapBytes().Tag(TEST_MAP_BLOATED, 1, 2).Raw("xy").Tag(TEST_MAP_BLOATED, 2, 9).Raw("z");
    const uint8_t* cursor = Bytes(two);
    const uint8_t* end = cursor + two.size();
    ASSERT_TRUE(MsChunkSkipRecord(MAP_STAGE_BLOAT, &cursor, end));
    EXPECT_EQ(cursor, Bytes(two) + 7);
    EXPECT_FALSE(MsChunkSkipRecord(MAP_STAGE_BLOAT, &cursor, end));
    EXPECT_EQ(cursor, Bytes(two) + 7);
    unsigned tag = 0;
    uint32_t length = 0;
    EXPECT_FALSE(MsChunkReadAnyTag(MAP_STAGE_BLOAT, &cursor, end, &tag, &length));
    EXPECT_EQ(tag, 2u);
    EXPECT_EQ(length, 9u);
}

TEST(MsChunk, WritesHeadersAndPatchesTheLengthAfterTheBody) {
    TArray<uint8_t> buffer;
    MsChunkWriteTag(MAP_STAGE_STRIP, 9, 0, nullptr, &buffer);
    EXPECT_EQ(buffer.Count(), 1u);
    unsigned lengthPos = 0;
    MsChunkWriteTag(MAP_STAGE_BLOAT, 4, 0, &lengthPos, &buffer);
    EXPECT_EQ(buffer.Count(), 6u);
    EXPECT_EQ(lengthPos, 2u);
    buffer.Add((const uint8_t*)"0123456789", 10);
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, &buffer);
    std::string bytes((const char*)buffer.Ptr(), buffer.Count());
    EXPECT_EQ(bytes, std::string("\x09\x04\x0a\0\0\0", 6) + "0123456789");
}

TEST(MsChunkDeathTest, WrongUseStops) {
    TArray<uint8_t> buffer;
    const uint8_t byte = 0;
    const uint8_t* cursor = &byte;
    uint32_t length = 0;
    EXPECT_DEATH(MsChunkWriteTag(MAP_STAGE_BLOAT, 256, 0, nullptr, &buffer), "tag < 256");
    EXPECT_DEATH(MsChunkReadTag(MAP_STAGE_STRIP, &cursor, cursor + 1, 0, &length), "bytes == NULL");
    EXPECT_DEATH(MsChunkSkipRecord(MAP_STAGE_STRIP, &cursor, cursor + 1), "stage != MAP_STAGE_STRIP");
    EXPECT_DEATH(MsChunkPatchLength(MAP_STAGE_STRIP, 0, &buffer), "stage != MAP_STAGE_STRIP");
}

}  // namespace
