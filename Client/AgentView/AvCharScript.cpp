#include "Client/AgentView/AvCharScript.h"

#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharEmote.h"
#include "Client/AgentView/AvManager.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"

#include <math.h>
#include <unordered_map>

namespace {
std::unordered_map<uint32_t, AvCharScriptState>& States() {
    static std::unordered_map<uint32_t, AvCharScriptState> s_states;
    return s_states;
}

// The agent's record, null without a character view.
AvCharScriptState* Find(uint32_t agent) {
    if (!ManagerFindChar(agent)) {
        States().erase(agent);
        return nullptr;
    }
    auto inserted = States().try_emplace(agent, AvCharScriptState{});
    if (inserted.second)
        inserted.first->second.alpha = 1;
    return &inserted.first->second;
}
}  // namespace

void AvCharPlayScripted(uint32_t agent, uint32_t animation, bool loop, uint32_t offset) {
    if (AvCharScriptState* state = Find(agent)) {
        state->animation = animation;
        state->loop = loop;
        state->offset = offset;
        CharViewPlayScripted(static_cast<CCharView*>(ManagerFindChar(agent)), animation, loop, offset);
    }
}

void AvCharEndScripted(uint32_t agent) {
    if (AvCharScriptState* state = Find(agent))
        state->animation = 0;
}

void AvCharFadeTo(uint32_t agent, float alpha, uint32_t ms) {
    AvCharScriptState* state = Find(agent);
    if (!state)
        return;
    state->alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    // The view moves its opacity on each update.
    CharViewFadeTo(static_cast<CCharView*>(ManagerFindChar(agent)), state->alpha, ms);
}

void AvCharRestoreEquipment(uint32_t agent, bool hide) {
    AvCharScriptState* state = Find(agent);
    if (!state)
        return;
    state->itemsHidden = hide;
    if (hide) {
        AvCharHideWeapon(agent, 0);
        AvCharHideWeapon(agent, 1);
        return;
    }
    // The items the character client says the hands hold come back.
    if (!ICharCliGetAgentRecord(agent))
        return;
    for (uint32_t hand = 0; hand < 2; ++hand)
        if (uint32_t item = CharCliGetCharacterEx(agent, hand))
            AvCharEquip(agent, hand, item);
}

void AvCharStartLipSync(uint32_t agent, HSound sound) {
    if (AvCharScriptState* state = Find(agent))
        state->lipSync = sound;
}

void AvCharStopLipSync(uint32_t agent) {
    if (AvCharScriptState* state = Find(agent))
        state->lipSync = nullptr;
}

void AvCharPlaySequence(uint32_t agent, uint32_t sequence, uint32_t flag) {
    if (AvCharScriptState* state = Find(agent)) {
        state->sequence = sequence;
        state->sequenceFlag = flag;
        state->sequencePlaying = true;
    }
}

void AvCharStopSequence(uint32_t agent, uint32_t sequence) {
    AvCharScriptState* state = Find(agent);
    if (state && state->sequence == sequence)
        state->sequencePlaying = false;
}

void AvCharSetSequencePosition(uint32_t agent, uint32_t sequence, float position) {
    if (AvCharScriptState* state = Find(agent)) {
        state->sequence = sequence;
        state->sequencePosition = position;
    }
}

const AvCharScriptState* AvCharScriptGetState(uint32_t agent) {
    auto found = States().find(agent);
    return found == States().end() ? nullptr : &found->second;
}

void AvCharScriptReset() {
    States().clear();
}
