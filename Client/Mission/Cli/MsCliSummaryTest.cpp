// The stored character summary: the current layout written and read back, summaries of every
// older version brought up to date, and stored bytes that are not a summary refused without
// a read past their end (each input lives in a block of exactly its size).

#include "Client/Mission/Cli/MsCliSummary.h"

#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string.h>
#include <vector>

namespace {

// A stored summary of a version 4 to 8 layout: the header, the flag word and count parts of
// partBytes bytes (id 100 + i, colour 200 + i, value 30 + i).
std::vector<uint8_t> Stored(unsigned version, uint32_t flags, unsigned count, unsigned partBytes) {
    std::vector<uint8_t> out(37 + partBytes * count, 0);
    out[0] = (uint8_t)version;
    out[2] = 0x34;  // map 0x1234
    out[3] = 0x12;
    out[4] = 0x78;  // status 0x5678
    out[5] = 0x56;
    out[8] = 0xaa;  // composite word 0x000000aa
    for (unsigned i = 0; i < 16; ++i)
        out[12 + i] = (uint8_t)(0xc0 + i);
    memcpy(&out[28], &flags, 4);
    out[32] = (uint8_t)count;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t* part = &out[37 + partBytes * i];
        part[0] = (uint8_t)(100 + i);
        part[2] = (uint8_t)(200 + i);
        if (partBytes == 5)
            part[4] = (uint8_t)(30 + i);
    }
    return out;
}

// The oldest layout: composite word at 8, a dropped word at 12, the guild key at 16 and parts
// of 4 bytes after the count.
std::vector<uint8_t> StoredV3(uint32_t compositeWord, unsigned count) {
    std::vector<uint8_t> out(33 + 4 * count, 0);
    if (out.size() < 37)
        out.resize(37);
    out[0] = 3;
    out[2] = 0x34;
    out[3] = 0x12;
    memcpy(&out[8], &compositeWord, 4);
    memset(&out[12], 0xee, 4);
    for (unsigned i = 0; i < 16; ++i)
        out[16 + i] = (uint8_t)(0xc0 + i);
    out[32] = (uint8_t)count;
    for (unsigned i = 0; i < count; ++i) {
        out[33 + 4 * i] = (uint8_t)(100 + i);
        out[35 + 4 * i] = (uint8_t)(200 + i);
    }
    return out;
}

// Reads from a heap block of exactly the input's size.
bool Read(const std::vector<uint8_t>& bytes, CharSummary* summary, uint32_t* upgraded = nullptr) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        memcpy(exact.get(), bytes.data(), bytes.size());
    return CharSummaryRead((unsigned)bytes.size(), exact.get(), summary, upgraded);
}

CharSummary Marked() {
    CharSummary summary;
    memset(&summary, 0x5a, sizeof(summary));
    return summary;
}

TEST(CharSummaryTest, EveryVersionReadsToTheCurrentFields) {
    const uint32_t allFlags = 0x3ffff;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t upgraded;
        uint32_t stateValue, displayFlag3, playerFlag0, playerFlag2, playerFlag1, pvpOnly;
        uint32_t partValue1;  // value of part 1
    };
    const Case cases[] = {
        {"version 8", Stored(8, allFlags, 2, 5), 0, 15, 1, 1, 1, 1, 1, 31},
        {"version 7 loses bit 17", Stored(7, allFlags, 2, 5), 0, 15, 1, 1, 1, 0, 1, 31},
        {"version 6 loses bits 15-17", Stored(6, allFlags, 2, 5), 0, 15, 1, 0, 0, 0, 1, 31},
        {"version 5: zero part values and player flags", Stored(5, allFlags, 2, 4), 0, 15, 1, 0, 0, 0, 1, 0},
        {"version 4 gains bit 14", Stored(4, 0x3ff, 2, 4), 0, 15, 1, 0, 0, 0, 1, 0},
        {"version 3, kind 7", StoredV3(7u << 20, 2), 1, 2, 1, 0, 0, 0, 0, 0},
        {"version 3, kind 8", StoredV3(8u << 20, 2), 1, 2, 1, 0, 0, 0, 0, 0},
        {"version 3, kind 6", StoredV3(6u << 20, 2), 1, 1, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharSummary summary = Marked();
        uint32_t upgraded = 9;
        ASSERT_TRUE(Read(c.bytes, &summary, &upgraded));
        EXPECT_EQ(upgraded, c.upgraded);
        EXPECT_EQ(summary.mapId, 0x1234u);
        EXPECT_EQ(summary.guildKey[0], 0xc3c2c1c0u);
        EXPECT_EQ(summary.guildKey[3], 0xcfcecdccu);
        EXPECT_EQ(summary.stateValue, c.stateValue);
        EXPECT_EQ(summary.displayFlag3, c.displayFlag3);
        EXPECT_EQ(summary.playerFlag0, c.playerFlag0);
        EXPECT_EQ(summary.playerFlag2, c.playerFlag2);
        EXPECT_EQ(summary.playerFlag1, c.playerFlag1);
        EXPECT_EQ(summary.pvpOnly, c.pvpOnly);
        ASSERT_EQ(summary.partCount, 2u);
        EXPECT_EQ(summary.partIds[1], 101u);
        EXPECT_EQ(summary.partColors[1], 201u);
        EXPECT_EQ(summary.partValues[1], c.partValue1);
        EXPECT_EQ(summary.partIds[2], 0u) << "the parts beyond the count are zero";
    }
    // Version 3 drops its word at 12 and keeps the whole composite word.
    CharSummary summary = Marked();
    ASSERT_TRUE(Read(StoredV3(0x00712345, 0), &summary));
    EXPECT_EQ(summary.compositeWord, 0x00712345u);
    EXPECT_EQ(summary.statusValue, 0u);
    EXPECT_EQ(summary.displayValue, 0u);
    EXPECT_EQ(summary.secondProfession, 0u);
}

