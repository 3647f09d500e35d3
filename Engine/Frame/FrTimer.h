#pragma once
// Frame timers: one-shot calls back after some seconds of frame time. A due timer sends
// FRAME_MSG_TIMER to its frame and is gone; a handler that wants it again sets it again.
// Timers advance only in the render tick's timer run, so they stop while no ticks arrive.

#include "Base/Rtl/List.h"

#include <stdint.h>

// What FRAME_MSG_TIMER's wparam points to, valid during the message.
struct FrameMsgTimer {
    uint32_t code;
    float elapsed;  // seconds since the timer was set, as the ticks added them up
};

// seconds >= 0 and finite. A timer already running with the same code is kept: both fire.
void FrameSetTimer(uint32_t frameId, uint32_t code, float seconds);
// Stops every timer of the frame with that code.
void FrameStopTimer(uint32_t frameId, uint32_t code);

// The framework's own side.

struct Frame;
struct FrameTimerNode;

// The timer part of every frame: its place in the list of frames with timers and its timer
// nodes in the order they were set.
struct FrameTimer {
    Frame* m_frame = nullptr;
    TLink m_frameLink;
    TList<FrameTimerNode> m_nodes;
};

void IFrameTimerInit(Frame* frame);
// Every timer of the frame stops.
void IFrameTimerRelease(Frame* frame);
// The render tick's timer run: every timer advances by elapsed seconds, and the due ones
// fire. Timers set and frames gaining timers during the run first count in the next run,
// so a 0-second timer set again from its own message fires once per run, and no frame's
// timers advance twice.
void IFrameTimerRun(float elapsed);
// Nodes of the frame, for tests.
unsigned IFrameTimerCount(uint32_t frameId);
