#pragma once
// The render cache's part of every frame: its place in the draw order.

#include <stdint.h>

struct Frame;

struct FrameCache {
    uint32_t m_drawOrder = 0;  // assigned when the draw list is built
};

void IFrameCacheInit(Frame* frame);
// Reacts to a change of the frame's visibility.
void IFrameCacheOnState(Frame* frame, uint32_t state, uint32_t changed);
void IFrameCacheDestroy(Frame* frame);
// The draw order is rebuilt before the next drawing.
void IFrameCacheInvalidateOrder();
