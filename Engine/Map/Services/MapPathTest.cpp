#include "Engine/Map/Services/MapPath.h"

#include "Engine/Map/Services/MsProgress.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

std::string Chunk(uint32_t signature, uint8_t version, const std::u16string& names) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back((char)(signature >> (8 * i)));
    bytes.push_back((char)version);
    for (char16_t c : names) {
        bytes.push_back((char)c);
        bytes.push_back((char)(c >> 8));
    }
    return bytes;
}

std::u16string Names(const TArray<char16_t>& list) {
    return std::u16string(list.Ptr(), list.Count());
}

TEST(MapPath, ReadsTheNamesOfAChunk) {
    const std::u16string long260(260, u'x'), long259(259, u'y');
    const struct {
        std::string chunk;
        bool ok;
        std::u16string names;
        const char* what;
    } cases[] = {
        {Chunk(MAP_PATH_SIGNATURE, 1, u""), true, u"", "a header alone is an empty list"},
        {Chunk(MAP_PATH_SIGNATURE, 1, std::u16string(u"a\0bc\0", 5)), true, std::u16string(u"a\0bc\0", 5), "two"},
        {Chunk(MAP_PATH_SIGNATURE_OLD, 1, std::u16string(u"a\0", 2)), true, std::u16string(u"a\0", 2), "older"},
        {Chunk(MAP_PATH_SIGNATURE, 1, std::u16string(u"a\0bc", 4)), true, std::u16string(u"a\0", 2),
         "a last name without its NUL is left out"},
        {Chunk(MAP_PATH_SIGNATURE, 1, long259 + u'\0'), true, long259 + u'\0', "259 characters"},
        {Chunk(MAP_PATH_SIGNATURE, 1, std::u16string(u"a\0", 2) + long260 + u'\0'), false, u"", "260 characters"},
        {Chunk(MAP_PATH_SIGNATURE, 1, std::u16string(u"a\0\0", 3)), false, u"", "an empty name"},
        {Chunk(MAP_PATH_SIGNATURE, 2, std::u16string(u"a\0", 2)), false, u"", "version 2"},
        {Chunk(0x12345678, 1, std::u16string(u"a\0", 2)), false, u"", "another signature"},
        {std::string("\x30\x98\x93\x29", 4), false, u"", "shorter than the header"},
    };
    for (const auto& c : cases) {
        TArray<char16_t> list;
        list.Add(u"keep", 5);
        EXPECT_EQ(MapPathRead((uint32_t)c.chunk.size(), c.chunk.data(), &list), c.ok) << c.what;
        // A failed read leaves the list as it was.
        EXPECT_EQ(Names(list), std::u16string(u"keep\0", 5) + c.names) << c.what;
    }
}

TEST(MapPath, WritesTheNamesBehindItsHeader) {
    TArray<uint8_t> buffer;
    MapPathWrite(u"a\0bc\0", &buffer);
    std::string bytes((const char*)buffer.Ptr(), buffer.Count());
    EXPECT_EQ(bytes, Chunk(MAP_PATH_SIGNATURE, 1, std::u16string(u"a\0bc\0", 5)));
    TArray<char16_t> list;
    ASSERT_TRUE(MapPathRead(buffer.Count(), buffer.Ptr(), &list));
    EXPECT_EQ(Names(list), std::u16string(u"a\0bc\0", 5));
}

TEST(MapPathDeathTest, WritingANameTooLongStops) {
    std::u16string names(260, u'x');
    names += u'\0';
    names += u'\0';
    TArray<uint8_t> buffer;
    EXPECT_DEATH(MapPathWrite(names.c_str(), &buffer), "pathValid");
}

std::vector<float> s_reported;
void Record(void*, void*, float value) {
    s_reported.push_back(value);
}

// Sub-steps of 0.5 and 0.5 inside a step of {0.25, 0.75} report 0.5, then 0.75.
TEST(MsProgress, NestedStepsLayEndToEndWithinTheirStep) {
    s_reported.clear();
    MsProgress progress(Record, nullptr);
    MsProgressPush(&progress, 0.25f);
    MsProgressPop(&progress);
    MsProgressPush(&progress, 0.5f);
    MsProgressPush(&progress, 0.5f);
    MsProgressPop(&progress);
    MsProgressPush(&progress, 0.5f);
    MsProgressPop(&progress);
    MsProgressPop(&progress);
    EXPECT_EQ(s_reported, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.75f}));
    MsProgressPush(&progress, 0.25f);
    MsProgressSet(&progress, 0.5f);
    EXPECT_FLOAT_EQ(s_reported.back(), 0.875f);
}

TEST(MsProgressDeathTest, PoppingTheWholeRangeStops) {
    MsProgress progress(nullptr, nullptr);
    EXPECT_DEATH(MsProgressPop(&progress), "m_tasks.Count\\(\\) > 1");
    EXPECT_DEATH(MsProgressPush(&progress, 1.5f), "cost <= 1.0f");
}

}  // namespace
