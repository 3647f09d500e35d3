#include "Client/Char/Cli/ChCliBuff.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>
#include <math.h>
#include <string.h>

static std::vector<BuffState>& States() {
    return ICharCliGetContext()->buffs;
}

static std::vector<BuffState>::iterator Lower(uint32_t agent) {
    std::vector<BuffState>& states = States();
    return std::lower_bound(states.begin(), states.end(), agent,
                            [](const BuffState& state, uint32_t id) { return state.agent < id; });
}

static BuffState* Find(uint32_t agent) {
    auto at = Lower(agent);
    return at != States().end() && at->agent == agent ? &*at : nullptr;
}

static BuffState* FindOrAdd(uint32_t agent) {
    auto at = Lower(agent);
    if (at != States().end() && at->agent == agent)
        return &*at;
    BuffState state;
    state.agent = agent;
    return &*States().insert(at, std::move(state));
}

template <class Entry>
static typename std::vector<Entry>::iterator LowerId(std::vector<Entry>& list, uint32_t buffId) {
    return std::lower_bound(list.begin(), list.end(), buffId,
                            [](const Entry& entry, uint32_t id) { return entry.buffId < id; });
}

template <class Entry>
static Entry* FindId(std::vector<Entry>& list, uint32_t buffId) {
    auto at = LowerId(list, buffId);
    return at != list.end() && at->buffId == buffId ? &*at : nullptr;
}

// The owner must be an agent id the tables can hold, and its array have room.
static bool MayAdd(const char* operation, uint32_t owner, uint32_t buffId) {
    if (!owner || owner > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "%s (agent %u, buffId %u): names no agent", operation, owner, buffId);
        return false;
    }
    return true;
}

static bool Full(const char* operation, uint32_t owner, uint32_t buffId, size_t count) {
    if (count < CHAR_BUFFS_MAX)
        return false;
    LogWrite(LOG_TYPE_ERROR, "%s (agent %u, buffId %u): agent holds %u buffs already", operation, owner, buffId,
             CHAR_BUFFS_MAX);
    return true;
}

static bool FiniteDuration(const char* operation, uint32_t agent, uint32_t buffId, float duration) {
    if (isfinite(duration))
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s (agent %u, buffId %u): duration is not a number", operation, agent, buffId);
    return false;
}

static float AsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

const CharCliBuffSource* CharCliBuffSourceEnum(uint32_t agent, uint32_t* cookie) {
    BuffState* state = Find(agent);
    if (!state || *cookie >= state->sources.size())
        return nullptr;
    return &state->sources[(*cookie)++];
}

const CharCliBuffTarget* CharCliBuffTargetEnum(uint32_t agent, uint32_t* cookie) {
    BuffState* state = Find(agent);
    if (!state || *cookie >= state->targets.size())
        return nullptr;
    return &state->targets[(*cookie)++];
}

void BuffSourceAdd(uint32_t targetAgent, uint32_t sourceAgent, uint32_t skill, uint32_t value, uint32_t buffId) {
    if (!MayAdd("BuffSourceAdd", sourceAgent, buffId))
        return;
    BuffState* state = FindOrAdd(sourceAgent);
    if (FindId(state->sources, buffId)) {
        LogWrite(LOG_TYPE_ERROR, "BuffSourceAdd (agent %d, skill %d): BuffId exists on agent already", sourceAgent,
                 skill);
        return;
    }
    if (Full("BuffSourceAdd", sourceAgent, buffId, state->sources.size()))
        return;
    auto at = state->sources.insert(LowerId(state->sources, buffId), {skill, value, buffId, targetAgent});
    CharCliUiBuffSource payload = {sourceAgent, &*at};
    FrameBroadcastMessage(UI_MSG_BUFF_SOURCE_ADDED, (uintptr_t)&payload, 0);
}

