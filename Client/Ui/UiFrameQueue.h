#pragma once
// Queued pop-up frames shown one at a time. A queue frame is a placement container that
// windows enqueue pop-ups into; of all pop-ups waiting in the queue frames sharing one queue,
// only the oldest of the highest-priority queue frame is shown. Closing, releasing or
// destroying it shows the next. Every change of whether a pop-up is shown is broadcast as
// UI_MSG_FRAME_QUEUE_ACTIVE (wparam 1 shown, 0 hidden).
//
// A pop-up's frame user value is its sequence number while it is queued, -1 otherwise.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Create param of a queue frame (required).
struct UiFrameQueueCreate {
    uint32_t priority;   // higher first
    uint32_t isPrivate;  // non-zero: a queue of its own instead of the program's shared one
};

// Style bit: the queue frame goes with its last pop-up.
constexpr uint32_t UI_FRAME_QUEUE_STYLE_AUTO_DESTROY = 0x1000;

enum : uint32_t {
    UI_FRAME_QUEUE_MSG_DESTROY_ALL = 88,
    UI_FRAME_QUEUE_MSG_DISMISS = 89,  // wp: child code
    UI_FRAME_QUEUE_MSG_ENQUEUE = 90,  // wp: const UiFrameQueueItem*; lp: out uint32_t frame id (optional)
    UI_FRAME_QUEUE_MSG_GET = 92,      // wp: child code; lp: out uint32_t frame id (required)
    UI_FRAME_QUEUE_MSG_SET_COUNTER = 99,  // wp: the last sequence number given (tests and tools)
};

struct UiFrameQueueItem {
    FrameProc proc;
    uintptr_t createParam;
    uint32_t style;
    uint32_t childCode;
};

// Notify codes a pop-up raises to its queue frame; data: the pop-up's frame id.
enum : uint32_t {
    UI_FRAME_QUEUE_NOTIFY_DONE = 7,           // dequeue and hide
    UI_FRAME_QUEUE_NOTIFY_RELEASE = 8,        // dequeue, stay visible
    UI_FRAME_QUEUE_NOTIFY_HIDE = 9,           // hide, the queue unchanged
    UI_FRAME_QUEUE_NOTIFY_REQUEUE = 10,       // queue again at the end
    UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE = 11,     // param: out uint32_t
    UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED = 12,  // param: out uint32_t
};

// Messages the queue sends its pop-ups.
enum : uint32_t {
    UI_FRAME_QUEUE_POPUP_SHOWN = 85,
    UI_FRAME_QUEUE_POPUP_DISMISS = 86,  // lp: uint32_t preset to 1; 0 keeps the pop-up visible
    UI_FRAME_QUEUE_POPUP_ANOTHER = 87,  // another pop-up of the same queue frame arrived
};

uint32_t UiFrameQueueProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiFrameQueueEnqueue(uint32_t queueFrame, FrameProc proc, uintptr_t createParam, uint32_t style,
                             uint32_t childCode);
// The shown pop-up of the shared queue, 0 when none.
uint32_t UiFrameQueueGetActive();
// Frees the shared queue's array at program exit.
void UiFrameQueueShutdown();
