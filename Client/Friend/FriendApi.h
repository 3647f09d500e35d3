#pragma once
// The friend client: asks the authentication server for every change of a server-kept entry
// (categories 0 to 2; 2 is the ignore list), applies the server's answers and reports that
// arrive as the network client's events, keeps the local categories 3 and 4 itself, and
// reports the player's own online status. Windows hear of changes by UI broadcasts.

#include "Client/Friend/FriendTable.h"

#include <stdint.h>

// UI_MSG_FRIEND_UPDATE's payload.
struct FriendUiUpdate {
    const char16_t* name;
    uint32_t result;
};
// UI_MSG_FRIEND_CATEGORY_CHANGED's payload.
struct FriendUiChange {
    const FriendRec* record;
    uint32_t oldCategory;
    uint32_t oldStatus;
};

// Clears the table and listens to the network client's events of the current context.
void FriendStartup();
// Reports status 0, stops listening and clears the table.
void FriendShutdown();

// Categories 3 and 4: the record of that friend name, added locally when missing. Others:
// the server is asked and the record comes with its answer (null here).
const FriendRec* FriendAdd(const char16_t* characterName, const char16_t* friendName, uint32_t category);
void FriendRemove(uint32_t friendId);
void FriendSetCategory(uint32_t friendId, uint32_t category);
void FriendRename(uint32_t friendId, const char16_t* newName);
void FriendSetPlayerStatus(uint32_t status);
uint32_t FriendGetPlayerStatus();
// Statuses 1 to 3.
bool FriendIsOnline(const FriendRec* record);

// One network client event (the id and its payload): false when it is not the friend
// client's or its payload is malformed (logged).
bool FriendOnEvent(uint32_t eventId, const void* data, unsigned bytes);
