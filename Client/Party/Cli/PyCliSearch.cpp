#include "Client/Party/Cli/PyCliSearch.h"

#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

static PartySearchState* Search() {
    return &IPartyCliGetContext()->search;
}

static void Broadcast(uint32_t msgId, uintptr_t p1, uintptr_t p2 = 0) {
    FrameBroadcastMessage(msgId, p1, p2);
}

static bool BitTest(const std::vector<uint32_t>& set, uint32_t n) {
    return n / 32 < set.size() && (set[n / 32] >> (n % 32) & 1);
}

static void BitSet(std::vector<uint32_t>* set, uint32_t n) {
    if (n / 32 >= set->size())
        set->resize(n / 32 + 1, 0);
    (*set)[n / 32] |= 1u << (n % 32);
}

static void BitClear(std::vector<uint32_t>* set, uint32_t n) {
    if (n / 32 >= set->size())
        return;
    (*set)[n / 32] &= ~(1u << (n % 32));
    while (!set->empty() && set->back() == 0)
        set->pop_back();
}

void IPartyCliSearchFreeEntries(PartySearchState* search) {
    for (PartySearchEntry* entry : search->entries)
        delete entry;
    search->entries.clear();
}

static PartySearchEntry* Entry(uint32_t id) {
    PartySearchState* search = Search();
    return id < search->entries.size() ? search->entries[id] : nullptr;
}

