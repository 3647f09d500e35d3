#pragma once
// The selection screen's working list: the network client's character entries that are
// listed, padded with empty slots to the account's slot count, in one of three orders. The
// player's own order is kept in the SlotOrder preference, one byte per character (slot + 1),
// and repaired and saved again when it names a slot twice or beyond the list.

#include "Client/Ui/Char/UiChSummary.h"

#include <stdint.h>
#include <vector>

constexpr unsigned UI_CH_NAME_UNITS = 20;
constexpr unsigned UI_CH_ENTRY_SUMMARY_BYTES = 64;
// Base slots of every account; feature 1 adds more.
constexpr unsigned UI_CH_BASE_SLOTS = 2;
constexpr unsigned UI_CH_FEATURE_EXTRA_SLOTS = 1;
constexpr uint32_t UI_CH_PLAY_STATUS_RENAME = 107;

enum : int32_t {
    UI_CH_SORT_SLOT_ORDER = 0,
    UI_CH_SORT_NAME = 1,
    UI_CH_SORT_PVP_FIRST = 2,
};

// A character entry as the network client keeps it.
struct UiChEntry {
    uint32_t state = 0;  // 0: listed; anything else: being deleted
    uint32_t summaryBytes = 0;
    uint32_t key[4] = {};
    char16_t name[UI_CH_NAME_UNITS] = {};  // always terminated
    uint8_t summary[UI_CH_ENTRY_SUMMARY_BYTES] = {};
    uint32_t playStatus = 0;  // 0 playable; 107 rename first; else an error code
};

struct UiChListItem {
    int32_t slot = -1;
    UiChEntry entry;  // an empty name: an empty slot
};

// The entry from the network client's 132-byte record; the name is cut to 19 units.
void UiChEntryFromRecord(const uint8_t* record, UiChEntry* entry);
// The entry with that name (null: the current character), or an all-zero entry.
UiChEntry UiChEntryFind(const char16_t* name);
// Reads the entry's summary; false, with the defaults, for a summary that cannot be read, came
// from the oldest stored version, or claims more bytes than an entry holds.
bool UiChEntryReadSummary(const UiChEntry& entry, UiChSummary* summary);

// Ordinal comparison of names of at most 20 units.
int UiChNameCompare(const char16_t* a, const char16_t* b);
void UiChNameCopy(char16_t* out, const char16_t* name);

// 2 plus the account's count of feature 1.
unsigned UiChSelectSlotCount();
// The listed entries sorted by name, then empty items up to slotCount; *charCount the listed
// ones. Every entry is kept even when there are more than slots. alsoListed (may be null)
// names an entry listed whatever its state: a character just deleted, whose place in the
// stored slot order still counts.
void UiChSelectBuildList(unsigned slotCount, std::vector<UiChListItem>* items, unsigned* charCount,
                         const char16_t* alsoListed = nullptr);
// Puts the list into the sort mode's order; mode 0 saves a repaired slot order at once.
void UiChSelectSort(int32_t mode, std::vector<UiChListItem>* items);
// Mode 2's order: characters made for PvP first, each group by name, empty slots last.
bool UiChSelectPvpFirstLess(const UiChListItem& a, const UiChListItem& b);
// Gives every item its slot from SlotOrder; false when the stored order had to be repaired.
bool UiChSelectApplySlotOrder(std::vector<UiChListItem>* items);
// Stores the list's order (up to its first empty item) as SlotOrder.
void UiChSelectSaveSlotOrder(const std::vector<UiChListItem>& items);
