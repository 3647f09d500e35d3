#pragma once
// The district selector: a drop list of ready-made district choices (the best district, its
// numbers, the other languages, international or the last district outside it) whose last
// entry opens a dialog of three lists (region, language, number). This header holds the
// tables and the list's content, which the control and its dialog share.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>
#include <vector>

struct UiDistrict {
    uint32_t mission;   // 880 none
    int32_t territory;  // 0-6, -2 international, 7 none
    int32_t language;   // 0-17, 18 none
    int32_t instance;   // the district number, 0 any, -1 none
};
constexpr uint32_t UI_DISTRICT_MISSION_NONE = 880;
constexpr int32_t UI_DISTRICT_TERRITORY_INTERNATIONAL = -2;
constexpr int32_t UI_DISTRICT_TERRITORY_NONE = 7;  // none
constexpr int32_t UI_DISTRICT_LANGUAGE_NONE = 18;   // none
constexpr UiDistrict UI_DISTRICT_NONE = {UI_DISTRICT_MISSION_NONE, UI_DISTRICT_TERRITORY_NONE, UI_DISTRICT_LANGUAGE_NONE, -1};
bool operator==(const UiDistrict& a, const UiDistrict& b);

// District regions of the dialog's first list.
constexpr int32_t UI_DISTRICT_REGION_INTERNATIONAL = 5;
constexpr int32_t UI_DISTRICT_REGIONS = 6;  // none

// A territory's region; one outside the table comes from the server or the preferences, so it
// is logged and read as none.
int32_t UiCtlDistrictRegionOf(int32_t territory);
// A region and language back to a territory (7 none).
int32_t UiCtlDistrictTerritoryOf(int32_t region, int32_t language);
// The territory's own language, else the given one.
int32_t UiCtlDistrictFixedLanguage(int32_t territory, int32_t language);
uint32_t UiCtlDistrictRegionTextId(int32_t region);

// Drop-list entries carry a code: territory, language, kind and district number.
enum : uint32_t {
    UI_DISTRICT_ENTRY_BEST = 0,
    UI_DISTRICT_ENTRY_BEST_AND_DIALOG = 1,
    UI_DISTRICT_ENTRY_DIALOG = 2,
    UI_DISTRICT_ENTRY_NUMBER = 3,
    UI_DISTRICT_ENTRY_NONE = 4,
};
constexpr uint32_t UI_DISTRICT_ENTRY_DIALOG_CODE = 0x07122000;
constexpr int32_t UI_DISTRICT_NUMBER_MAX = 0xFFF;
uint32_t UiCtlDistrictCode(int32_t territory, int32_t language, uint32_t kind, int32_t number);
struct UiDistrictEntryFields {
    int32_t territory;
    int32_t language;
    uint32_t kind;
    int32_t number;
};
UiDistrictEntryFields UiCtlDistrictDecode(uint32_t code);

// What the list is made from.
struct UiDistrictListInput {
    UiDistrict current;
    UiDistrict shown;
    bool countsKnown;
    // Districts running in the current map per language, when known.
    uint32_t counts[UI_DISTRICT_LANGUAGE_NONE];
    int32_t homeTerritory;
    int32_t textLanguage;
    bool outpostMap;  // a map whose client data kind is 19
    // The last district outside international, from the preferences (unchecked).
    int32_t lastTerritory;
    int32_t lastLanguage;
};
// The entries' codes in list order.
std::vector<uint32_t> UiCtlDistrictEntries(const UiDistrictListInput& input);
// How many numbered entries a (language) offers: its count, at least 1; 1 when unknown.
uint32_t UiCtlDistrictNumberCount(const UiDistrictListInput& input, int32_t language);
// The choice as told or travelled to: number 0 when the counts are known and its language has
// no district running.
UiDistrict UiCtlDistrictAdjust(const UiDistrict& choice, bool countsKnown, uint32_t languageCount);

// The dialog's lists: regions the home territory may use in list order, and a region's
// languages in ascending order (international: language 0 alone).
std::vector<int32_t> UiCtlDistrictDialogRegions(int32_t homeTerritory);
std::vector<int32_t> UiCtlDistrictDialogLanguages(int32_t region, int32_t homeTerritory);

// The control. Style UI_CTL_DISTRICT_STYLE_TRAVEL: it travels itself after a confirmation
// (UI_MSG_TRAVEL_REQUEST with the UiDistrict); otherwise it notifies 7 with the chosen UiDistrict.
constexpr uint32_t UI_CTL_DISTRICT_STYLE_TRAVEL = 0x2000;
constexpr uint32_t UI_CTL_DISTRICT_STYLE_FILL = 0x1000;  // the list as wide as the control
enum : uint32_t {
    UI_CTL_DISTRICT_MSG_SET_CURRENT = 85,  // wp: const UiDistrict*
};
enum : uint32_t {
    UI_CTL_DISTRICT_CHILD_LIST = 0,
    UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG = 1,
    UI_CTL_DISTRICT_CHILD_CONFIRM = 2,
};
enum : uint32_t {
    UI_CTL_DISTRICT_WAIT_COUNTS = 0x1,
    UI_CTL_DISTRICT_WAIT_TRAVEL = 0x2,
    UI_CTL_DISTRICT_WAIT_DIALOG = 0x4,
    UI_CTL_DISTRICT_WAIT_CONFIRM = 0x8,
};
uint32_t UiCtlDistrictProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The selection dialog (the control's child 1): region, language and number lists. Message 85
// presets it with a UiDistrict; it notifies 85 {UiDistrict} on OK, 86 on Cancel and 87
// {UiDistrict} when a list changes. Frame style 0x1000 names its OK button "travel".
enum : uint32_t {
    UI_DISTRICT_DIALOG_MSG_PRESET = 85,
    UI_DISTRICT_DIALOG_NOTIFY_OK = 85,
    UI_DISTRICT_DIALOG_NOTIFY_CANCEL = 86,
    UI_DISTRICT_DIALOG_NOTIFY_CHANGED = 87,
};
enum : uint32_t {
    UI_DISTRICT_DIALOG_CHILD_OK = 0,
    UI_DISTRICT_DIALOG_CHILD_CANCEL = 1,
    UI_DISTRICT_DIALOG_CHILD_NUMBER = 2,
    UI_DISTRICT_DIALOG_CHILD_LANGUAGE = 3,
    UI_DISTRICT_DIALOG_CHILD_REGION = 4,
};
constexpr uint32_t UI_DISTRICT_DIALOG_STYLE_TRAVEL = 0x1000;
constexpr uint32_t UI_DISTRICT_DIALOG_COLUMNS = 3;  // the number, language and region lists
uint32_t UiCtlDistrictDialogProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