static void CopyText(char16_t* dest, const char16_t* src, unsigned chars) {
    unsigned i = 0;
    for (; i + 1 < chars && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
}

static uint32_t Word(const void* record, unsigned index) {
    return MsgModuleRecordU32(record, index);
}

uint32_t PartyCliSearchGetOwnEntry() {
    return Search()->ownEntry;
}
const PartySearchEntry* PartyCliSearchGetEntry(uint32_t id) {
    return Entry(id);
}
const PartySearchEntry* PartyCliSearchEnum(uint32_t* cookie) {
    PartySearchState* search = Search();
    for (uint32_t id = *cookie; id < search->entries.size(); ++id)
        if (search->entries[id]) {
            *cookie = id + 1;
            return search->entries[id];
        }
    *cookie = (uint32_t)search->entries.size();
    return nullptr;
}
bool PartyCliSearchHasEntry(uint32_t id) {
    return BitTest(Search()->requestsSent, id);
}
bool PartyCliSearchTestEntry(uint32_t id) {
    return BitTest(Search()->requestsReceived, id);
}

// Records: 478 u16 id, u16 district, u8 language, u8 size, u8 other, u8 mode, u8 flags,
// wstr[32], wstr[20], u8 primary, u8 secondary, u8 level, u32 sort key.
static int OnEntry(const void* record) {
    uint32_t id = Word(record, 1);
    if (id >= PARTY_ID_LIMIT)
        return MsgModuleDrop("PartyCliSearchAdd", 478, "id", id);
    PartySearchState* search = Search();
    if (id >= search->entries.size())
        search->entries.resize(id + 1, nullptr);
    bool added = !search->entries[id];
    if (added)
        search->entries[id] = new PartySearchEntry{};
    PartySearchEntry* entry = search->entries[id];
    entry->id = id;
    entry->districtNumber = Word(record, 2);
    entry->districtLanguage = Word(record, 3);
    entry->partySize = Word(record, 4);
    entry->otherCount = Word(record, 5);
    entry->mode = Word(record, 6);
    entry->flags = Word(record, 7);
    const uint8_t* at = (const uint8_t*)record + 32;
    char16_t text[32];
    memcpy(text, at, sizeof(text));
    text[31] = 0;
    CopyText(entry->description, text, 32);
    at += 64;
    char16_t name[20];
    memcpy(name, at, sizeof(name));
    name[19] = 0;
    CopyText(entry->leaderName, name, 20);
    at += 40;
    uint32_t tail[4];
    memcpy(tail, at, sizeof(tail));
    entry->primaryProfession = tail[0];
    entry->secondaryProfession = tail[1];
    entry->level = tail[2];
    entry->sortKey = tail[3];
    if (added)
        Broadcast(UI_MSG_PARTY_SEARCH_ADDED, (uintptr_t)entry);
    else
        Broadcast(UI_MSG_PARTY_SEARCH_UPDATED, (uintptr_t)entry, 0);
    return 1;
}

int IPartyCliSearchRecv(unsigned msgId, const void* record) {
    PartySearchState* search = Search();
    uint32_t id = Word(record, 1);
    switch (msgId) {
    case 478:
        return OnEntry(record);
    case 479:
        search->ownEntry = id;
        search->requestsSent.clear();
        search->requestsReceived.clear();
        Broadcast(UI_MSG_PARTY_SEARCH_CLEARED, id);
        return 1;
    case 480: {
        if (!Entry(id))
            return MsgModuleDrop("PartyCliSearchRemove", msgId, "no entry", id);
        if (BitTest(search->requestsSent, id) || BitTest(search->requestsReceived, id)) {
            BitClear(&search->requestsSent, id);
            BitClear(&search->requestsReceived, id);
            Broadcast(UI_MSG_PARTY_SEARCH_FLAG_CLEARED, id);
        }
        delete search->entries[id];
        search->entries[id] = nullptr;
        Broadcast(UI_MSG_PARTY_SEARCH_REMOVED, id);
        return 1;
    }
    case 481:
    case 482: {
        if (id >= search->entries.size())
            return MsgModuleDrop("PartyCliSearchUpdate", msgId, "id beyond the table", id);
        PartySearchEntry* entry = search->entries[id];
        if (!entry)
            return 1;
        if (msgId == 481) {
            entry->partySize = Word(record, 2);
            entry->otherCount = Word(record, 3);
            Broadcast(UI_MSG_PARTY_SEARCH_UPDATED, (uintptr_t)entry, 1);
            return 1;
        }
        uint32_t mode = Word(record, 2), flags = Word(record, 3), changes = 0;
        if (mode != entry->mode)
            changes |= 4;
        if (flags != entry->flags)
            changes |= 2;
        entry->mode = mode;
        entry->flags = flags;
        if (changes)
            Broadcast(UI_MSG_PARTY_SEARCH_UPDATED, (uintptr_t)entry, changes);
        return 1;
    }
    case 476:
    case 477: {
        uint32_t first = id, second = Word(record, 2);
        if (!Entry(first) || !Entry(second))
            return 1;
        bool set = msgId == 476;
        if (first == search->ownEntry) {
            set ? BitSet(&search->requestsSent, second) : BitClear(&search->requestsSent, second);
            Broadcast(set ? UI_MSG_PARTY_SEARCH_MARKED : UI_MSG_PARTY_SEARCH_FLAG_CLEARED, second);
        } else if (second == search->ownEntry) {
            set ? BitSet(&search->requestsReceived, first) : BitClear(&search->requestsReceived, first);
            Broadcast(set ? UI_MSG_PARTY_SEARCH_FLAG_SET : UI_MSG_PARTY_SEARCH_FLAG_CLEARED, first);
        }
        return 1;
    }
    }
    return 1;
}

template <class R>
static void Send(const R& request) {
    MsgModuleSend(sizeof(request), &request);
}

void PartyCliSearchAdvertise(uint32_t mode, const char16_t* description, uint32_t entryId) {
    if (!PartyCliIsPlayerLeader())
        return;
    struct {
        uint32_t id, mode;
        char16_t text[32];
        uint32_t entry;
    } r = {170, mode, {}, Entry(entryId) ? entryId : 0};
    CopyText(r.text, description ? description : u"", 32);
    Send(r);
}

void PartyCliSearchWithdraw() {
    if (!PartyCliIsPlayerLeader())
        return;
    uint32_t r[1] = {171};
    Send(r);
}

void PartyCliSearchSendRequest(uint32_t entryId) {
    if (!Entry(entryId))
        return;
    uint32_t r[2] = {172, entryId};
    Send(r);
}

void PartyCliSearchSendAnswer(uint32_t entryId) {
    if (!Entry(entryId))
        return;
    uint32_t r[2] = {173, entryId};
    Send(r);
}

void PartyCliSearchSetMode(uint32_t mode) {
    if (!Search()->ownEntry)
        return;
    uint32_t r[2] = {174, mode};
    Send(r);
}
