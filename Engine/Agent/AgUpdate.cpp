// The agent model's two clocks. The server-synchronised world follows the server's time
// messages; the client world follows the frame clock, scaled to stay close to the server's:
// a little faster while it lags, a little slower while it runs ahead, slower still and then
// stopped while no server time comes.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/AgMsg.h"
#include "Engine/Agent/AgTrack.h"

// The client rate in 32nds of real time.
constexpr uint32_t RATE_DENOM = 32;
// No server time for this long slows the client world; for the second, stops it.
constexpr uint32_t STALL_SLOW_MS = 1250;
constexpr uint32_t STALL_STOP_MS = 3250;
// Lag (server minus client, ms) beyond which the client world runs faster or slower.
constexpr int32_t LAG_FAST = 251;
constexpr int32_t LAG_SLOW = -51;
// A time advance that leaves the client world further off than these catches it up at once.
constexpr int32_t LAG_CATCH_UP_BEHIND = 1000;
constexpr int32_t LAG_CATCH_UP_AHEAD = -10000;
constexpr uint32_t ADVANCE_ALL = 0x7FFFFFFF;

static uint32_t ClientRate(const AgentContext* context, uint32_t sinceTick) {
    if (sinceTick >= STALL_STOP_MS)
        return 0;
    if (sinceTick >= STALL_SLOW_MS)
        return RATE_DENOM - (RATE_DENOM * sinceTick - 40000) / 2000;
    if (context->lag >= LAG_FAST)
        return RATE_DENOM + 1;
    if (context->lag <= LAG_SLOW)
        return RATE_DENOM - 1;
    return RATE_DENOM;
}

// The stall request when server time has stopped for a while, the resume request once it is
// back; the state of the previous frame moves on every frame, with or without a connection.
static void ReportStall(AgentContext* context, uint32_t sinceTick) {
    AgentTracking* tracking = &context->tracking;
    bool stalled = sinceTick >= STALL_SLOW_MS;
    bool wasStalled = tracking->previousStall >= STALL_SLOW_MS;
    tracking->previousStall = sinceTick;
    if (stalled == wasStalled)
        return;
    IAgentMsgSend(stalled ? GAMECLI_MSG_AGENT_TIME_STALLED : GAMECLI_MSG_AGENT_TIME_RESUMED);
}

void AgentUpdate(uint32_t elapsedMs) {
    ASSERT((int)elapsedMs >= 0);
    AgentContext* context = IAgentGetContext();
    context->timeSinceTick += elapsedMs;
    uint32_t rate = ClientRate(context, context->timeSinceTick);
    ASSERT(rate <= RATE_DENOM + 1);
    uint64_t sum = (uint64_t)elapsedMs * rate + context->tracking.remainder;
    context->tracking.remainder = (uint32_t)(sum % RATE_DENOM);
    ReportStall(context, context->timeSinceTick);
    AgentTrackUpdate();
    context->world[WORLD_CLIENT].timerQueue.Advance((uint32_t)(sum / RATE_DENOM), &context->notifyQueue);
}

void IAgentTimeAdvance(uint32_t elapsedMs) {
    ASSERT_MSG((int)elapsedMs >= 0, "(int)message.time >= 0");
    AgentContext* context = IAgentGetContext();
    CAgTimer& server = context->world[WORLD_SYNC].timerQueue;
    CAgTimer& client = context->world[WORLD_CLIENT].timerQueue;
    server.Advance(elapsedMs, &context->notifyQueue);
    context->lag = (int32_t)(server.GetTime() - client.GetTime());
    context->timeSinceTick = 0;
    if (context->lag < LAG_CATCH_UP_AHEAD) {
        client.Advance(ADVANCE_ALL, &context->notifyQueue);
        context->lag = 0;
    } else if (context->lag > LAG_CATCH_UP_BEHIND) {
        // A jump the player sees: worth a line when the movement looks wrong.
        LogWrite(LOG_TYPE_DEBUG, "Agent clock: the client world caught up %d ms with the server", context->lag);
        client.Advance((uint32_t)context->lag, &context->notifyQueue);
        context->lag = 0;
    }
    context->notifyQueue.Flush();
}

void IAgentTimeSet(uint32_t time) {
    AgentContext* context = IAgentGetContext();
    ASSERT_MSG(context->notifyQueue.IsEmpty(), "context->notifyQueue.IsEmpty()");
    context->lag = 0;
    context->timeSinceTick = 0;
    context->world[WORLD_CLIENT].timerQueue.SetTime(time);
    context->world[WORLD_SYNC].timerQueue.SetTime(time);
}

uint32_t IAgentGetClientTime() {
    return IAgentGetContext()->world[WORLD_CLIENT].timerQueue.GetTime();
}

uint32_t IAgentGetTimeSinceTick() {
    return IAgentGetContext()->timeSinceTick;
}
