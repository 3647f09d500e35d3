#pragma once
// The friend table: the client's copy of the account's friend and ignore list, one
// program-wide object outside the property context. Records are found by friend id, by the
// friend's account name, by the character name and by the account's id (GUID); freed ids are
// reused last-in first-out.

#include <stdint.h>

constexpr unsigned FRIEND_CATEGORIES = 5;
constexpr unsigned FRIEND_STATUSES = 4;
// The table's own status word after a clear, until a status is set; a friend's unknown status.
constexpr uint32_t FRIEND_STATUS_UNKNOWN = 4;
constexpr unsigned FRIEND_NAME_CHARS = 20;
// A server that lists without end must not grow the client without end.
constexpr unsigned FRIEND_MAX = 1024;

enum : uint32_t {
    FRIEND_CATEGORY_REMOVE = 0,  // sent to the server: remove the entry
    FRIEND_CATEGORY_FRIEND = 1,
    FRIEND_CATEGORY_IGNORE = 2,
    FRIEND_CATEGORY_LOCAL = 3,   // categories 3 and 4 live in the client only
    FRIEND_CATEGORY_LOCAL_ALT = 4,
};

struct FriendRec {
    uint32_t category;
    uint32_t status;
    uint8_t userGuid[16];
    char16_t friendName[FRIEND_NAME_CHARS];
    char16_t characterName[FRIEND_NAME_CHARS];
    uint32_t friendId;
    uint32_t mapId;
};

bool FriendGuidIsZero(const uint8_t guid[16]);

// Adds a record (an existing one of the same friend name is removed first): null when the
// table is full. Names are cut to 19 characters.
FriendRec* FriendTableAdd(uint32_t category, uint32_t status, const uint8_t guid[16], const char16_t* friendName,
                          const char16_t* characterName);
void FriendTableRemove(FriendRec* record);
void FriendTableSetCategory(FriendRec* record, uint32_t category);
// Rehash only when the name changes and is not empty.
void FriendTableSetCharacterName(FriendRec* record, const char16_t* name);
void FriendTableSetFriendName(FriendRec* record, const char16_t* name);
void FriendTableSetGuid(FriendRec* record, const uint8_t guid[16]);
// Every record removed; the player's status unknown.
void FriendTableClear();

FriendRec* FriendGet(uint32_t friendId);
// The next record at or after *friendId, the id moved past it; null at the end.
FriendRec* FriendGetNext(uint32_t* friendId);
FriendRec* FriendFindByName(const char16_t* friendName);
FriendRec* FriendFindByCharacterName(const char16_t* characterName);
FriendRec* FriendFindByGuid(const uint8_t guid[16]);
bool FriendIsIgnored(const char16_t* characterName);
unsigned FriendGetCategoryCount(uint32_t category);
// The ids slots in use and the freed ones, for the table's own checks.
unsigned FriendTableSlotCount();
unsigned FriendTableFreeCount();

uint32_t FriendTableGetPlayerStatus();
void FriendTableSetPlayerStatus(uint32_t status);
