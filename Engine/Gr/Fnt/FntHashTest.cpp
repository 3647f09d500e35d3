#include "Engine/Gr/Fnt/FntHash.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

FntGlyphEntry EntryAt(uint32_t offset) {
    FntGlyphEntry e = {};
    e.m_dataOffset = offset;
    e.m_rangeIndex = offset % 3;
    return e;
}

TEST(FntHashTest, CodesSharingASlotAreAllFoundNewestInTheSlot) {
    FntHash hash;
    hash.m_slotMask = 7;
    // 3, 11 and 19 share slot 3; 4 has its own.
    const std::vector<uint16_t> codes = {3, 4, 11, 19};
    for (uint16_t code : codes)
        FntHashAdd(&hash, code, EntryAt(100u + code));
    for (uint16_t code : codes) {
        SCOPED_TRACE(code);
        const FntGlyphEntry* e = FntHashFind(&hash, code);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_code, code);
        EXPECT_EQ(e->m_dataOffset, 100u + code);
        EXPECT_EQ(e->m_rangeIndex, (100u + code) % 3);
    }
    EXPECT_EQ(hash.m_entries[3].m_code, 19);
    // The chain runs from the slot through the displaced codes, newest first.
    const FntGlyphEntry* e = &hash.m_entries[3];
    std::vector<uint16_t> chain;
    for (;;) {
        chain.push_back(e->m_code);
        if (!e->m_next)
            break;
        e = &hash.m_entries[e->m_next];
    }
    EXPECT_EQ(chain, (std::vector<uint16_t>{19, 11, 3}));
    EXPECT_EQ(hash.m_entries.Count(), 8u + 2u);
}

TEST(FntHashTest, MissesFindNothing) {
    FntHash hash;
    EXPECT_EQ(FntHashFind(&hash, 65), nullptr);  // empty array
    hash.m_slotMask = 15;
    FntHashAdd(&hash, 65, EntryAt(1));
    EXPECT_EQ(hash.m_entries.Count(), 16u);
    EXPECT_EQ(FntHashFind(&hash, 0), nullptr);
    EXPECT_EQ(FntHashFind(&hash, 66), nullptr);   // empty slot
    EXPECT_EQ(FntHashFind(&hash, 81), nullptr);   // 81 & 15 == 65 & 15, not in the chain
    EXPECT_NE(FntHashFind(&hash, 65), nullptr);
}

TEST(FntHashTest, FirstAddSizesTheArrayToTheDefaultMask) {
    FntHash hash;
    FntHashAdd(&hash, 0x4E00, EntryAt(0));
    EXPECT_EQ(hash.m_entries.Count(), FNT_HASH_SLOT_MASK_DEFAULT + 1);
    EXPECT_EQ(FntHashFind(&hash, 0x4E00)->m_dataOffset, 0u);
}

TEST(FntHashTest, NextVisitsEveryCodeOnce) {
    FntHash hash;
    hash.m_slotMask = 3;
    std::map<uint16_t, uint32_t> added;
    for (uint16_t code = 1; code <= 13; code += 2) {
        FntHashAdd(&hash, code, EntryAt(code * 10u));
        added[code] = code * 10u;
    }
    std::map<uint16_t, uint32_t> seen;
    for (FntGlyphEntry* e = FntHashNext(&hash, nullptr); e; e = FntHashNext(&hash, e))
        EXPECT_TRUE(seen.emplace(e->m_code, e->m_dataOffset).second) << e->m_code;
    EXPECT_EQ(seen, added);
    FntHashClear(&hash);
    EXPECT_EQ(FntHashNext(&hash, nullptr), nullptr);
    EXPECT_EQ(FntHashFind(&hash, 1), nullptr);
}

TEST(FntHashDeathTest, CodeZeroIsRefused) {
    FntHash hash;
    EXPECT_DEATH(FntHashAdd(&hash, 0, EntryAt(0)), "ch");
}

}  // namespace
