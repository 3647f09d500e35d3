#pragma once
// The timer queue of one agent world: every agent event, and the timed objects of other
// modules, run in time order on the world's clock (32-bit milliseconds that wrap). A queued
// object derives from AgTimerNode; its callback runs with the clock at its target time while
// the node is still queued, and must re-arm or remove it. Equal times run in tie-break order
// (the agent id for agents).

#include "Base/Rtl/PriQ.h"

#include <stdint.h>

class CAgNotify;

class AgTimerNode {
public:
    AgTimerNode() = default;
    AgTimerNode(const AgTimerNode&) = delete;
    AgTimerNode& operator=(const AgTimerNode&) = delete;
    // Leaves its queue.
    virtual ~AgTimerNode();
    virtual void OnTimer() = 0;

    bool IsLinked() const { return m_priority.IsLinked(); }
    uint32_t GetTargetMs() const { return m_priority.m_time; }
    void SetTieBreak(uint32_t value) { m_priority.m_seq = value; }

    PriQTimeSeq m_priority;
};

typedef TPriQ<AgTimerNode, PriQTimeSeq> AgPriQ;

// The queue's growth step.
constexpr unsigned AG_TIMER_GROWTH = 64;
// Callbacks in a row at one millisecond: past AG_TIMER_REPS_REFUSE the queue refuses new nodes
// at the current time; at AG_TIMER_REPS_MAX the nodes still due wait a millisecond, logged.
constexpr uint32_t AG_TIMER_REPS_REFUSE = 0xBFF;
constexpr uint32_t AG_TIMER_REPS_MAX = 0x1000;
// What Advance returns when nothing is queued.
constexpr uint32_t AG_TIMER_NONE = 0xFFFFFFFF;

class CAgTimer {
public:
    CAgTimer() : m_queue(&AgTimerNode::m_priority, AG_TIMER_GROWTH) {}

    uint32_t GetTime() const { return m_time; }
    unsigned Count() const { return m_queue.Count(); }
    AgTimerNode* Top() const { return m_queue.Top(); }
    // The node at its target time, which must not lie before the clock.
    void Insert(AgTimerNode* node);
    // The node (unqueued, or queued here) at time: a queued one moves in place.
    void Rearm(AgTimerNode* node, uint32_t time);
    // Moves the clock to time and every queued target by the same difference.
    void SetTime(uint32_t time);
    // Runs every node due within elapsedMs, delivering notices (if given) before each; returns
    // the delay to the earliest node left, or AG_TIMER_NONE.
    uint32_t Advance(uint32_t elapsedMs, CAgNotify* notices);

    AgPriQ m_queue;
    uint32_t m_time = 0;
    bool m_advancing = false;
    bool m_errorRepsAtTime = false;
};

// Sets the node's target time and queues it where it belongs: a linked node moves in its own
// queue, another joins the server-synchronised (or the client) world's queue.
void AgAgentSetTimerMs(AgTimerNode* node, uint32_t time);
void AgAgentSetClientTimerMs(AgTimerNode* node, uint32_t time);
// Takes the node at heap index out of the queue.
void AgPriQRemove(AgPriQ* queue, unsigned index);
// The node out of whatever queue holds it (nothing when none does).
void AgTimerNodeUnlink(AgTimerNode* node);
