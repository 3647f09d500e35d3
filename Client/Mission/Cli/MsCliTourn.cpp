#include "Client/Mission/Cli/MsCliTourn.h"

#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Const/Programmer/ConstObserve.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Party/Cli/PtyCliMission.h"
#include "Engine/Text/TextCoded.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

enum : unsigned {
    MSG_BEGIN = 367,
    MSG_END = 368,
    MSG_REMOVE = 370,
    MSG_EMPTY = 371,
    MSG_REPLACE = 372,
    MSG_ENTRY_ADD = 373,
    MSG_PARTY = 376,
    MSG_ATTACH = 377,
};

static MissionTournState& State() {
    return IMissionCliGetContext()->tourn;
}

static bool IsBatching(const MissionTournState& state) {
    return state.front != state.back;
}

static TournamentTable& Front() {
    MissionTournState& state = State();
    return state.tables[state.front];
}

static TournamentTable& Back() {
    MissionTournState& state = State();
    return state.tables[state.back];
}

static TournamentRecord* Find(TournamentTable& table, uint32_t id) {
    return id < table.byId.size() ? table.byId[id].get() : nullptr;
}

static void Empty(TournamentTable* table) {
    table->byId.clear();
    table->count = 0;
}

static void Broadcast(uint32_t msgId, const void* payload = nullptr) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

static void BroadcastCurrentUnlessBatching() {
    if (!IsBatching(State()))
        Broadcast(UI_MSG_TOURNAMENT_CURRENT_CHANGED);
}

static void CopyName(char16_t* dest, const char16_t* src, unsigned chars) {
    unsigned i = 0;
    for (; i + 1 < chars && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
}

const TournamentRecord* MissionCliTournGetItem(uint32_t id) {
    return Find(Front(), id);
}

const TournamentRecord* MissionCliTournNext(uint32_t* cursor) {
    TournamentTable& table = Front();
    for (uint32_t id = *cursor; id < table.byId.size(); ++id) {
        if (table.byId[id]) {
            *cursor = id + 1;
            return table.byId[id].get();
        }
    }
    *cursor = (uint32_t)table.byId.size();
    return nullptr;
}

unsigned MissionCliTournCount() {
    return Front().count;
}

static TournamentEntry* FindEntry(uint32_t key, size_t* index = nullptr) {
    auto& entries = State().entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->key == key) {
            if (index)
                *index = i;
            return entries[i].get();
        }
    }
    return nullptr;
}

uint32_t MissionCliFindValue(uint32_t key) {
    const TournamentEntry* entry = FindEntry(key);
    return entry ? entry->value : 0;
}

static TournamentRound* FindRound(TournamentRecord* tourn, uint32_t round) {
    return tourn && round < tourn->rounds.size() ? tourn->rounds[round].get() : nullptr;
}

const TournamentParty* MissionCliTournGetParty(uint32_t id, uint32_t round, uint32_t index) {
    const TournamentRound* r = FindRound(Find(Front(), id), round);
    return r && index < r->parties.size() ? r->parties[index].get() : nullptr;
}

unsigned MissionCliTournGetPartyCount(uint32_t id, uint32_t round) {
    const TournamentRound* r = FindRound(Find(Front(), id), round);
    return r ? (unsigned)r->parties.size() : 0;
}

uint32_t MissionCliTournRequestRound(uint32_t id, uint32_t round) {
    TournamentRecord* tourn = Find(Front(), id);
    if (!tourn)
        return 0;
    uint32_t now = TimeGetMs();
    uint32_t value = 0;
    TournamentRound* r = FindRound(tourn, round);
    if (r) {
        value = r->value;
        if (r->requestedAt) {
            uint32_t age = now - r->requestedAt;
            if (age < MISSION_TOURN_REQUEST_MIN_MS)
                return age;
            if (age >= MISSION_TOURN_REQUEST_STALE_MS)
                value = 0;
        }
        r->requestedAt = now ? now : 1;
    }
    uint32_t request[] = {MISSION_CS_TOURNAMENT_ROUND, id, round & 0xffff, value & 0xff};
    MsgModuleSend(sizeof(request), request);
    return 0;
}

