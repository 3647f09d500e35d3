#pragma once
// A character's summary as the screens use it: appearance, chapter, level, professions, the
// last location and the visible equipment of a character that is not in the world. The
// packed form comes with the character list from the log-in server and is read and written
// through the account state's summary reader and writer (Client/Mission/Cli/MsCliSummary.h).

#include "Base/Rtl/Array.h"

#include <stdint.h>
#include <vector>

// The location code stored with an ordinary last map.
constexpr uint32_t UI_CH_SUMMARY_NO_LOCATION = 0x6E657762;
constexpr unsigned UI_CH_SUMMARY_MAX_COMPONENTS = 5;

struct UiChSummaryComponent {
    uint32_t compositeId;
    uint32_t colour;
    uint32_t flags;
    bool operator==(const UiChSummaryComponent&) const = default;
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

// What the live character shows, for UiChSummaryUpdate.
struct UiChSummaryLive {
    uint32_t pvp = 0;
    bool locationValid = false;  // mapId, locationCode and locationKey are known
    uint32_t mapId = 0;
    uint32_t locationCode = UI_CH_SUMMARY_NO_LOCATION;
    uint32_t locationKey[4] = {};
    uint32_t appearance = 0;
    int32_t chapter = 1;
    unsigned componentCount = 0;  // at most 5; more keep the first 5
    const uint32_t* compositeIds = nullptr;
    const uint32_t* colours = nullptr;
    const uint32_t* flags = nullptr;
    uint32_t secondProfession = 0;
    uint32_t level = 0;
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
// Appends the summary's current stored form.
void UiChSummaryWrite(const UiChSummary& summary, TArray<uint8_t>* stored);
// Takes over what the live character shows; true when anything changed. A location on a map
// whose client data has flag 0x400 (a map not to be returned to) keeps the stored location.
bool UiChSummaryUpdate(UiChSummary* summary, const UiChSummaryLive& live);
// The component at index; false, with all three outputs 0, past the last.
bool UiChSummaryGetComposite(const UiChSummary& summary, uint32_t index, uint32_t* compositeId, uint32_t* colour,
                             uint32_t* flags);
// The primary profession: the appearance's profession field.
uint32_t UiChSummaryGetProfession(const UiChSummary& summary);
// The sex: the appearance's sex field.
uint32_t UiChSummaryGetSex(const UiChSummary& summary);
bool UiChSummaryHasLocationKey(const UiChSummary& summary);
// Whether every member is within what the stored form can hold: at most 5 components, a
// chapter and secondary profession of 4 bits, a level of 5.
bool UiChSummaryValidate(const UiChSummary& summary);
