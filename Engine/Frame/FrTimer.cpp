#include "Engine/Frame/FrTimer.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Pool.h"
#include "Engine/Frame/FrFrame.h"

#include <math.h>

// A node with an infinite interval is a walk's marker, never a timer.
struct FrameTimerNode {
    uint32_t code;
    float interval;
    float elapsed;
    uint32_t firstRun;  // the serial of the first run that advances it
    TLink m_link;
};

namespace {

struct TimerPool {
    TimerPool() { PoolInit(&pool); }
    ~TimerPool() { PoolFreeAll(&pool); }
    Pool pool;
};

TimerPool s_nodePool;
// The frames with timers, in the order in which they last set one.
TList<FrameTimer> s_frames(&FrameTimer::m_frameLink);
// The ids of the frames a run walks, taken when it starts; kept to spare the allocation.
TArray<uint32_t> s_runFrames;
bool s_running;
// The serial of the current or the last run.
uint32_t s_runSerial;

bool IsMarker(const FrameTimerNode* node) {
    return node->interval == INFINITY;
}

FrameTimerNode* NewNode(uint32_t code, float seconds) {
    FRAME_CHECK(seconds >= 0, "seconds >= 0");
    FRAME_CHECK(seconds < (float)HUGE_VAL, "seconds < (float)HUGE_VAL");
    void* mem = PoolAlloc(&s_nodePool.pool, sizeof(FrameTimerNode), "IFrame::CTimer::Node");
    return new (mem) FrameTimerNode{code, seconds, 0, s_runSerial + 1, {}};
}

void FreeNode(FrameTimerNode* node) {
    node->~FrameTimerNode();
    PoolFree(&s_nodePool.pool, node);
}

// A frame stays listed while it has nodes; a walk's marker counts, so a frame whose nodes
// are being walked keeps its place until the walk ends.
void LeaveIfEmpty(FrameTimer* timer) {
    if (!timer->m_nodes.Head())
        timer->m_frameLink.Unlink();
}

// Walks the frame's nodes; those set during this run wait for the next. Returns once the
// marker was taken out with the frame's timers, as when a handler destroyed the frame.
void RunFrame(FrameTimer* timer, float elapsed) {
    TList<FrameTimerNode>& nodes = timer->m_nodes;
    if (!nodes.Head())
        return;
    FrameTimerNode cursor = {0, INFINITY, 0, 0, {}};
    nodes.Link(&cursor, LIST_LINK_AFTER, nullptr);
    Frame* frame = timer->m_frame;
    while (FrameTimerNode* node = nodes.Next(&cursor)) {
        nodes.Link(&cursor, LIST_LINK_AFTER, node);
        if ((int32_t)(node->firstRun - s_runSerial) > 0)
            continue;
        node->elapsed += elapsed;
        if (node->elapsed < node->interval)
            continue;
        FrameMsgTimer msg = {node->code, node->elapsed};
        FreeNode(node);
        IFrameSendMessage(frame, FRAME_MSG_TIMER, (uintptr_t)&msg, 0);
        if (!cursor.m_link.IsLinked())
            return;
    }
    cursor.m_link.Unlink();
    LeaveIfEmpty(timer);
}

}  // namespace

void FrameSetTimer(uint32_t frameId, uint32_t code, float seconds) {
    FRAME_CHECK(seconds >= 0, "seconds >= 0");
    FRAME_CHECK(seconds < (float)HUGE_VAL, "seconds < (float)HUGE_VAL");
    FrameTimer* timer = &IFrameGet(frameId)->timer;
    timer->m_nodes.Link(NewNode(code, seconds), LIST_LINK_BEFORE, nullptr);
    s_frames.Link(timer, LIST_LINK_BEFORE, nullptr);
}

void FrameStopTimer(uint32_t frameId, uint32_t code) {
    FrameTimer* timer = &IFrameGet(frameId)->timer;
    TList<FrameTimerNode>& nodes = timer->m_nodes;
    for (FrameTimerNode* node = nodes.Head(); node;) {
        FrameTimerNode* next = nodes.Next(node);
        if (!IsMarker(node) && node->code == code)
            FreeNode(node);
        node = next;
    }
    LeaveIfEmpty(timer);
}

void IFrameTimerInit(Frame* frame) {
    FrameTimer* timer = &frame->timer;
    timer->m_frame = frame;
    timer->m_nodes.SetLinkOffset(ListMemberOffset<FrameTimerNode, TLink>(&FrameTimerNode::m_link));
}

void IFrameTimerRelease(Frame* frame) {
    FrameTimer* timer = &frame->timer;
    while (FrameTimerNode* node = timer->m_nodes.Head()) {
        // A walk's marker lives on the walker's stack.
        if (IsMarker(node))
            node->m_link.Unlink();
        else
            FreeNode(node);
    }
    timer->m_frameLink.Unlink();
}

void IFrameTimerRun(float elapsed) {
    // A handler that ran the timers again would walk nodes its own walk holds.
    ASSERT(!s_running);
    s_running = true;
    ++s_runSerial;
    s_runFrames.Trim(0);
    for (FrameTimer* timer = s_frames.Head(); timer; timer = s_frames.Next(timer))
        s_runFrames.Add(IFrameGetId(timer->m_frame));
    // Ids of frames destroyed meanwhile stay unusable until the next time step, so a frame
    // found by its id is the one listed.
    for (unsigned i = 0; i < s_runFrames.Count(); ++i) {
        if (Frame* frame = IFrameFind(s_runFrames[i]))
            RunFrame(&frame->timer, elapsed);
    }
    s_running = false;
}

unsigned IFrameTimerCount(uint32_t frameId) {
    const TList<FrameTimerNode>& nodes = IFrameGet(frameId)->timer.m_nodes;
    unsigned count = 0;
    for (const FrameTimerNode* node = nodes.Head(); node; node = nodes.Next(node))
        count += !IsMarker(node);
    return count;
}
