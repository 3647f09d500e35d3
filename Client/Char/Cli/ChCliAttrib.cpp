#include "Client/Char/Cli/ChCliAttrib.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>

static CharCliAttribTables& Tables() {
    return ICharCliGetContext()->attribs;
}

static CharCliAttribState* FindState(uint32_t agent) {
    std::vector<CharCliAttribState>& states = Tables().states;
    auto at = std::lower_bound(states.begin(), states.end(), agent,
                               [](const CharCliAttribState& state, uint32_t id) { return state.agent < id; });
    return at != states.end() && at->agent == agent ? &*at : nullptr;
}

static CharCliAttribState* NeedState(uint32_t agent) {
    CharCliAttribState* state = FindState(agent);
    ASSERT_MSG(state, "attribState");
    return state;
}

// The server's messages for an agent it never described are dropped, not stopped on.
static CharCliAttribState* ServerState(uint32_t agent, const char* operation) {
    CharCliAttribState* state = FindState(agent);
    if (!state)
        LogWrite(LOG_TYPE_ERROR, "%s (agent %u): no attribute state for agent", operation, agent);
    return state;
}

static const CharCliProfession* FindProfession(uint32_t agent) {
    const std::vector<CharCliProfession>& table = Tables().professions;
    auto at = std::lower_bound(table.begin(), table.end(), agent,
                               [](const CharCliProfession& entry, uint32_t id) { return entry.agent < id; });
    return at != table.end() && at->agent == agent ? &*at : nullptr;
}

uint32_t CharCliAgentGetPrimaryProfession(uint32_t agent) {
    const CharCliProfession* entry = FindProfession(agent);
    return entry ? entry->primary : CHAR_PROFESSIONS;
}

uint32_t CharCliAgentGetSecondaryProfession(uint32_t agent) {
    const CharCliProfession* entry = FindProfession(agent);
    return entry ? entry->secondary : CHAR_PROFESSIONS;
}

uint32_t CharCliAgentGetProfessionMask(uint32_t agent) {
    const CharCliProfession* entry = FindProfession(agent);
    return entry ? entry->secondaryBits : 0;
}

static bool IsProfession(uint32_t profession) {
    return profession && profession < CHAR_PROFESSIONS;
}

// The agent's professions let it raise the attribute. The constants give the attributes of
// no profession the profession number of none known, so neither counts as a profession.
static bool MayRaise(uint32_t agent, uint32_t attrib) {
    uint32_t profession = ConstAttribGetProfession(attrib);
    if (!IsProfession(profession))
        return false;
    uint32_t primary = CharCliAgentGetPrimaryProfession(agent);
    if (profession == primary)
        return true;
    return profession == CharCliAgentGetSecondaryProfession(agent) &&
           !(ConstAttribGetFlags(attrib) & CONST_ATTRIB_FLAG_PRIMARY);
}

static void Recompute(CharCliAttribState* state, CharCliAttrib* entry) {
    entry->refund = (uint32_t)CharDataAttribGetCost(entry->baseValue);
    entry->raiseCost = (uint32_t)CharDataAttribGetNextCost(entry->baseValue);
    if (!MayRaise(state->agent, entry->attrib))
        entry->raiseCost = CHAR_ATTRIB_NO_RAISE;
}

static void PostPoints(const CharCliAttribState* state, uint32_t points) {
    CharCliUiAttribValue payload = {state->agent, points};
    FrameBroadcastMessage(UI_MSG_ATTRIBUTE_POINTS, (uintptr_t)&payload, 0);
}

static void PostChanged(const CharCliAttribState* state, const CharCliAttrib* entry) {
    CharCliUiAttrib payload = {state->agent, entry};
    FrameBroadcastMessage(UI_MSG_ATTRIBUTES_CHANGED, (uintptr_t)&payload, 0);
}

// The level delta cut so the level stays within 0 to 12: a pending raise on top of a level the
// server already took to 12 would otherwise leave the cost table.
static int32_t ClampLevelDelta(uint32_t base, int32_t delta) {
    if (delta < 0 && (int64_t)base + delta < 0)
        return -(int32_t)base;
    if (delta > 0 && base + (uint32_t)delta > CHAR_ATTRIB_LEVEL_MAX)
        return base >= CHAR_ATTRIB_LEVEL_MAX ? 0 : (int32_t)(CHAR_ATTRIB_LEVEL_MAX - base);
    return delta;
}

static uint32_t AddFloored(uint32_t value, int64_t delta) {
    int64_t sum = (int64_t)value + delta;
    return sum < 0 ? 0 : (uint32_t)std::min<int64_t>(sum, 0xFFFFFFFF);
}

