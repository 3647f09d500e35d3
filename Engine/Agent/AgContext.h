#pragma once
// The agent model's state object in property-context slot 2, shared by its modules.

#include "Base/Rtl/Array.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgMap.h"
#include "Engine/Agent/AgNotify.h"
#include "Engine/Agent/AgTimer.h"
#include "Engine/Agent/AgTrack.h"

class CAgent;

struct AgentDef {
    AgentClassFactory classFactoryFunc;  // null: not registered
    uint32_t reserved;
    float spacing;  // added to the combined radius of two agents of the definition
};

constexpr float AGENT_DEF_SPACING = 56.0f;

struct AgentRect {
    float x0, y0, x1, y1;
};

struct AgentWorld {
    TArray<CAgent*> agentArray{64};  // by agent id; null where no record is
    CAgMap map;
    CAgTimer timerQueue;  // its time is the world's clock
};

struct AgentContext {
    AgentDef def[AGENT_MAX_DEF_COUNT] = {};
    uint32_t apiClearing = 0;  // nesting of AgentDestroyAll
    CAgNotify notifyQueue;
    AgentWorld world[WORLD_COUNT];
    AgentRect worldDims = {};
    int32_t lag = 0;  // server time minus client time at the last time advance, ms
    uint32_t timeSinceTick = 0;  // real ms of client frames since the last server time message
    bool pathingOutOfSync = false;
    AgentTracking tracking;
    // Bit sets for the contact scans, one per nesting level (a scan may start a detour whose
    // checks scan again), kept so that a steady frame allocates nothing.
    TArray<AgentBitSet*> scratch{4};
    unsigned scratchDepth = 0;

    AgentContext() = default;
    AgentContext(const AgentContext&) = delete;
    AgentContext& operator=(const AgentContext&) = delete;
    ~AgentContext() {
        for (unsigned i = 0; i < scratch.Count(); ++i)
            delete scratch[i];
    }
};

AgentContext* IAgentGetContext();
