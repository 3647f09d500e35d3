#pragma once
// The touch part of every frame: the touches delivered to it, its touch flags and its
// touch nodes.

#include "Engine/Event/EvtTypes.h"
#include "Base/Rtl/List.h"

#include <stdint.h>

struct Frame;
struct FrameTouchNode;

struct FrameTouch {
    uint32_t m_touchState = 0;  // bit i: touch i delivered here has not ended
    uint32_t m_flags = 0;
    TList<FrameTouchNode> m_dispatchList;
};

void IFrameTouchInit(Frame* frame);
// The frame's touches are withdrawn; the second step runs after its texts are released.
void IFrameTouchRelease(Frame* frame);
void IFrameTouchReleaseFinal(Frame* frame);

// Called by the frame system (FrApi).
// Engine event handlers: 42 cancel, 43 down, 44 move, 45 up.
void IFrameTouchOnCancel(const EventHeader* header, const void* data);
void IFrameTouchOnDown(const EventHeader* header, const void* data);
void IFrameTouchOnMove(const EventHeader* header, const void* data);
void IFrameTouchOnUp(const EventHeader* header, const void* data);
