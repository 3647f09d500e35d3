#pragma once
// Gamepad navigation: whether the interface is in gamepad mode, and the gamepad part of
// every frame (its place in the dispatch order, its flags, overrides and bias).

#include "Base/Rtl/List.h"

#include <stdint.h>

bool FrameIsGamepadMode();
void FrameSetGamepadMode(bool on);

// The framework's own side.

struct Frame;

struct FrameGamepad {
    TLink m_dispatchLink;
    uint32_t m_flags = 0;
    bool m_pointerUser = false;
    uint32_t m_overrideCount = 0;
    uint32_t* m_overrides = nullptr;  // m_overrideCount pairs {button, key code}
    float m_bias = 0;
};

void IFrameGamepadInit(Frame* frame);
// A modal frame goes on the gamepad's modal stack.
void IFrameGamepadApplyStyle(Frame* frame);
// Reacts to changes of visibility and of FRAME_STATE_LAID_OUT.
void IFrameGamepadOnState(Frame* frame, uint32_t state, uint32_t changed);
// The navigation and modal lists let go of the frame.
void IFrameGamepadRelease(Frame* frame);
void IFrameGamepadDestroy(Frame* frame);