static void AddTarget(uint32_t targetAgent, const CharCliBuffTarget& entry) {
    if (!MayAdd("BuffTargetAdd", targetAgent, entry.buffId))
        return;
    BuffState* state = FindOrAdd(targetAgent);
    if (FindId(state->targets, entry.buffId)) {
        LogWrite(LOG_TYPE_ERROR, "BuffTargetAdd (agent %d, skill %d, buffId %d): BuffId exists on agent already",
                 targetAgent, entry.skill, entry.buffId);
        return;
    }
    if (Full("BuffTargetAdd", targetAgent, entry.buffId, state->targets.size()))
        return;
    auto at = state->targets.insert(LowerId(state->targets, entry.buffId), entry);
    CharCliUiBuffTarget payload = {targetAgent, &*at};
    FrameBroadcastMessage(UI_MSG_BUFF_ADDED, (uintptr_t)&payload, 0);
}

void BuffTargetAdd(uint32_t targetAgent, uint32_t sourceAgent, uint32_t skill, uint32_t value, uint32_t buffId) {
    AddTarget(targetAgent, {skill, value, buffId, sourceAgent, 0, 0});
}

void BuffTargetAddEx(uint32_t targetAgent, uint32_t skill, uint32_t value, uint32_t buffId, uint32_t duration) {
    float seconds = AsFloat(duration);
    if (!FiniteDuration("BuffTargetAddEx", targetAgent, buffId, seconds))
        return;
    AddTarget(targetAgent, {skill, value, buffId, 0, seconds, TimeGetMs()});
}

void BuffTargetExtendTimed(uint32_t targetAgent, uint32_t value, uint32_t buffId, uint32_t duration) {
    BuffState* state = Find(targetAgent);
    if (!state) {
        LogWrite(LOG_TYPE_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): No BuffState exists for agent",
                 targetAgent, buffId);
        return;
    }
    CharCliBuffTarget* entry = FindId(state->targets, buffId);
    if (!entry) {
        LogWrite(LOG_TYPE_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): BuffId not found for agent",
                 targetAgent, buffId);
        return;
    }
    // A maintained buff lasts while its source keeps it: the server has no timer to extend.
    if (entry->sourceAgent) {
        LogWrite(LOG_TYPE_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): buff is maintained by agent %d",
                 targetAgent, buffId, entry->sourceAgent);
        return;
    }
    float seconds = AsFloat(duration);
    if (!FiniteDuration("BuffTargetExtendTimed", targetAgent, buffId, seconds))
        return;
    entry->duration = seconds;
    entry->startMs = TimeGetMs();
    CharCliUiBuffExtended payload = {buffId, value, seconds};
    FrameBroadcastMessage(UI_MSG_BUFF_EXTENDED, (uintptr_t)&payload, 0);
}

template <class Entry>
static bool Remove(const char* operation, uint32_t agent, uint32_t buffId,
                   std::vector<Entry> BuffState::*list) {
    BuffState* state = Find(agent);
    if (!state) {
        LogWrite(LOG_TYPE_ERROR, "%s (agent %d, buffId %d): No BuffState exists for agent", operation, agent, buffId);
        return false;
    }
    std::vector<Entry>& entries = state->*list;
    auto at = LowerId(entries, buffId);
    if (at == entries.end() || at->buffId != buffId) {
        LogWrite(LOG_TYPE_ERROR, "%s (agent %d, buffId %d): BuffId is not on agent", operation, agent, buffId);
        return false;
    }
    entries.erase(at);
    return true;
}

void BuffSourceRemove(uint32_t sourceAgent, uint32_t buffId) {
    if (!Remove("BuffSourceRemove", sourceAgent, buffId, &BuffState::sources))
        return;
    CharCliUiBuffId payload = {sourceAgent, buffId};
    FrameBroadcastMessage(UI_MSG_BUFF_SOURCE_REMOVED, (uintptr_t)&payload, 0);
}

void BuffTargetRemove(uint32_t targetAgent, uint32_t buffId) {
    if (Remove("BuffTargetRemove", targetAgent, buffId, &BuffState::targets))
        FrameBroadcastMessage(UI_MSG_BUFF_REMOVED, buffId, 0);
}

void CharCliBuffRemoveAgent(uint32_t agent) {
    auto at = Lower(agent);
    if (at != States().end() && at->agent == agent)
        States().erase(at);
}
