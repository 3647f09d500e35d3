#include "Client/Friend/FriendApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Comm/CommCli.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

namespace {

// The chat channel of the server's refusals of a friend change.
constexpr uint32_t FRIEND_NOTICE_CHANNEL = 7;

// The network client's event records.
constexpr unsigned ENTRY_BYTES = 104;     // {result, category, GUID, character name, friend name}
constexpr unsigned RENAME_BYTES = 60;     // {result, GUID, name}
constexpr unsigned LOCATION_BYTES = 56;   // {friend name, map id, ...}
constexpr unsigned STATUS_BYTES = 100;    // {status, GUID, friend name, character name}
constexpr unsigned NAME_BYTES = 2 * FRIEND_NAME_CHARS;

bool s_listening = false;

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// A name field of the record, terminated within its room (the record's own bytes may not be).
void Name(const uint8_t* p, char16_t* out) {
    memcpy(out, p, NAME_BYTES);
    out[FRIEND_NAME_CHARS - 1] = 0;
}

// Categories the server keeps; anything else goes to it as 3.
uint32_t ServerCategory(uint32_t category) {
    return category <= FRIEND_CATEGORY_IGNORE ? category : FRIEND_CATEGORY_LOCAL;
}

bool IsLocal(uint32_t category) {
    return category == FRIEND_CATEGORY_LOCAL || category == FRIEND_CATEGORY_LOCAL_ALT;
}

void BroadcastAdded(const FriendRec* record) {
    const FriendRec* block[1] = {record};
    FrameBroadcastMessage(UI_MSG_FRIEND_ADDED, (uintptr_t)block, 0);
}

void BroadcastRemoved(uint32_t friendId) {
    uint32_t payload[1] = {friendId};
    FrameBroadcastMessage(UI_MSG_FRIEND_REMOVED, (uintptr_t)payload, 0);
}

void BroadcastChanged(const FriendRec* record, uint32_t oldCategory, uint32_t oldStatus) {
    FriendUiChange change = {record, oldCategory, oldStatus};
    FrameBroadcastMessage(UI_MSG_FRIEND_CATEGORY_CHANGED, (uintptr_t)&change, 0);
}

void RemoveLocal(FriendRec* record) {
    uint32_t id = record->friendId;
    FriendTableRemove(record);
    BroadcastRemoved(id);
}

void OnEntry(const uint8_t* p) {
    uint32_t result = U32(p);
    uint32_t category = U32(p + 4);
    const uint8_t* guid = p + 8;
    char16_t characterName[FRIEND_NAME_CHARS], friendName[FRIEND_NAME_CHARS];
    Name(p + 24, characterName);
    Name(p + 64, friendName);
    // A server update that names the friend once gives that name for both.
    if (!friendName[0])
        StrCopy(friendName, characterName, FRIEND_NAME_CHARS);
    if (result) {
        // The server's name without control words, which would break the coded text.
        char16_t literal[FRIEND_NAME_CHARS];
        unsigned kept = 0;
        for (const char16_t* at = friendName; *at; ++at)
            if (*at >= STRING_CHAR_FIRST)
                literal[kept++] = *at;
        literal[kept] = 0;
        CommCliShowText(FRIEND_NOTICE_CHANNEL,
                        TextBuildCodedArgs(CommCliNoticeStringId(result), {{TEXT_PARAM_STR1, literal}}));
        FrameBroadcastMessage(UI_MSG_FRIEND_NOTICE, 0, 0);
        return;
    }
    if (!friendName[0]) {
        LogWrite(LOG_TYPE_ERROR, "FriendOnEvent: friend entry without a name dropped");
        return;
    }
    FriendRec* record = FriendFindByName(friendName);
    if (!record) {
        // Only the server's own categories make a record; any other adds nothing.
        if (category == FRIEND_CATEGORY_FRIEND || category == FRIEND_CATEGORY_IGNORE)
            if (const FriendRec* added = FriendTableAdd(category, FRIEND_STATUS_UNKNOWN, guid, friendName, characterName))
                BroadcastAdded(added);
        return;
    }
    uint32_t oldCategory = record->category, oldStatus = record->status;
    FriendTableSetCharacterName(record, characterName);
    if (!FriendGuidIsZero(guid))
        FriendTableSetGuid(record, guid);
    if (category == FRIEND_CATEGORY_REMOVE) {
        RemoveLocal(record);
        return;
    }
    if (category == FRIEND_CATEGORY_FRIEND || category == FRIEND_CATEGORY_IGNORE) {
        if (category == FRIEND_CATEGORY_IGNORE)
            record->mapId = 0;
        FriendTableSetCategory(record, category);
    }
    BroadcastChanged(record, oldCategory, oldStatus);
}

void OnRename(const uint8_t* p) {
    uint32_t result = U32(p);
    char16_t name[FRIEND_NAME_CHARS];
    Name(p + 20, name);
    if (!result) {
        if (FriendRec* record = FriendFindByGuid(p + 4)) {
            uint32_t oldCategory = record->category, oldStatus = record->status;
            FriendTableSetFriendName(record, name);
            BroadcastChanged(record, oldCategory, oldStatus);
        }
    }
    FriendUiUpdate update = {name, result};
    FrameBroadcastMessage(UI_MSG_FRIEND_UPDATE, (uintptr_t)&update, 0);
}

void OnLocation(const uint8_t* p) {
    char16_t name[FRIEND_NAME_CHARS];
    Name(p, name);
    FriendRec* record = FriendFindByName(name);
    if (!record)
        return;
    uint32_t oldCategory = record->category, oldStatus = record->status;
    record->mapId = U32(p + NAME_BYTES);
    BroadcastChanged(record, oldCategory, oldStatus);
}

void OnStatus(const uint8_t* p) {
    char16_t friendName[FRIEND_NAME_CHARS], characterName[FRIEND_NAME_CHARS];
    Name(p + 20, friendName);
    Name(p + 60, characterName);
    FriendRec* record = FriendFindByName(friendName);
    if (!record)
        return;
    uint32_t oldCategory = record->category, oldStatus = record->status;
    uint32_t status = U32(p);
    record->status = status < FRIEND_STATUSES ? status : FRIEND_STATUS_UNKNOWN;
    FriendTableSetCharacterName(record, characterName);
    if (!FriendGuidIsZero(p + 4))
        FriendTableSetGuid(record, p + 4);
    BroadcastChanged(record, oldCategory, oldStatus);
}

void FriendEventHandler(const EventHeader* header, const void* data) {
    EventMessage message;
    if (EventMessageGet(data, header->bytes, &message))
        FriendOnEvent(message.messageId, message.data, message.bytes);
}

}  // namespace

