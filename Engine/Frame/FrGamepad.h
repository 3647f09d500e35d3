#pragma once
// Gamepad navigation: whether the interface is in gamepad mode, and the gamepad part of
// every frame (its place in the dispatch order, its flags, overrides and bias).

#include "Engine/Event/EvtTypes.h"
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

// Called by the frame system (FrApi).
// Engine event handlers: 11 connected, 12 disconnected, 13 axis, 14 button down, 15 button up.
void IFrameGamepadOnAdded(const EventHeader* header, const void* data);
void IFrameGamepadOnRemoved(const EventHeader* header, const void* data);
void IFrameGamepadOnAxis(const EventHeader* header, const void* data);
void IFrameGamepadOnButtonDown(const EventHeader* header, const void* data);
void IFrameGamepadOnButtonUp(const EventHeader* header, const void* data);
// Nothing of the gamepad works before FrameEnableGamepad.
bool IFrameGamepadIsEnabled();
// Once per drawn tick, with the render event's first data word (elapsed milliseconds).
void IFrameGamepadUpdate(uint32_t elapsedMs);
// The frame system's mode switch changed the mode.
void IFrameGamepadOnModeSwitch(bool on);
// Frame system shutdown: the pointer's art goes, the held-button records are freed.
void IFrameGamepadShutdown();
