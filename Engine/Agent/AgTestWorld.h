#pragma once
// A property context with the agent model, one definition whose notices are recorded, a world
// rectangle and agents created through the model's creation step; both clocks driven directly.

#include "Base/Rtl/Prop.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

class AgTestWorld : public ::testing::Test {
protected:
    AgTestWorld() : m_context(PropContextCreate(0)) {
        PropContextSet(m_context);
        s_world = this;
        AgentRegisterDef(1, Factory);
        const float rect[4] = {0, 0, 10000, 10000};
        AgentSetWorldDims(rect);
    }
    ~AgTestWorld() override {
        AgentDestroyAll(true);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        s_world = nullptr;
    }

    static AgentCreateInfo Standing(uint32_t agent, float x, float y) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.agentDef = 1;
        info.position = {{x, y}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 0.5f;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        return info;
    }
    CAgent* Create(uint32_t agent, float x = 1000, float y = 1000) {
        IAgentCreate(Standing(agent, x, y));
        return Copy(agent);
    }
    static CAgent* Copy(uint32_t agent) { return IAgentGetRecord(WORLD_CLIENT, agent); }
    static CAgent* Sync(uint32_t agent) { return IAgentGetRecord(WORLD_SYNC, agent); }
    static PathPosition At(float x, float y) { return {{x, y}, 0, nullptr}; }
    // One world's clock forward by ms, its due timers run and notices delivered.
    static void Step(uint32_t world, uint32_t ms) {
        AgentContext* context = IAgentGetContext();
        context->world[world].timerQueue.Advance(ms, &context->notifyQueue);
    }
    static uint32_t Time(uint32_t world) { return IAgentGetContext()->world[world].timerQueue.GetTime(); }

    // The notices delivered, with the clock of the agent's client copy when they came.
    struct Seen {
        AgentNotice notice;
        uint32_t clientTime;
        bool infoFound;
    };
    std::vector<Seen> Take(uint32_t kind) {
        std::vector<Seen> taken;
        for (const Seen& seen : m_seen)
            if (seen.notice.kind == kind)
                taken.push_back(seen);
        return taken;
    }

    std::vector<Seen> m_seen;
    // Runs inside each notice callback, after it is recorded.
    std::function<void(const AgentNotice&)> m_onNotice;

private:
    static void Notify(const AgentNotice& notice) {
        uint32_t def = 0;
        void* user = nullptr;
        bool found = AgentGetInfo(notice.agent, &def, &user);
        s_world->m_seen.push_back({notice, IAgentGetClientTime(), found && user == notice.userObject});
        if (s_world->m_onNotice)
            s_world->m_onNotice(notice);
    }
    static void Factory(uint32_t agent, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*,
                        uint32_t*) {
        *func = Notify;
        *userObject = (void*)(uintptr_t)(0x1000 + agent);
    }

    PropContext* m_context;
    static inline AgTestWorld* s_world = nullptr;
};
