// The agent model's server messages of any shape, mixed with the controlled character's
// commands and frames: the model refuses what it cannot place, keeps every client copy inside
// the world and its counts consistent, and never stops the program.

#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"
#include "Net/Cli/GcAgent.h"
#include "fuzz/FuzzStateModule.h"

static void Notify(const AgentNotice&) {}

static void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = Notify;
    *userObject = nullptr;
}

static void Register() {
    GcAgentRegister();
}

// The first agent id with a client copy alive, from start on.
static uint32_t SomeAgent(uint32_t start) {
    TArray<CAgent*>& copies = IAgentGetContext()->world[WORLD_CLIENT].agentArray;
    for (uint32_t i = 0; i < copies.Count(); ++i) {
        uint32_t agent = (start + i) % copies.Count();
        if (AgentIsValid(agent))
            return agent;
    }
    return 0;
}

// Selector: bits 0-2 the command, the rest its argument.
static void Between(uint8_t selector) {
    AgentContext* context = IAgentGetContext();
    if (!context->def[1].classFactoryFunc) {
        for (uint32_t def = 1; def <= 3; ++def)
            AgentRegisterDef(def, Factory);
        const float rect[4] = {0, 0, 8192, 8192};
        AgentSetWorldDims(rect);
        GcAgentSetConnection(MsgModuleGetConnection());
    }
    uint32_t argument = selector >> 3;
    uint32_t agent = SomeAgent(argument);
    switch (selector & 7) {
        case 0:
        case 1:
            AgentUpdate(argument * 37);
            break;
        case 2:
            if (agent) {
                PathPosition target = {{(float)argument * 250, 4000}, 0, nullptr};
                AgentMove(agent, &target, 0.5f, argument & 15, argument);
            }
            break;
        case 3:
            if (agent) {
                const float vector[2] = {0, 1};
                AgentSetFacing(agent, vector, argument & 7);
            }
            break;
        case 4:
            if (agent)
                AgentRotate(agent, (float)argument / 10 - 1.5f, 1 + (float)argument, argument);
            break;
        case 5:
            if (agent)
                AgentReleaseControl(agent);
            break;
        case 6:
            if (argument == 31)
                AgentResyncAll();
            else if (agent)
                AgentStopMovement(agent, argument);
            break;
        default:
            if (argument == 31)
                AgentDestroyAll(true);
            break;
    }
}

static void Check() {
    AgentContext* context = IAgentGetContext();
    const AgentRect& dims = context->worldDims;
    uint32_t records = 0;
    for (uint32_t world = 0; world < WORLD_COUNT; ++world) {
        TArray<CAgent*>& array = context->world[world].agentArray;
        for (uint32_t agent = 0; agent < array.Count(); ++agent) {
            CAgent* record = array[agent];
            if (!record)
                continue;
            ++records;
            FuzzModuleCheck(IAgentFindRecord(1 - world, agent) != nullptr);
            if (record->IsDestroying() || !AgentPointIsValid(record->m_point.position))
                continue;
            Vec2 p = record->GetCurrentPoint(record->Now()).position;
            FuzzModuleCheck(p.x >= dims.x0 && p.x <= dims.x1 && p.y >= dims.y0 && p.y <= dims.y1);
        }
    }
    FuzzModuleCheck(records == context->tracking.m_agentCount);
}

static void Finish() {
    AgentDestroyAll(true);
    AgentSetConnection(nullptr, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check, Finish};
    return FuzzModuleRun(module, data, size);
}
