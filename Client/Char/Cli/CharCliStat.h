#pragma once
// The player's statistics, the four further faction values and the titles with their tiers.
// A statistic delta waits as a pending value until the agent views reach the action that
// earned it; then the shown value takes it and the windows hear of it.

#include <stdint.h>
#include <string>
#include <vector>

constexpr unsigned CHAR_STATS = 15;
constexpr unsigned CHAR_STATS_VIS = 8;
constexpr unsigned CHAR_TITLE_VALUES = 9;
// Title and tier numbers come from the server; the tables never grow past these.
constexpr uint32_t CHAR_TITLE_MAX = 1024;
constexpr uint32_t CHAR_TITLE_TIER_MAX = 256;
// The statistic whose gains are announced in the chat, and the chat channel.
constexpr unsigned CHAR_STAT_ANNOUNCED = 9;
constexpr uint32_t CHAR_STAT_CHAT_CHANNEL = 10;

struct CharCliStatPair {
    int32_t pending;
    int32_t shown;
};

struct CharCliTitle {
    uint32_t values[CHAR_TITLE_VALUES] = {};  // values[1]: the current value
    std::u16string name;                      // empty: none
    std::u16string text2;
};

struct CharCliTitleTier {
    uint32_t id = 0;  // bit 0: values are shown in tenths
    uint32_t maximum = 0;
    std::u16string text;
};

struct CharCliStatState {
    CharCliStatPair stat[CHAR_STATS] = {};
    uint32_t pendingStat = 0;
    uint32_t faction[4] = {};
    std::vector<CharCliTitle> titles;
    std::vector<CharCliTitleTier> tiers;
};

int32_t CharCliGetStat(unsigned stat);
bool CharCliStatIsVisible(unsigned bit);
uint32_t CharCliGetFactionStat1();
uint32_t CharCliGetFactionStat2();
uint32_t CharCliGetFactionStat3();
uint32_t CharCliGetFactionStat4();
// 4 when shown statistics 1 and 3 are equal, 1 when 3 is not below 1, else 0.
uint32_t CharCliGetFactionStanding();
// The next title number after the cookie whose current value is not 0, or -1 at the end.
int32_t CharCliTitleEnum(uint32_t* cookie);
// Null (name and texts: empty) for a number outside the tables.
const CharCliTitle* CharCliTitleGet(uint32_t title);
uint32_t CharCliTitleGetValue(uint32_t title);
const char16_t* CharCliTitleGetName(uint32_t title);
const char16_t* CharCliTitleGetText2(uint32_t title);
const CharCliTitleTier* CharCliTitleGetProgress(uint32_t tier);
// The tier's text; formatted: coded string 10 (flag) or 11, then 33146 with the tier text and
// the maximum. The result lives in a text scratch buffer.
const char16_t* CharCliTitleGetText(uint32_t tier, bool flag, bool formatted);
// Coded string 33145 with value / 10 and value % 10 when bit 0 of tenthsFlag is set, else 4.
const char16_t* CharCliTitleFormatValue(uint32_t tenthsFlag, uint32_t value);
// The deferred step that shows the pending statistics.
void CharCliStatPendingShow();