static void AddMod(CharCliAttrib* entry, CharCliAttribMod* mod) {
    mod->baseDelta = ClampLevelDelta(entry->baseValue, mod->baseDelta);
    entry->baseValue += (uint32_t)mod->baseDelta;
    entry->value = AddFloored(entry->value, mod->baseDelta);
}

static void Apply(CharCliAttribState* state, CharCliAttribMod mod) {
    CharCliAttrib* entry = &state->attrib[mod.attrib];
    AddMod(entry, &mod);
    if (mod.pointsDelta < 0 && state->attribPointsAvail + mod.pointsDelta < 0)
        mod.pointsDelta = -state->attribPointsAvail;
    state->attribPointsAvail += mod.pointsDelta;
    ASSERT_MSG((int)entry->baseValue >= 0, "(int)attribState->attrib[attrib].baseValue >= 0");
    ASSERT_MSG((int)state->attribPointsAvail >= 0, "(int)attribState->attribPointsAvail >= 0");
    PostPoints(state, (uint32_t)state->attribPointsAvail);
    state->pending.push_back(mod);
}

static void Undo(CharCliAttribState* state, const CharCliAttribMod& mod) {
    CharCliAttrib* entry = &state->attrib[mod.attrib];
    // Capped: taking back an older lowering under a later raise must not leave the cost table.
    entry->baseValue = std::min(AddFloored(entry->baseValue, -(int64_t)mod.baseDelta), CHAR_ATTRIB_LEVEL_MAX);
    entry->value = AddFloored(entry->value, -(int64_t)mod.baseDelta);
    Recompute(state, entry);
    state->attribPointsAvail = (int32_t)std::min<int64_t>(
        std::max<int64_t>((int64_t)state->attribPointsAvail - mod.pointsDelta, 0), INT32_MAX);
    PostPoints(state, (uint32_t)state->attribPointsAvail);
}

static uint32_t TakeSequence(CharCliAttribState* state) {
    if (state->freeSequences.empty())
        return state->nextSequence++;
    uint32_t sequence = state->freeSequences.back();
    state->freeSequences.pop_back();
    return sequence;
}

// The server's level and value, with the player's unsettled changes on top.
static void StoreFromServer(CharCliAttribState* state, uint32_t attrib, uint32_t base, uint32_t value) {
    CharCliAttrib* entry = &state->attrib[attrib];
    entry->attrib = attrib;
    entry->baseValue = base;
    entry->value = value;
    for (CharCliAttribMod& mod : state->pending)
        if (mod.attrib == attrib)
            AddMod(entry, &mod);
    Recompute(state, entry);
}

static bool InList(const CharCliAttribState* state, uint32_t attrib) {
    return std::binary_search(state->attribList.begin(), state->attribList.end(), attrib);
}

static void AddToList(CharCliAttribState* state, uint32_t attrib) {
    auto at = std::lower_bound(state->attribList.begin(), state->attribList.end(), attrib);
    if (at == state->attribList.end() || *at != attrib)
        state->attribList.insert(at, attrib);
}

static void AddProfessionAttribs(CharCliAttribState* state, uint32_t profession, bool skipPrimaryOnly) {
    if (!IsProfession(profession))
        return;
    unsigned cursor = 0;
    for (unsigned attrib; (attrib = ConstAttribFindByProfession(profession, &cursor)) < CHAR_ATTRIBS;) {
        if (skipPrimaryOnly && ConstAttribGetFlags(attrib) & CONST_ATTRIB_FLAG_PRIMARY)
            continue;
        if (InList(state, attrib))
            continue;
        AddToList(state, attrib);
        StoreFromServer(state, attrib, 0, 0);
        PostChanged(state, &state->attrib[attrib]);
    }
}

// The list holds what the agent's professions give it, and anything it has levels in.
static void Validate(CharCliAttribState* state) {
    for (size_t i = state->attribList.size(); i-- > 0;) {
        uint32_t attrib = state->attribList[i];
        const CharCliAttrib& entry = state->attrib[attrib];
        if (MayRaise(state->agent, attrib) || entry.baseValue || entry.value)
            continue;
        state->attribList.erase(state->attribList.begin() + (ptrdiff_t)i);
        CharCliUiAttribValue payload = {state->agent, attrib};
        FrameBroadcastMessage(UI_MSG_ATTRIBUTE_REMOVED, (uintptr_t)&payload, 0);
    }
    AddProfessionAttribs(state, CharCliAgentGetPrimaryProfession(state->agent), false);
    AddProfessionAttribs(state, CharCliAgentGetSecondaryProfession(state->agent), true);
    // New professions change what may be raised: an attribute kept for its levels must not
    // stay raisable under a profession the agent no longer has.
    for (uint32_t attrib : state->attribList)
        Recompute(state, &state->attrib[attrib]);
}