TEST(CharSummaryTest, BytesThatAreNotASummaryAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool zeroed;  // refused once the header was seen
    };
    std::vector<Case> cases = {
        {"empty", {}, false},
        {"one byte", {8}, false},
        {"version 0", Stored(0, 0, 0, 5), false},
        {"version 1", Stored(1, 0, 0, 5), false},
        {"version 2", Stored(2, 0, 0, 5), false},
        {"version 9", Stored(9, 0, 0, 5), false},
        {"version 8, 2 parts in 46 bytes", Stored(8, 0, 2, 5), true},
        {"version 8, 6 parts", Stored(8, 0, 6, 5), true},
        {"version 7, 6 parts", Stored(7, 0, 6, 5), false},
        {"version 6, 6 parts", Stored(6, 0, 6, 5), false},
        {"version 5, 6 parts", Stored(5, 0, 6, 4), false},
        {"version 4, 6 parts", Stored(4, 0, 6, 4), false},
        {"version 3, 6 parts", StoredV3(0, 6), false},
        {"version 5, a part short", Stored(5, 0, 2, 4), false},
        {"version 3, a part short", StoredV3(0, 2), false},
        {"version 3 under 37 bytes", std::vector<uint8_t>{3, 0, 0, 0}, false},
    };
    cases[6].bytes.pop_back();
    cases[13].bytes.pop_back();
    cases[14].bytes.pop_back();
    // Every short version-8 input, header cut anywhere.
    for (unsigned bytes = 2; bytes < 37; ++bytes) {
        std::vector<uint8_t> cut = Stored(8, 0, 0, 5);
        cut.resize(bytes);
        cases.push_back({"short version 8", cut, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << c.bytes.size() << " bytes");
        TestLogLines log;
        CharSummary summary = Marked();
        EXPECT_FALSE(Read(c.bytes, &summary));
        EXPECT_EQ(log.ReadErrors().size(), 1u);
        CharSummary expected = Marked();
        if (c.zeroed)
            memset(&expected, 0, sizeof(expected));
        EXPECT_EQ(memcmp(&summary, &expected, sizeof(summary)), 0);
    }
    // The length that fits is accepted.
    CharSummary summary = Marked();
    EXPECT_TRUE(Read(Stored(8, 0, 2, 5), &summary));
}

TEST(CharSummaryTest, WriteThenReadGivesTheSummaryBack) {
    CharSummary summary = {};
    summary.compositeWord = 0x89abcdef;
    summary.stateValue = 9;
    summary.guildKey[0] = 1;
    summary.guildKey[3] = 0xffffffff;
    summary.partCount = 5;
    for (unsigned i = 0; i < 5; ++i) {
        summary.partIds[i] = 0xf000 + i;
        summary.partColors[i] = 0x0f00 + i;
        summary.partValues[i] = 250 + i;
    }
    summary.displayValue = 31;
    summary.mapId = 880;
    summary.statusValue = 0xdeadbeef;
    summary.pvpOnly = 1;
    summary.secondProfession = 11;
    summary.displayFlag3 = 1;
    summary.playerFlag2 = 1;
    summary.playerFlag0 = 0;
    summary.playerFlag1 = 1;

    TArray<uint8_t> stored;
    stored.Add(0xee);  // appended after what the array holds
    MissionCliWriteCharSummary(summary, &stored);
    ASSERT_EQ(stored.Count(), 1u + 37 + 25);
    EXPECT_EQ(stored[1], 8);
    uint32_t flags;
    memcpy(&flags, stored.Ptr() + 1 + 28, 4);
    EXPECT_EQ(flags >> 18, 0u) << "bits above 17 stay zero";
    for (unsigned i = 33; i < 37; ++i)
        EXPECT_EQ(stored[1 + i], 0) << "reserved byte " << i;

    CharSummary back = Marked();
    uint32_t upgraded = 1;
    ASSERT_TRUE(MissionCliReadCharSummary(stored.Count() - 1, stored.Ptr() + 1, &back, &upgraded));
    EXPECT_EQ(upgraded, 0u);
    EXPECT_EQ(memcmp(&back, &summary, sizeof(summary)), 0);

    // No parts: the bare 37-byte header.
    CharSummary empty = {};
    TArray<uint8_t> bare;
    CharSummaryWrite(empty, &bare);
    EXPECT_EQ(bare.Count(), 37u);
    ASSERT_TRUE(CharSummaryRead(bare.Count(), bare.Ptr(), &back, nullptr));
    EXPECT_EQ(memcmp(&back, &empty, sizeof(empty)), 0);
}

}  // namespace