uint32_t MissionCliTournTimeToStart(const TournamentRecord* tourn) {
    int32_t left = (int32_t)(tourn->startTime + (uint32_t)tourn->clockOffset - TimeGetSeconds());
    return left > 0 ? (uint32_t)left : 0;
}

// The tournament notice.

constexpr uint32_t TOURN_REGION_TYPE_1 = 4;
constexpr uint32_t TOURN_REGION_TYPE_0 = 15;
// Entry states whose tournament the notice may name: 1, 4, 6, 7, 8, 9, 10, 11 and 12.
constexpr uint32_t TOURN_NOTICE_STATES = 0x1fd2;

static void ShowStatus(const char16_t* text, uint32_t icon, uint32_t id, uint32_t seconds) {
    MissionUiTournStatus status = {text, icon, id, seconds};
    Broadcast(UI_MSG_TOURNAMENT_STATUS, &status);
}

static void IndexEntries(MissionTournState* state) {
    if (!state->entriesChanged)
        return;
    state->firstEntry.assign(MISSION_TOURN_MAX_ID + 1, -1);
    for (size_t i = state->entries.size(); i-- > 0;) {
        uint32_t key = state->entries[i]->key;
        if (key <= MISSION_TOURN_MAX_ID)
            state->firstEntry[key] = (int32_t)i;
    }
    state->entriesChanged = false;
}

void MissionCliTournUpdateStatus() {
    MissionTournState& state = State();
    TournamentTable& front = Front();
    if (IsBatching(state) || !front.count)
        return;
    MissionCliContext* context = IMissionCliGetContext();
    if (context->mapId >= MISSION_NO_MAP_ID)
        return;
    uint32_t region = MissionCliGetMapRegion();
    if (region != TOURN_REGION_TYPE_1 && region != TOURN_REGION_TYPE_0)
        return;

    IndexEntries(&state);
    const TournamentRecord* best = nullptr;
    const TournamentEntry* bestEntry = nullptr;
    uint32_t bestSeconds = 0;
    for (const auto& tourn : front.byId) {
        if (!tourn)
            continue;
        int32_t at = state.firstEntry[tourn->id];
        if (at < 0)
            continue;
        const TournamentEntry* entry = state.entries[at].get();
        if ((tourn->type == 1 && region != TOURN_REGION_TYPE_1) || (tourn->type == 0 && region != TOURN_REGION_TYPE_0))
            continue;
        uint32_t seconds = MissionCliTournTimeToStart(tourn.get());
        if (best && seconds >= bestSeconds)
            continue;
        if (entry->state >= 32 || !((TOURN_NOTICE_STATES >> entry->state) & 1))
            continue;
        best = tourn.get();
        bestEntry = entry;
        bestSeconds = seconds;
    }

    TArray<char16_t>& text = state.noticeText;
    TArray<char16_t>& name = state.noticeName;
    TArray<char16_t>& category = state.noticeCategory;
    text.Trim(0);
    uint32_t icon = 0;
    if (best) {
        name.Trim(0);
        TextEncodeString(&name, best->nameText);
        category.Trim(0);
        TextEncodeString(&category, ConstObserveFindCategoryNameId(best->type));
        switch (best->period) {
        case 2: {
            uint32_t textId;
            if (bestEntry->state == 1) {
                textId = 63053;
                icon = 4;
            } else if (PartyCliIsBattleBusy()) {
                textId = 59885;
                icon = PartyCliIsInBattle() && PartyCliIsPlayerLeader() ? 6 : 4;
            } else {
                textId = 61782;
                icon = 5;
            }
            TextEncodeString(&text, textId,
                             {{TEXT_PARAM_NUM1, best->partyLimit},
                              {TEXT_PARAM_NUM2, best->partyCount},
                              {TEXT_PARAM_CODED1, name.Ptr()},
                              {TEXT_PARAM_STR1, bestEntry->name},
                              {TEXT_PARAM_CODED2, category.Ptr()}});
            break;
        }
        case 3:
            TextEncodeString(&text, 59901,
                             {{TEXT_PARAM_CODED1, name.Ptr()},
                              {TEXT_PARAM_CODED2, category.Ptr()},
                              {TEXT_PARAM_NUM1, best->partyLimit},
                              {TEXT_PARAM_NUM2, best->partyCount}});
            icon = 4;
            break;
        case 1:
            TextEncodeString(&text, 59884, {{TEXT_PARAM_CODED1, name.Ptr()}});
            icon = 4;
            break;
        default:
            break;
        }
    }
    if (text.Count()) {
        ShowStatus(text.Ptr(), icon, best->id, bestSeconds);
        state.statusShown = true;
    } else if (state.statusShown) {
        ShowStatus(nullptr, 0, 0, 0);
        state.statusShown = false;
    }
}

