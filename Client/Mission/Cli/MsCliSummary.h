#pragma once
// The small summary each character carries for the character-selection screens: its map, its
// composite parts and a few flags. The stored form comes back from the log-in server, so it
// is read as outside data; summaries stored by older clients are brought up to date first.

#include "Base/Rtl/Array.h"

#include <stdint.h>

constexpr unsigned CHAR_SUMMARY_VERSION = 8;
constexpr unsigned CHAR_SUMMARY_OLDEST_VERSION = 3;
constexpr unsigned CHAR_SUMMARY_MAX_PARTS = 5;
// Stored bytes before the parts, and per part, in the current version.
constexpr unsigned CHAR_SUMMARY_HEADER_BYTES = 37;
constexpr unsigned CHAR_SUMMARY_PART_BYTES = 5;

// The unpacked summary: 31 words, zero-filled before a read.
struct CharSummary {
    uint32_t compositeWord;
    uint32_t stateValue;  // 4 bits
    uint32_t guildKey[4];
    uint32_t partCount;  // 0-5
    uint32_t partIds[CHAR_SUMMARY_MAX_PARTS];
    uint32_t partColors[CHAR_SUMMARY_MAX_PARTS];
    uint32_t partValues[CHAR_SUMMARY_MAX_PARTS];
    uint32_t displayValue;  // 5 bits
    uint32_t mapId;
    uint32_t statusValue;
    uint32_t pvpOnly;
    uint32_t secondProfession;  // 4 bits
    uint32_t displayFlag3;
    uint32_t playerFlag2;
    uint32_t playerFlag0;
    uint32_t playerFlag1;
};
static_assert(sizeof(CharSummary) == 124, "the summary is 31 words");

// Appends the current stored form (37 + 5 x partCount bytes); fields wider than their stored
// bits keep their low bits, and more than 5 parts store the first 5.
void CharSummaryWrite(const CharSummary& summary, TArray<uint8_t>* stored);
// True when bytes hold a summary of version 3 to 8. upgraded (may be null) is set to whether
// the oldest layout had to be converted. A failure is logged; the summary is then left as it
// was when the bytes are not a summary at all, and zeroed when their parts are bad.
bool CharSummaryRead(unsigned bytes, const void* stored, CharSummary* summary, uint32_t* upgraded);

// The mission client's entry points for the user-interface root and the selection screens.
void MissionCliWriteCharSummary(const CharSummary& summary, TArray<uint8_t>* stored);
bool MissionCliReadCharSummary(unsigned bytes, const void* stored, CharSummary* summary, uint32_t* upgraded);