// The windows' requests

bool CharCliAttribIncrease(uint32_t agent, uint32_t attrib) {
    CharCliAttribState* state = NeedState(agent);
    ASSERT_MSG(attrib < CHAR_ATTRIBS, "attrib < arrsize(attribState->attrib)");
    CharCliAttrib* entry = &state->attrib[attrib];
    uint32_t cost = entry->raiseCost;
    if (!cost || cost == CHAR_ATTRIB_NO_RAISE || (int64_t)cost > state->attribPointsAvail)
        return false;
    uint32_t sequence = TakeSequence(state);
    Apply(state, {sequence, attrib, 1, -(int32_t)cost});
    Recompute(state, entry);
    PostChanged(state, entry);
    return CharCliSendAttribIncrease(agent, sequence, attrib);
}

bool CharCliAttribDecrease(uint32_t agent, uint32_t attrib) {
    CharCliAttribState* state = NeedState(agent);
    ASSERT_MSG(attrib < CHAR_ATTRIBS, "attrib < arrsize(attribState->attrib)");
    CharCliAttrib* entry = &state->attrib[attrib];
    if (!entry->baseValue)
        return false;
    uint32_t sequence = TakeSequence(state);
    Apply(state, {sequence, attrib, -1, (int32_t)entry->refund});
    Recompute(state, entry);
    PostChanged(state, entry);
    return CharCliSendAttribDecrease(agent, sequence, attrib);
}

const CharCliAttrib* CharCliAttribEnum(uint32_t agent, uint32_t* cookie) {
    const CharCliAttribState* state = NeedState(agent);
    if (*cookie >= state->attribList.size())
        return nullptr;
    return &state->attrib[state->attribList[(*cookie)++]];
}

const CharCliAttrib* CharCliAttribGet(uint32_t agent, uint32_t attrib) {
    const CharCliAttribState* state = NeedState(agent);
    ASSERT_MSG(attrib < CHAR_ATTRIBS, "attrib < CHAR_ATTRIBS");
    return &state->attrib[attrib];
}

int32_t CharCliAttribGetPointsFree(uint32_t agent) {
    return NeedState(agent)->attribPointsAvail;
}

uint32_t CharCliAttribGetPointsTotal(uint32_t agent) {
    return NeedState(agent)->pointsTotal;
}

bool CharCliAttribHasState(uint32_t agent) {
    return FindState(agent) != nullptr;
}

// The server's messages

void CharCliAttribModDone(uint32_t agent, uint32_t sequence) {
    CharCliAttribState* state = FindState(agent);
    if (!state)
        return;
    // The server settles in the order it was asked; anything else is its fault, not ours.
    if (state->pending.empty() || state->pending.front().sequence != sequence) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAttribModDone (agent %u, sequence %u): not the oldest pending modification",
                 agent, sequence);
        return;
    }
    CharCliAttribMod mod = state->pending.front();
    Undo(state, mod);
    state->pending.erase(state->pending.begin());
    state->freeSequences.push_back(mod.sequence);
}

void CharCliAttribStateCreate(uint32_t agent, uint32_t pointsAvail, uint32_t pointsTotal) {
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAttribStateCreate (agent %u): names no agent", agent);
        return;
    }
    std::vector<CharCliAttribState>& states = Tables().states;
    auto at = std::lower_bound(states.begin(), states.end(), agent,
                               [](const CharCliAttribState& state, uint32_t id) { return state.agent < id; });
    if (at != states.end() && at->agent == agent) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAttribStateCreate (agent %u): attribute state exists already", agent);
        return;
    }
    CharCliAttribState state;
    state.agent = agent;
    state.attribPointsAvail = (int32_t)std::min<uint32_t>(pointsAvail, INT32_MAX);
    state.pointsTotal = pointsTotal;
    states.insert(at, std::move(state));
}

void CharCliAttribSetPoints(uint32_t agent, uint32_t points) {
    CharCliAttribState* state = ServerState(agent, "CharCliAttribSetPoints");
    if (!state)
        return;
    state->attribPointsAvail = (int32_t)std::min<uint32_t>(points, INT32_MAX);
    for (CharCliAttribMod& mod : state->pending) {
        if (mod.pointsDelta < 0 && state->attribPointsAvail + mod.pointsDelta < 0)
            mod.pointsDelta = -state->attribPointsAvail;
        state->attribPointsAvail =
            (int32_t)std::min<int64_t>((int64_t)state->attribPointsAvail + mod.pointsDelta, INT32_MAX);
    }
    ASSERT_MSG((int)state->attribPointsAvail >= 0, "(int)attribState->attribPointsAvail >= 0");
    PostPoints(state, points);
}

