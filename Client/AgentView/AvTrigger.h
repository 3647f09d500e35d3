#pragma once
// Timed triggers of the agent views and the block pools of the records the character views
// queue. Every appointment a view makes for later (its next animation step, a ghost's end, a
// sequence change) is a trigger in one queue ordered by fire time on the agent views' clock;
// a due trigger goes to the view of its agent, or to its callback when it names no agent.

#include "Base/Rtl/List.h"
#include "Base/Rtl/PriQ.h"
#include "Client/AgentView/AvCharAction.h"

#include <stdint.h>

namespace IAgentView {
enum : int32_t {
    TRIGGER_TYPE_GHOST_DESTROY_FINAL = 11,
    TRIGGER_TYPE_GHOST_DESTROY_START = 12,
    TRIGGER_TYPE_SEQUENCE_CHANGE = 17,
};

// Fire time on the clock, earliest first. Kept in the clock's own double: rounding to a float
// would coarsen the triggers as a map session grows.
struct TriggerTime : PriQLink {
    double m_time = 0;

    bool Precedes(const TriggerTime& other) const { return m_time < other.m_time; }
};

struct CTrigger;
typedef void (*TriggerCallback)(CTrigger* trigger);

struct CTrigger {
    TriggerTime priority;
    TLink ownerLink;      // in an owner's list (a ghost's, a view's); empty at creation
    uint32_t agent;       // whose view receives it, or 0 for the callback
    bool fired;
    int32_t type;
    TriggerCallback callback;
    // Pointer-sized: receivers pass ghosts and models through them.
    uintptr_t param1;
    uintptr_t param2;
    TList<ActionChar> actions{&ActionChar::triggerLink};
};
}  // namespace IAgentView

void AvTriggerResetClock();
// Seconds since the clock was reset.
double AvTriggerGetClock();
IAgentView::CTrigger* AvTriggerCreateForAgent(int32_t type, float delay, uintptr_t param1, uintptr_t param2,
                                              uint32_t agent);
IAgentView::CTrigger* AvTriggerCreateWithCallback(int32_t type, float delay, uintptr_t param1, uintptr_t param2,
                                                  IAgentView::TriggerCallback callback);
// Advances the clock, then fires every due trigger; triggers made or cancelled by a receiver
// count at once, so a zero-delay trigger made during the pass fires in it.
void AvTriggerTick(float dt);
// Fires it now, whatever its time, and frees it.
void AvTriggerFire(IAgentView::CTrigger* trigger);
// Takes it out of the queue and its owner list and frees it; a trigger being fired is only
// detached (its firing frees it).
void AvTriggerCancel(IAgentView::CTrigger* trigger);
// Takes it out of the queue (when queued) and out of its owner list.
void AvTriggerDetach(IAgentView::CTrigger* trigger);
// Frees every queued trigger unfired, then the pool and the queue.
void AvTriggerShutdown();
// Triggers queued, for the tests and the statistics.
unsigned AvTriggerGetCount();

// Records with every link empty; freed back to their pools, never to the heap one by one.
IAgentView::ActionChar* AvActionAlloc();
// Unlinks its effects (without freeing them) and its own links.
void AvActionFree(IAgentView::ActionChar* action);
IAgentView::EffectChar* AvEffectAlloc();
void AvEffectFree(IAgentView::EffectChar* effect);
// Frees both record pools whole. Records still out are a leak of their owner: logged, and the
// pools stay until the last of them comes back, so nothing left points into freed blocks.
void AvRecordPoolsShutdown();
