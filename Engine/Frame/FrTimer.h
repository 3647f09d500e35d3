#pragma once
// The timer part of every frame: its place in the list of frames with timers and its
// timer nodes in the order they were set.

#include "Base/Rtl/List.h"

struct Frame;
struct FrameTimerNode;

struct FrameTimer {
    TLink m_frameLink;
    TList<FrameTimerNode> m_nodes;
};

void IFrameTimerInit(Frame* frame);
// Every timer of the frame stops.
void IFrameTimerRelease(Frame* frame);