void CharCliAttribSetPointsTotal(uint32_t agent, uint32_t pointsTotal) {
    CharCliAttribState* state = ServerState(agent, "CharCliAttribSetPointsTotal");
    if (!state)
        return;
    state->pointsTotal = pointsTotal;
    CharCliUiAttribValue payload = {agent, pointsTotal};
    FrameBroadcastMessage(UI_MSG_ATTRIBUTE_POINTS_MAX, (uintptr_t)&payload, 0);
}

static bool CheckServerAttrib(const char* operation, uint32_t agent, uint32_t attrib, uint32_t base) {
    if (attrib < CHAR_ATTRIBS && base <= CHAR_ATTRIB_LEVEL_MAX)
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s (agent %u, attrib %u, base %u): no such attribute or level", operation, agent, attrib,
             base);
    return false;
}

void CharCliAttribLoad(uint32_t agent, uint32_t count, const uint32_t* attribs, const uint32_t* bases,
                       const uint32_t* values) {
    CharCliAttribState* state = ServerState(agent, "CharCliAttribLoad");
    if (!state)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (!CheckServerAttrib("CharCliAttribLoad", agent, attribs[i], bases[i]))
            return;
    for (const CharCliAttribMod& mod : state->pending) {
        Undo(state, mod);
        state->freeSequences.push_back(mod.sequence);
    }
    state->pending.clear();
    for (CharCliAttrib& entry : state->attrib)
        entry = {};
    state->attribList.clear();
    for (uint32_t i = 0; i < count; ++i) {
        AddToList(state, attribs[i]);
        StoreFromServer(state, attribs[i], bases[i], values[i]);
        PostChanged(state, &state->attrib[attribs[i]]);
    }
    Validate(state);
}

void CharCliAttribSet(uint32_t agent, uint32_t attrib, uint32_t base, uint32_t value) {
    CharCliAttribState* state = ServerState(agent, "CharCliAttribSet");
    if (!state || !CheckServerAttrib("CharCliAttribSet", agent, attrib, base))
        return;
    AddToList(state, attrib);
    StoreFromServer(state, attrib, base, value);
    PostChanged(state, &state->attrib[attrib]);
    Validate(state);
}

void OnProfessionSecondaryBits(uint32_t agent, uint32_t bits) {
    std::vector<CharCliProfession>& table = Tables().professions;
    auto at = std::lower_bound(table.begin(), table.end(), agent,
                               [](const CharCliProfession& entry, uint32_t id) { return entry.agent < id; });
    if (at == table.end() || at->agent != agent) {
        LogWrite(LOG_TYPE_ERROR, "OnProfessionSecondaryBits (agent %d, secondaryBits %d): Agent not found in sort array",
                 agent, bits);
        return;
    }
    at->secondaryBits = bits;
    CharCliUiAttribValue payload = {agent, bits};
    FrameBroadcastMessage(UI_MSG_PROFESSION_SECONDARY_BITS, (uintptr_t)&payload, 0);
}

void CharCliProfessionSet(uint32_t agent, uint32_t primary, uint32_t secondary, uint32_t flag) {
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "CharCliProfessionSet (agent %u): names no agent", agent);
        return;
    }
    std::vector<CharCliProfession>& table = Tables().professions;
    auto at = std::lower_bound(table.begin(), table.end(), agent,
                               [](const CharCliProfession& entry, uint32_t id) { return entry.agent < id; });
    if (at == table.end() || at->agent != agent)
        at = table.insert(at, CharCliProfession{agent, 0, 0, 0, 0});
    at->primary = primary;
    at->secondary = secondary;
    at->flags = flag ? 1 : 0;
    CharCliUiProfessions payload = {agent, primary, secondary};
    FrameBroadcastMessage(UI_MSG_PROFESSIONS_CHANGED, (uintptr_t)&payload, 0);
    // Other players' characters have professions but no attributes the client keeps.
    if (CharCliAttribState* state = FindState(agent))
        Validate(state);
}

void CharCliAttribRemoveAgent(uint32_t agent) {
    std::vector<CharCliAttribState>& states = Tables().states;
    auto at = std::lower_bound(states.begin(), states.end(), agent,
                               [](const CharCliAttribState& state, uint32_t id) { return state.agent < id; });
    if (at != states.end() && at->agent == agent)
        states.erase(at);
}

void CharCliProfessionRemoveAgent(uint32_t agent) {
    std::vector<CharCliProfession>& table = Tables().professions;
    auto at = std::lower_bound(table.begin(), table.end(), agent,
                               [](const CharCliProfession& entry, uint32_t id) { return entry.agent < id; });
    if (at != table.end() && at->agent == agent)
        table.erase(at);
}
