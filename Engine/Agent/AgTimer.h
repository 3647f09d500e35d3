#pragma once
// The timer queue of one agent world: every agent event, and the timed objects of other
// modules, run in time order on the world's clock (32-bit milliseconds that wrap). A queued
// object derives from AgTimerNode; its callback runs with the clock at its target time while
// the node is still queued, and must re-arm or remove it. Equal times run in tie-break order
// (the agent id for agents).
//
// The queue is a binary min-heap whose entries carry the target and tie-break beside the node,
// so ordering never reads the nodes; each node keeps its queue and heap index, so it can leave
// from anywhere.

#include "Base/Rtl/Array.h"

#include <stdint.h>

class CAgNotify;
class CAgTimer;

class AgTimerNode {
public:
    AgTimerNode() = default;
    AgTimerNode(const AgTimerNode&) = delete;
    AgTimerNode& operator=(const AgTimerNode&) = delete;
    // Leaves its queue.
    virtual ~AgTimerNode();
    virtual void OnTimer() = 0;

    bool IsLinked() const { return m_queue != nullptr; }
    uint32_t GetTargetMs() const { return m_targetMs; }
    void SetTieBreak(uint32_t value) { m_tieBreak = value; }

    CAgTimer* m_queue = nullptr;  // null when not queued
    uint32_t m_index = 0;         // heap position
    uint32_t m_targetMs = 0;
    uint32_t m_tieBreak = 0;
};

struct AgTimerEntry {
    uint32_t targetMs;
    uint32_t tieBreak;
    AgTimerNode* node;
};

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
    CAgTimer() : m_heap(AG_TIMER_GROWTH) {}
    CAgTimer(const CAgTimer&) = delete;
    CAgTimer& operator=(const CAgTimer&) = delete;
    // Nodes still queued are let go, not run.
    ~CAgTimer();

    uint32_t GetTime() const { return m_time; }
    unsigned Count() const { return m_heap.Count(); }
    AgTimerNode* Top() const { return m_heap.Count() ? m_heap[0].node : nullptr; }
    AgTimerNode* operator[](unsigned index) const { return m_heap[index].node; }
    // The node at its target time, which must not lie before the clock.
    void Insert(AgTimerNode* node);
    // The node (unqueued, or queued here) at time: a queued one moves in place.
    void Rearm(AgTimerNode* node, uint32_t time);
    // Takes the node at heap index out.
    void Remove(unsigned index);
    // Moves the clock to time and every queued target by the same difference.
    void SetTime(uint32_t time);
    // Runs every node due within elapsedMs, delivering notices (if given) before each; returns
    // the delay to the earliest node left, or AG_TIMER_NONE.
    uint32_t Advance(uint32_t elapsedMs, CAgNotify* notices);

    uint32_t m_time = 0;
    bool m_advancing = false;
    bool m_errorRepsAtTime = false;

private:
    void CheckTarget(uint32_t time) const;
    void Place(const AgTimerEntry& entry, unsigned index);
    unsigned SiftUp(const AgTimerEntry& entry, unsigned index);
    unsigned SiftDown(const AgTimerEntry& entry, unsigned index);
    void Reposition(unsigned index);

    TArray<AgTimerEntry> m_heap;
};

// Sets the node's target time and queues it where it belongs: a linked node moves in its own
// queue, another joins the server-synchronised (or the client) world's queue.
void AgAgentSetTimerMs(AgTimerNode* node, uint32_t time);
void AgAgentSetClientTimerMs(AgTimerNode* node, uint32_t time);
// Takes the node at heap index out of the queue.
void AgPriQRemove(CAgTimer* queue, unsigned index);
// The node out of whatever queue holds it (nothing when none does).
void AgTimerNodeUnlink(AgTimerNode* node);
