#include "Client/Friend/FriendTable.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"

#include <array>
#include <map>
#include <string.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Guid = std::array<uint8_t, 16>;

struct FriendTableState {
    std::vector<FriendRec*> array{nullptr};  // id 0 is reserved
    std::vector<uint32_t> freeIds;
    unsigned categoryCount[FRIEND_CATEGORIES] = {};
    std::unordered_multimap<std::u16string, FriendRec*> characterTable;
    std::unordered_map<std::u16string, FriendRec*> friendTable;
    std::multimap<Guid, FriendRec*> guidTable;
    uint32_t playerStatus = FRIEND_STATUS_UNKNOWN;

    ~FriendTableState() {
        for (FriendRec* record : array)
            delete record;
    }
};

FriendTableState s_table;

Guid GuidOf(const uint8_t guid[16]) {
    Guid key;
    memcpy(key.data(), guid, 16);
    return key;
}

template <class Map, class Key>
void Unlink(Map* map, const Key& key, FriendRec* record) {
    auto range = map->equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == record) {
            map->erase(it);
            return;
        }
    }
}

}  // namespace

bool FriendGuidIsZero(const uint8_t guid[16]) {
    for (unsigned i = 0; i < 16; ++i)
        if (guid[i])
            return false;
    return true;
}

FriendRec* FriendTableAdd(uint32_t category, uint32_t status, const uint8_t guid[16], const char16_t* friendName,
                          const char16_t* characterName) {
    ASSERT(category < FRIEND_CATEGORIES);
    char16_t name[FRIEND_NAME_CHARS];
    StrCopy(name, friendName, FRIEND_NAME_CHARS);
    if (FriendRec* existing = FriendFindByName(name))
        FriendTableRemove(existing);
    if (s_table.array.size() - 1 - s_table.freeIds.size() >= FRIEND_MAX) {
        LogWrite(LOG_TYPE_ERROR, "FriendTableAdd (%S): the list holds %u friends already", name, FRIEND_MAX);
        return nullptr;
    }
    uint32_t id;
    if (!s_table.freeIds.empty()) {
        id = s_table.freeIds.back();
        s_table.freeIds.pop_back();
    } else {
        id = (uint32_t)s_table.array.size();
        s_table.array.push_back(nullptr);
    }
    FriendRec* record = new FriendRec{};
    record->category = category;
    record->status = status;
    memcpy(record->userGuid, guid, 16);
    StrCopy(record->friendName, name, FRIEND_NAME_CHARS);
    StrCopy(record->characterName, characterName && *characterName ? characterName : name, FRIEND_NAME_CHARS);
    record->friendId = id;
    s_table.array[id] = record;
    ++s_table.categoryCount[category];
    s_table.friendTable[record->friendName] = record;
    s_table.characterTable.emplace(record->characterName, record);
    if (!FriendGuidIsZero(guid))
        s_table.guidTable.emplace(GuidOf(guid), record);
    return record;
}

void FriendTableRemove(FriendRec* record) {
    ASSERT(record && record->friendId < s_table.array.size() && s_table.array[record->friendId] == record);
    s_table.freeIds.push_back(record->friendId);
    s_table.array[record->friendId] = nullptr;
    --s_table.categoryCount[record->category];
    s_table.friendTable.erase(record->friendName);
    Unlink(&s_table.characterTable, std::u16string(record->characterName), record);
    if (!FriendGuidIsZero(record->userGuid))
        Unlink(&s_table.guidTable, GuidOf(record->userGuid), record);
    delete record;
}

void FriendTableSetCategory(FriendRec* record, uint32_t category) {
    ASSERT(category < FRIEND_CATEGORIES);
    --s_table.categoryCount[record->category];
    record->category = category;
    ++s_table.categoryCount[category];
}

void FriendTableSetCharacterName(FriendRec* record, const char16_t* name) {
    if (!name || !*name || !StrCmp(record->characterName, name, FRIEND_NAME_CHARS - 1))
        return;
    Unlink(&s_table.characterTable, std::u16string(record->characterName), record);
    StrCopy(record->characterName, name, FRIEND_NAME_CHARS);
    s_table.characterTable.emplace(record->characterName, record);
}

void FriendTableSetFriendName(FriendRec* record, const char16_t* name) {
    if (!name || !*name || !StrCmp(record->friendName, name, FRIEND_NAME_CHARS - 1))
        return;
    char16_t cut[FRIEND_NAME_CHARS];
    StrCopy(cut, name, FRIEND_NAME_CHARS);
    // The friend name is the table's key: another record of the new name gives way.
    if (FriendRec* other = FriendFindByName(cut))
        FriendTableRemove(other);
    s_table.friendTable.erase(record->friendName);
    StrCopy(record->friendName, cut, FRIEND_NAME_CHARS);
    s_table.friendTable[record->friendName] = record;
}

void FriendTableSetGuid(FriendRec* record, const uint8_t guid[16]) {
    ASSERT(!FriendGuidIsZero(guid));
    if (!memcmp(record->userGuid, guid, 16))
        return;
    if (!FriendGuidIsZero(record->userGuid))
        Unlink(&s_table.guidTable, GuidOf(record->userGuid), record);
    memcpy(record->userGuid, guid, 16);
    s_table.guidTable.emplace(GuidOf(guid), record);
}

void FriendTableClear() {
    for (FriendRec* record : s_table.array)
        if (record)
            FriendTableRemove(record);
    ASSERT(s_table.array.size() == 1 + s_table.freeIds.size());
    ASSERT(s_table.characterTable.empty() && s_table.friendTable.empty() && s_table.guidTable.empty());
    for (unsigned count : s_table.categoryCount)
        ASSERT(!count);
    s_table.playerStatus = FRIEND_STATUS_UNKNOWN;
}

FriendRec* FriendGet(uint32_t friendId) {
    ASSERT(friendId < s_table.array.size());
    FriendRec* data = s_table.array[friendId];
    ASSERT(data);
    return data;
}

FriendRec* FriendGetNext(uint32_t* friendId) {
    for (uint32_t id = *friendId; id < s_table.array.size(); ++id) {
        if (FriendRec* record = s_table.array[id]) {
            *friendId = id + 1;
            return record;
        }
    }
    *friendId = (uint32_t)s_table.array.size();
    return nullptr;
}

FriendRec* FriendFindByName(const char16_t* friendName) {
    auto it = s_table.friendTable.find(friendName);
    return it == s_table.friendTable.end() ? nullptr : it->second;
}

FriendRec* FriendFindByCharacterName(const char16_t* characterName) {
    auto it = s_table.characterTable.find(characterName);
    return it == s_table.characterTable.end() ? nullptr : it->second;
}

FriendRec* FriendFindByGuid(const uint8_t guid[16]) {
    auto it = s_table.guidTable.find(GuidOf(guid));
    return it == s_table.guidTable.end() ? nullptr : it->second;
}

bool FriendIsIgnored(const char16_t* characterName) {
    auto range = s_table.characterTable.equal_range(characterName);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->category == FRIEND_CATEGORY_IGNORE)
            return true;
    return false;
}

unsigned FriendGetCategoryCount(uint32_t category) {
    ASSERT(category < FRIEND_CATEGORIES);
    return s_table.categoryCount[category];
}

unsigned FriendTableSlotCount() {
    return (unsigned)s_table.array.size();
}

unsigned FriendTableFreeCount() {
    return (unsigned)s_table.freeIds.size();
}

uint32_t FriendTableGetPlayerStatus() {
    return s_table.playerStatus;
}

void FriendTableSetPlayerStatus(uint32_t status) {
    s_table.playerStatus = status;
}
