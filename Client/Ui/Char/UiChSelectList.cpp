#include "Client/Ui/Char/UiChSelectList.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcCharList.h"

#include <algorithm>
#include <string.h>

void UiChEntryFromRecord(const uint8_t* record, UiChEntry* entry) {
    memcpy(&entry->state, record, 4);
    memcpy(&entry->summaryBytes, record + GC_CHAR_OFFSET_COUNT, 4);
    memcpy(entry->key, record + GC_CHAR_OFFSET_ID, sizeof(entry->key));
    memcpy(entry->name, record + GC_CHAR_OFFSET_NAME, sizeof(entry->name));
    entry->name[UI_CH_NAME_UNITS - 1] = 0;
    memcpy(entry->summary, record + GC_CHAR_OFFSET_SUMMARY, sizeof(entry->summary));
    memcpy(&entry->playStatus, record + GC_CHAR_OFFSET_SERVER_WORD, 4);
}

UiChEntry UiChEntryFind(const char16_t* name) {
    uint8_t record[GC_CHARACTER_SUMMARY_BYTES];
    NetGameClientFindCharacter(name, record);
    UiChEntry entry;
    UiChEntryFromRecord(record, &entry);
    return entry;
}

bool UiChEntryReadSummary(const UiChEntry& entry, UiChSummary* summary) {
    bool stale = false;
    if (entry.summaryBytes > UI_CH_ENTRY_SUMMARY_BYTES) {
        *summary = UiChSummary();
        return false;
    }
    return UiChSummaryRead(summary, entry.summaryBytes, entry.summary, &stale) && !stale;
}

int UiChNameCompare(const char16_t* a, const char16_t* b) {
    for (unsigned i = 0; i < UI_CH_NAME_UNITS; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (!a[i])
            return 0;
    }
    return 0;
}

void UiChNameCopy(char16_t* out, const char16_t* name) {
    unsigned n = 0;
    for (; name && n < UI_CH_NAME_UNITS - 1 && name[n]; ++n)
        out[n] = name[n];
    for (; n < UI_CH_NAME_UNITS; ++n)
        out[n] = 0;
}

unsigned UiChSelectSlotCount() {
    return UI_CH_BASE_SLOTS + NetGameClientGetFeatureCount(UI_CH_FEATURE_EXTRA_SLOTS);
}

void UiChSelectBuildList(unsigned slotCount, std::vector<UiChListItem>* items, unsigned* charCount,
                         const char16_t* alsoListed) {
    items->clear();
    uint8_t record[GC_CHARACTER_SUMMARY_BYTES];
    for (unsigned i = 0; NetGameClientGetCharacter(i, record); ++i) {
        UiChListItem item;
        UiChEntryFromRecord(record, &item.entry);
        if (item.entry.state == 0 || (alsoListed && UiChNameCompare(item.entry.name, alsoListed) == 0))
            items->push_back(item);
    }
    *charCount = (unsigned)items->size();
    std::stable_sort(items->begin(), items->end(), [](const UiChListItem& a, const UiChListItem& b) {
        return UiChNameCompare(a.entry.name, b.entry.name) < 0;
    });
    while (items->size() < slotCount)
        items->emplace_back();
}

bool UiChSelectPvpFirstLess(const UiChListItem& a, const UiChListItem& b) {
    bool aEmpty = !a.entry.name[0], bEmpty = !b.entry.name[0];
    if (aEmpty || bEmpty)
        return !aEmpty && bEmpty;
    UiChSummary sa, sb;
    bool aValid = UiChEntryReadSummary(a.entry, &sa), bValid = UiChEntryReadSummary(b.entry, &sb);
    // An unreadable summary goes after the readable ones, as an ordinary character would.
    bool aPvp = aValid && sa.pvp, bPvp = bValid && sb.pvp;
    if (aPvp != bPvp)
        return aPvp;
    if (aValid != bValid)
        return aValid;
    return UiChNameCompare(a.entry.name, b.entry.name) < 0;
}

bool UiChSelectApplySlotOrder(std::vector<UiChListItem>* items) {
    const unsigned count = (unsigned)items->size();
    const char16_t* stored = PrefGetString(PREF_STRING_SLOT_ORDER);
    std::vector<uint8_t> bytes;
    for (unsigned i = 0; stored && stored[i]; ++i) {
        bytes.push_back((uint8_t)(stored[i] & 0xff));
        bytes.push_back((uint8_t)(stored[i] >> 8));
    }
    auto zero = std::find(bytes.begin(), bytes.end(), 0);
    bytes.erase(zero, bytes.end());
    std::vector<bool> used(count, false);
    bool ok = true;
    for (UiChListItem& item : *items)
        item.slot = -1;
    for (unsigned k = 0; k < bytes.size() && k < count; ++k) {
        uint32_t v = (uint32_t)((int32_t)(int8_t)bytes[k] - 1);
        if (v < count && !used[v]) {
            (*items)[k].slot = (int32_t)v;
            used[v] = true;
        } else {
            ok = false;
        }
    }
    unsigned next = 0;
    for (UiChListItem& item : *items) {
        if (item.slot != -1)
            continue;
        while (next < count && used[next])
            ++next;
        ASSERT(next < count);
        item.slot = (int32_t)next;
        used[next] = true;
    }
    return ok;
}

void UiChSelectSaveSlotOrder(const std::vector<UiChListItem>& items) {
    const unsigned count = (unsigned)items.size();
    std::vector<uint8_t> bytes(count + count % 2 + 2, 0);
    unsigned n = 0;
    for (const UiChListItem& item : items) {
        if (!item.entry.name[0])
            break;
        ASSERT_MSG(item.slot >= 0 && (unsigned)item.slot <= count, "slot <= count");
        bytes[n++] = (uint8_t)(item.slot + 1);
    }
    std::vector<char16_t> units(bytes.size() / 2 + 1, 0);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units[i / 2] = (char16_t)(bytes[i] | (bytes[i + 1] << 8));
    PrefSetString(PREF_STRING_SLOT_ORDER, units.data());
}

void UiChSelectSort(int32_t mode, std::vector<UiChListItem>* items) {
    switch (mode) {
    case UI_CH_SORT_NAME:
        break;
    case UI_CH_SORT_PVP_FIRST:
        std::stable_sort(items->begin(), items->end(), UiChSelectPvpFirstLess);
        break;
    default:
        if (!UiChSelectApplySlotOrder(items)) {
            LogWrite(LOG_TYPE_PERF, "SlotOrder named a slot twice or beyond the list: repaired");
            UiChSelectSaveSlotOrder(*items);
        }
        std::stable_sort(items->begin(), items->end(),
                         [](const UiChListItem& a, const UiChListItem& b) { return a.slot < b.slot; });
        break;
    }
}
