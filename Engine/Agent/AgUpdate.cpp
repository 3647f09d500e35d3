// The agent model's clock: the client world advances by real time scaled to keep it in
// step with the server's time messages. Agents, their worlds and notifications come with
// the agent model's messages.

#include "Engine/Agent/AgApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"

// The client rate in 32nds of real time.
constexpr uint32_t RATE_DENOM = 32;
// No server time for this long slows the client world; for the second, stops it.
constexpr uint32_t STALL_SLOW_MS = 1250;
constexpr uint32_t STALL_STOP_MS = 3250;

struct AgentContext {
    uint32_t apiClearing;
    int32_t lag;  // server time minus client time at the last time message, ms
    uint32_t timeSinceTick;
    uint32_t previousSinceTick;
    uint32_t remainder;
    uint32_t clientTime;
};

static void* AgentContextCreate() {
    AgentContext* context = new AgentContext;
    MemZero(context, sizeof(*context));
    return context;
}

static void AgentContextFree(void* value) {
    delete (AgentContext*)value;
}

[[maybe_unused]] static const unsigned s_slot = (PropRegisterSlotCreate(PROP_SLOT_AGENT, AgentContextCreate),
                                                 PropRegisterSlotDestroy(PROP_SLOT_AGENT, AgentContextFree));

static AgentContext* Get() {
    AgentContext* context = (AgentContext*)PropGetSlot(PROP_SLOT_AGENT);
    ASSERT(context);
    return context;
}

static uint32_t ClientRate(const AgentContext* context, uint32_t sinceTick) {
    if (sinceTick >= STALL_STOP_MS)
        return 0;
    if (sinceTick >= STALL_SLOW_MS)
        return RATE_DENOM - (RATE_DENOM * sinceTick - 40000) / 2000;
    if (context->lag >= 251)
        return RATE_DENOM + 1;
    if (context->lag <= -51)
        return RATE_DENOM - 1;
    return RATE_DENOM;
}

void AgentUpdate(uint32_t elapsedMs) {
    ASSERT((int)elapsedMs >= 0);
    AgentContext* context = Get();
    context->timeSinceTick += elapsedMs;
    uint32_t rate = ClientRate(context, context->timeSinceTick);
    ASSERT(rate <= RATE_DENOM + 1);
    uint64_t sum = (uint64_t)elapsedMs * rate + context->remainder;
    context->remainder = (uint32_t)(sum % RATE_DENOM);
    context->clientTime += (uint32_t)(sum / RATE_DENOM);
    // The stall and resume requests go out once the agent model's message tables exist.
    context->previousSinceTick = context->timeSinceTick;
}

void AgentDestroyAll(bool flush) {
    AgentContext* context = Get();
    if (flush)
        AgentUpdate(0);
    ++context->apiClearing;
    // No agent records exist until the agent model's creation messages do.
    if (flush)
        AgentUpdate(0);
    ASSERT(context->apiClearing);
    --context->apiClearing;
}

uint32_t IAgentGetClientTime() {
    return Get()->clientTime;
}

uint32_t IAgentGetTimeSinceTick() {
    return Get()->timeSinceTick;
}
