#pragma once
// A character's summary as the screens use it: appearance, chapter, level, professions, the
// last location and the visible equipment of a character that is not in the world. The
// packed form comes with the character list from the log-in server and is read through the
// account state's summary reader (Client/Mission/Cli/MsCliSummary.h).

#include <stdint.h>
#include <vector>

// The location code stored with an ordinary last map.
constexpr uint32_t UI_CH_SUMMARY_NO_LOCATION = 0x6E657762;

struct UiChSummaryComponent {
    uint32_t compositeId;
    uint32_t colour;
    uint32_t flags;
};

struct UiChSummary {
    uint32_t appearance = 0;
    int32_t chapter = 1;
    uint32_t locationKey[4] = {};  // a special last location (a guild hall); zero for a map
    std::vector<UiChSummaryComponent> components;  // at most 5
    uint32_t level = 0;
    uint32_t mapId = 0;
    uint32_t locationCode = UI_CH_SUMMARY_NO_LOCATION;
    uint32_t pvp = 0;
    uint32_t secondProfession = 0;
    uint32_t flagA = 0;
    uint32_t modeBit0 = 0;
    uint32_t modeBit3 = 0;
    uint32_t modeBit1 = 0;
};

// The current character's summary, shared by the screens.
UiChSummary* UiChSummaryGetShared();

// Fills summary from bytes of stored data. Eight bytes are an appearance word alone, one zero
// byte an empty appearance: both give the defaults otherwise and true. Anything else goes to
// the account state's reader; what it cannot read leaves the defaults and gives false. stale
// tells that the stored form was of the oldest version, which callers do not trust.
bool UiChSummaryRead(UiChSummary* summary, unsigned bytes, const void* data, bool* stale);
bool UiChSummaryHasLocationKey(const UiChSummary& summary);
