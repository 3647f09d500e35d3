#pragma once
// Character entries as the network client keeps them after a log-in, written into its
// character list, with summaries in the current stored form or in one of the older ones.

#include "Client/Mission/Cli/MsCliSummary.h"
#include "Net/Cli/GcCharList.h"

#include <stdint.h>
#include <string.h>
#include <string>

struct TestCharEntry {
    std::u16string name;
    uint32_t state = 0;
    uint32_t playStatus = 0;
    uint32_t key0 = 0;  // the entry key's first word
    std::string summary;  // stored bytes (TestCharSummary), at most 64
    uint32_t summaryBytes = 0xffffffff;  // the byte count claimed: the summary's own by default
};

// A summary of the current version: appearance, chapter, PvP flag, level and map.
inline std::string TestCharSummary(uint32_t appearance, uint32_t chapter, bool pvp = false, uint32_t level = 20,
                                   uint32_t mapId = 248) {
    CharSummary s = {};
    s.compositeWord = appearance;
    s.stateValue = chapter;
    s.pvpOnly = pvp;
    s.displayValue = level;
    s.mapId = mapId;
    s.statusValue = 0x6E657762;
    TArray<uint8_t> stored;
    CharSummaryWrite(s, &stored);
    return std::string((const char*)stored.Ptr(), stored.Count());
}

// The summary in the stored layout of an older version, field by field: 3 (the composite word's
// bits 20-23 give the chapter, a dropped word at offset 12, four-byte parts at 33, at least 37
// bytes), 4 (flag bits 0-13, four-byte parts at 37), 5 (bit 14), 6 (five-byte parts), 7 (bits
// 15 and 16) and 8 (bit 17, the current form). Version 2 is written in version 3's layout and
// other versions in version 8's, each under its own number, for the readers to refuse.
inline std::string TestCharSummaryOfVersion(uint16_t version, const CharSummary& s) {
    std::string out;
    auto put = [&out](uint32_t value, unsigned bytes) {
        for (unsigned i = 0; i < bytes; ++i)
            out.push_back((char)(value >> (8 * i)));
    };
    const uint32_t count = s.partCount;
    put(version, 2);
    put(s.mapId, 2);
    put(s.statusValue, 4);
    put(s.compositeWord, 4);
    if (version <= 3) {
        put(0x5eed5eed, 4);
        for (uint32_t word : s.guildKey)
            put(word, 4);
        put(count, 1);
        for (uint32_t i = 0; i < count && i < CHAR_SUMMARY_MAX_PARTS; ++i) {
            put(s.partIds[i], 2);
            put(s.partColors[i], 2);
        }
        while (out.size() < 37)
            out.push_back(0);
        return out;
    }
    for (uint32_t word : s.guildKey)
        put(word, 4);
    uint32_t flags = (s.stateValue & 0xF) | (s.displayValue & 0x1F) << 4 | (s.pvpOnly & 1) << 9 |
                     (s.secondProfession & 0xF) << 10;
    if (version >= 5)
        flags |= (s.displayFlag3 & 1) << 14;
    if (version >= 7)
        flags |= (s.playerFlag0 & 1) << 15 | (s.playerFlag2 & 1) << 16;
    if (version >= 8)
        flags |= (s.playerFlag1 & 1) << 17;
    put(flags, 4);
    put(count, 1);
    put(0, 4);
    for (uint32_t i = 0; i < count && i < CHAR_SUMMARY_MAX_PARTS; ++i) {
        put(s.partIds[i], 2);
        put(s.partColors[i], 2);
        if (version >= 6)
            put(s.partValues[i], 1);
    }
    return out;
}

// Appends the entry to the network client's list (or overwrites one of the same name).
inline bool TestCharEntryAdd(const TestCharEntry& e) {
    GcCharacter* c = GcCharListFindOrAdd(e.name.c_str());
    if (!c || e.summary.size() > GC_CHAR_OFFSET_SERVER_WORD - GC_CHAR_OFFSET_SUMMARY)
        return false;
    uint32_t bytes = e.summaryBytes == 0xffffffff ? (uint32_t)e.summary.size() : e.summaryBytes;
    memcpy(c->bytes, &e.state, 4);
    memcpy(c->bytes + GC_CHAR_OFFSET_COUNT, &bytes, 4);
    memset(c->bytes + GC_CHAR_OFFSET_ID, 0, 16);
    memcpy(c->bytes + GC_CHAR_OFFSET_ID, &e.key0, 4);
    memset(c->bytes + GC_CHAR_OFFSET_SUMMARY, 0, GC_CHAR_OFFSET_SERVER_WORD - GC_CHAR_OFFSET_SUMMARY);
    memcpy(c->bytes + GC_CHAR_OFFSET_SUMMARY, e.summary.data(), e.summary.size());
    memcpy(c->bytes + GC_CHAR_OFFSET_SERVER_WORD, &e.playStatus, 4);
    return true;
}