int MsCliTournOnBegin() {
    MissionTournState& state = State();
    if (IsBatching(state))
        return MsgModuleDrop("MissionCliTournBegin", MSG_BEGIN, "batch already begun", state.back);
    state.back = 1 - state.front;
    Empty(&state.tables[state.back]);
    state.entries.clear();
    state.entriesChanged = true;
    return 1;
}

int MsCliTournOnEnd() {
    MissionTournState& state = State();
    if (!IsBatching(state))
        return MsgModuleDrop("MissionCliTournEnd", MSG_END, "no batch begun", state.front);
    Empty(&state.tables[state.front]);
    state.front = state.back;
    Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
    Broadcast(UI_MSG_TOURNAMENT_CURRENT_CHANGED);
    MissionCliTournUpdateStatus();
    return 1;
}

int MsCliTournOnAdd(unsigned msgId, const uint32_t* f) {
    uint32_t id = f[0];
    if (id > MISSION_TOURN_MAX_ID)
        return MsgModuleDrop("MissionCliTournAdd", msgId, "id", id);
    if (f[19] >= MISSION_TOURN_TICKET_TYPES)
        return MsgModuleDrop("MissionCliTournAdd", msgId, "ticket type", f[19]);
    TournamentTable& table = Back();
    if (msgId == MSG_REPLACE && !Find(table, id))
        return MsgModuleDrop("MissionCliTournReplace", msgId, "unknown id", id);
    auto tourn = std::make_unique<TournamentRecord>();
    tourn->id = id;
    tourn->type = f[1];
    tourn->nameText = f[2];
    tourn->descriptionText = f[3];
    tourn->clockOffset = (int32_t)(TimeGetSeconds() - f[4]);
    tourn->firstTime = f[5];
    tourn->lastTime = f[6];
    tourn->startTime = f[7];
    tourn->values1[0] = f[8];
    tourn->values1[1] = f[9];
    tourn->partyLimit = f[10];
    tourn->value12 = f[11];
    tourn->partyCount = f[12];
    for (unsigned i = 0; i < 5; ++i)
        tourn->values16[i] = f[13 + i];
    tourn->value19 = f[18];
    tourn->ticketType = f[19];
    tourn->ticketCount = f[20];
    tourn->value22 = f[21];
    tourn->period = f[22];
    if (table.byId.size() <= id)
        table.byId.resize(id + 1);
    if (!table.byId[id])
        ++table.count;
    table.byId[id] = std::move(tourn);
    BroadcastCurrentUnlessBatching();
    MissionCliTournUpdateStatus();
    return 1;
}

static void RemoveEntry(uint32_t key, uint32_t value) {
    auto& entries = State().entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->key == key && (!value || entries[i]->value == value)) {
            entries[i] = std::move(entries.back());
            entries.pop_back();
            State().entriesChanged = true;
            return;
        }
    }
}

int MsCliTournOnRemove(uint32_t id) {
    TournamentTable& table = Back();
    if (!Find(table, id))
        return MsgModuleDrop("MissionCliTournRemove", MSG_REMOVE, "unknown id", id);
    RemoveEntry(id, 0);
    table.byId[id].reset();
    --table.count;
    BroadcastCurrentUnlessBatching();
    return 1;
}

