#pragma once
// Character entries as the network client keeps them after a log-in, written into its
// character list, with summaries in the current stored form.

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