bool FriendOnEvent(uint32_t eventId, const void* data, unsigned bytes) {
    unsigned need;
    switch (eventId) {
        case GC_EVENT_FRIEND_UPDATE:
            need = ENTRY_BYTES;
            break;
        case GC_EVENT_FRIEND_QUERY:
            need = RENAME_BYTES;
            break;
        case GC_EVENT_FRIEND_INFO:
            need = LOCATION_BYTES;
            break;
        case GC_EVENT_FRIEND_STATUS:
            need = STATUS_BYTES;
            break;
        default:
            return false;
    }
    if (bytes < need || !data) {
        LogWrite(LOG_TYPE_ERROR, "FriendOnEvent: event %u of %u bytes dropped", eventId, bytes);
        return false;
    }
    const uint8_t* p = (const uint8_t*)data;
    switch (eventId) {
        case GC_EVENT_FRIEND_UPDATE:
            OnEntry(p);
            break;
        case GC_EVENT_FRIEND_QUERY:
            OnRename(p);
            break;
        case GC_EVENT_FRIEND_INFO:
            OnLocation(p);
            break;
        default:
            OnStatus(p);
            break;
    }
    return true;
}

void FriendStartup() {
    FriendTableClear();
    if (!s_listening) {
        EventSetHandler(EVENT_MESSAGE, FriendEventHandler, 0);
        s_listening = true;
    }
}

void FriendShutdown() {
    FriendSetPlayerStatus(0);
    if (s_listening) {
        EventRemoveHandler(EVENT_MESSAGE, FriendEventHandler);
        s_listening = false;
    }
    FriendTableClear();
}

const FriendRec* FriendAdd(const char16_t* characterName, const char16_t* friendName, uint32_t category) {
    ASSERT(characterName && *characterName);
    ASSERT(friendName && *friendName);
    if (IsLocal(category)) {
        char16_t name[FRIEND_NAME_CHARS];
        StrCopy(name, friendName, FRIEND_NAME_CHARS);
        if (const FriendRec* existing = FriendFindByName(name))
            return existing;
        static const uint8_t s_zero[16] = {};
        const FriendRec* added = FriendTableAdd(category, 1, s_zero, name, characterName);
        if (added)
            BroadcastAdded(added);
        return added;
    }
    NetGameClientFriendUpdateByName(characterName, friendName, ServerCategory(category));
    return nullptr;
}

void FriendRemove(uint32_t friendId) {
    FriendRec* record = FriendGet(friendId);
    if (IsLocal(record->category))
        RemoveLocal(record);
    else
        NetGameClientFriendUpdate(record->userGuid, record->friendName, FRIEND_CATEGORY_REMOVE);
}

void FriendSetCategory(uint32_t friendId, uint32_t category) {
    ASSERT(category < FRIEND_CATEGORIES);
    FriendRec* record = FriendGet(friendId);
    if (category == FRIEND_CATEGORY_IGNORE)
        record->mapId = 0;
    if (IsLocal(record->category)) {
        NetGameClientFriendUpdateByName(record->characterName, record->friendName, ServerCategory(category));
        RemoveLocal(record);
        return;
    }
    NetGameClientFriendUpdate(record->userGuid, record->friendName, ServerCategory(category));
}

void FriendRename(uint32_t friendId, const char16_t* newName) {
    FriendRec* record = FriendGet(friendId);
    if (record->category != FRIEND_CATEGORY_FRIEND && record->category != FRIEND_CATEGORY_IGNORE)
        return;
    NetGameClientFriendQuery(record->userGuid, newName);
}

void FriendSetPlayerStatus(uint32_t status) {
    ASSERT(status < FRIEND_STATUSES);
    FriendTableSetPlayerStatus(status);
    NetGameClientSetPlayerStatus(status);
}

uint32_t FriendGetPlayerStatus() {
    return FriendTableGetPlayerStatus();
}

bool FriendIsOnline(const FriendRec* record) {
    return record->status >= 1 && record->status < FRIEND_STATUSES;
}