int MsCliTournOnEmpty(uint32_t id) {
    TournamentRecord* tourn = Find(Back(), id);
    if (!tourn)
        return MsgModuleDrop("MissionCliTournEmpty", MSG_EMPTY, "unknown id", id);
    tourn->rounds.clear();
    RemoveEntry(id, 0);
    BroadcastCurrentUnlessBatching();
    MissionCliTournUpdateStatus();
    return 1;
}

int MsCliTournOnEntryAdd(uint32_t key, uint32_t value, uint32_t state, const char16_t* name) {
    auto& entries = State().entries;
    if (entries.size() >= MISSION_TOURN_MAX_ENTRIES)
        return MsgModuleDrop("MissionCliTournEntryAdd", MSG_ENTRY_ADD, "entry beyond a full list", key);
    auto entry = std::make_unique<TournamentEntry>();
    entry->key = key;
    entry->value = value;
    entry->state = state;
    CopyName(entry->name, name, 32);
    entries.push_back(std::move(entry));
    State().entriesChanged = true;
    Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
    MissionCliTournUpdateStatus();
    return 1;
}

int MsCliTournOnEntryRemove(uint32_t key, uint32_t value) {
    size_t before = State().entries.size();
    RemoveEntry(key, value);
    if (State().entries.size() != before) {
        Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
        MissionCliTournUpdateStatus();
    }
    return 1;
}

int MsCliTournOnEntryChange(uint32_t key, uint32_t value, uint32_t state, const char16_t* name) {
    TournamentEntry* entry = FindEntry(key);
    if (!entry)
        return 1;
    entry->value = value;
    entry->state = state;
    CopyName(entry->name, name, 32);
    Broadcast(UI_MSG_TOURNAMENT_LIST_CHANGED);
    MissionCliTournUpdateStatus();
    return 1;
}

int MsCliTournOnParty(const uint8_t* at) {
    auto& pending = State().pending;
    auto word = [&at] {
        uint32_t value;
        memcpy(&value, at, 4);
        at += 4;
        return value;
    };
    auto party = std::make_unique<TournamentParty>();
    party->number = word();
    CopyName(party->name, (const char16_t*)at, 32);
    at += 64 * 2;
    CopyName(party->tag, (const char16_t*)at, 5);
    at += 6 * 2;
    uint32_t value = word();
    party->value = value == 0xffff ? -1 : (int32_t)value;
    for (uint32_t& b : party->bytes1)
        b = word();
    party->words1[1] = word();
    party->words1[0] = word();
    for (uint32_t& b : party->bytes2)
        b = word();
    party->words2[1] = word();
    party->words2[0] = word();
    for (uint32_t& v : party->values)
        v = word();
    party->last = word();
    if (pending.size() >= MISSION_TOURN_MAX_PENDING)
        return MsgModuleDrop("MissionCliTournParty", MSG_PARTY, "party beyond a full list", party->number);
    pending.push_back(std::move(party));
    return 1;
}

int MsCliTournOnAttach(uint32_t id, uint32_t round, uint32_t value) {
    MissionTournState& state = State();
    TournamentRecord* tourn = Find(Back(), id);
    if (!tourn) {
        state.pending.clear();
        return 1;
    }
    if (round > MISSION_TOURN_MAX_ROUND) {
        state.pending.clear();
        return MsgModuleDrop("MissionCliTournAttach", MSG_ATTACH, "round", round);
    }
    if (tourn->rounds.size() <= round)
        tourn->rounds.resize(round + 1);
    std::unique_ptr<TournamentRound>& r = tourn->rounds[round];
    if (!r)
        r = std::make_unique<TournamentRound>();
    uint32_t now = TimeGetMs();
    r->requestedAt = now ? now : 1;
    r->value = value;
    r->parties = std::move(state.pending);
    state.pending.clear();
    for (size_t i = 0; i < r->parties.size(); ++i)
        r->parties[i]->position = (uint32_t)i + 1;
    uint32_t payload[2] = {id, round};
    Broadcast(UI_MSG_TOURNAMENT_PARTIES, payload);
    return 1;
}

void MsCliTournClear(MissionTournState* state) {
    Empty(&state->tables[0]);
    Empty(&state->tables[1]);
    state->front = state->back = 0;
    state->entries.clear();
    state->entriesChanged = true;
    state->pending.clear();
}
