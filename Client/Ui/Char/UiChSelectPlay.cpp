#include "Client/Ui/Char/UiChSelectPlay.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Friend/FriendTable.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

namespace {
constexpr unsigned FEATURE_PAID_RENAMES = 89;

void LogName(const char* what, const char16_t* name) {
    char text[UI_CH_NAME_UNITS + 1];
    unsigned n = 0;
    for (; name && n < UI_CH_NAME_UNITS && name[n]; ++n)
        text[n] = name[n] < 0x80 ? (char)name[n] : '?';
    text[n] = 0;
    LogWrite(LOG_TYPE_ERROR, "%s '%s': ignored", what, text);
}
}  // namespace

UiChPlayStep UiChSelectDecidePlay(const char16_t* name, uint32_t* errorCode) {
    ASSERT_MSG(name && name[0], "m_selectedChar[0]");
    *errorCode = 0;
    UiChEntry entry = UiChEntryFind(name);
    if (entry.playStatus == UI_CH_PLAY_STATUS_RENAME)
        return UI_CH_PLAY_RENAME;
    if (entry.playStatus) {
        *errorCode = entry.playStatus;
        return UI_CH_PLAY_ERROR;
    }
    char16_t current[UI_CH_NAME_UNITS] = {};
    NetGameClientGetCurrentCharacter(current, UI_CH_NAME_UNITS);
    return UiChNameCompare(current, name) == 0 ? UI_CH_PLAY_ENTER : UI_CH_PLAY_SELECT_FIRST;
}

bool UiChSelectMakePlayRecord(const char16_t* name, uint32_t friendStatus, UiChPlayRecord* record) {
    ASSERT_MSG(friendStatus < FRIEND_STATUSES, "status < FRIEND_STATUSES");
    UiChEntry entry = UiChEntryFind(name);
    if (!name || UiChNameCompare(entry.name, name) != 0) {
        LogName("Play: no character entry for", name);
        return false;
    }
    memcpy(record->key, entry.key, sizeof(record->key));
    memcpy(record->name, entry.name, sizeof(record->name));
    // A byte count the entry cannot hold is passed on as no summary.
    record->summaryBytes = entry.summaryBytes <= UI_CH_ENTRY_SUMMARY_BYTES ? entry.summaryBytes : 0;
    memcpy(record->summary, entry.summary, sizeof(record->summary));
    record->friendStatus = friendStatus;
    return true;
}

bool UiChSelectForgetCharacter(const char16_t* name, unsigned slotCount) {
    std::vector<UiChListItem> items;
    unsigned count = 0;
    // The network client marks the deleted entry: it is listed here all the same, so that the
    // stored order, one byte per listed character, still lines up with the list.
    UiChSelectBuildList(slotCount, &items, &count, name);
    UiChSelectApplySlotOrder(&items);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].entry.name[0] && UiChNameCompare(items[i].entry.name, name) == 0) {
            items.erase(items.begin() + (long)i);
            UiChSelectSaveSlotOrder(items);
            return true;
        }
    }
    LogName("Delete result for a character not listed", name);
    return false;
}

bool UiChSelectHasRenameCredits() {
    return NetGameClientGetFeatureCount(FEATURE_PAID_RENAMES) != NetGameClientGetRenamesUsed();
}
