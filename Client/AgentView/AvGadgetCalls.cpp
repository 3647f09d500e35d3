#include "Client/AgentView/AvGadgetCalls.h"

#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvManager.h"

#include <unordered_map>

namespace {
std::unordered_map<uint32_t, AvGadgetState>& States() {
    static std::unordered_map<uint32_t, AvGadgetState> s_states;
    return s_states;
}

AvGadgetState* Find(uint32_t agent, const char* operation) {
    if (!ManagerFindGadget(agent)) {
        States().erase(agent);
        LogWrite(LOG_TYPE_ERROR, "%s (agent %u): no gadget view", operation, agent);
        return nullptr;
    }
    return &States()[agent];
}
}  // namespace

void AvGadgetActivate(uint32_t agent, uint32_t state) {
    if (AvGadgetState* gadget = Find(agent, "AvGadgetActivate")) {
        gadget->state = state;
        gadget->open = true;
    }
}

void AvGadgetDeactivate(uint32_t agent, uint32_t state) {
    if (AvGadgetState* gadget = Find(agent, "AvGadgetDeactivate")) {
        gadget->state = state;
        gadget->open = false;
    }
}

void AvGadgetLaunch(uint32_t agent) {
    if (AvGadgetState* gadget = Find(agent, "AvGadgetLaunch"))
        ++gadget->launches;
}

void AvGadgetSetColor(uint32_t agent, uint32_t colour) {
    if (AvGadgetState* gadget = Find(agent, "AvGadgetSetColor"))
        gadget->colour = colour;
}

void AvGadgetSetTeam(uint32_t agent, uint32_t teamToken) {
    if (AvGadgetState* gadget = Find(agent, "AvGadgetSetTeam"))
        gadget->teamToken = teamToken;
}

void AvGadgetSetDisabled(uint32_t agent, bool marked) {
    if (AvGadgetState* gadget = Find(agent, "AvGadgetSetDisabled"))
        gadget->marked = marked;
}

const AvGadgetState* AvGadgetGetState(uint32_t agent) {
    if (!ManagerFindGadget(agent))
        return nullptr;
    auto found = States().find(agent);
    return found == States().end() ? nullptr : &found->second;
}
