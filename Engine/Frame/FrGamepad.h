#pragma once
// Gamepad navigation: whether the interface is in gamepad mode, and the gamepad part of
// every frame (its place in the dispatch order, its flags, overrides and bias).

#include "Engine/Event/EvtTypes.h"
#include "Base/Rtl/List.h"

#include <stdint.h>

// Both belong to the frame system (FrApi.cpp). The mode may be read from any thread.
bool FrameIsGamepadMode();
// Only while gamepad input is enabled; off makes the index -1.
void FrameSetGamepadMode(bool on, int32_t gamepadIndex);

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

// Entry points for the FrKey module.
// A key press or release of one of the two gamepad modifier keys: true when it was one
// (the gamepad consumes it).
bool IFrameGamepadOnModifierKey(uint32_t key, bool down);
// Every key press or release: gamepad mode ends once the gamepad has been idle for 2,000 ms.
void IFrameGamepadOnKeyActivity();

// Entry points for the FrCursor module.
// The cursor art in force changed: the pointer's overlay shows this texture (a copy of it),
// or nothing when null.
struct HandleRec;
void IFrameGamepadMirrorCursorArt(HandleRec* texture);

// Entry points for the FrMouse module.
// Whether the gamepad had input less than ms milliseconds ago (it keeps the pointer).
bool IFrameGamepadUsedWithin(uint32_t ms);
// The mouse takes the pointer back: the gamepad pointer goes out of force.
void IFrameGamepadPointerOff();
// The gamepad pointer's hit radius, in frame units.
float IFrameGamepadGetHitRadius();

// Entry points for the controls.
// lparam of FRAME_MSG_GAMEPAD_QUERY (wparam: the pointer's hot point in the frame's client
// coordinates): where the pointer should land on the frame.
struct FrameGamepadQuery {
    uint32_t targetFrameId;  // answer: a descendant to ask instead, 0 none
    float x, y;              // answer, client coordinates; FRAME_GAMEPAD_NO_POINT: none
    uint32_t handled;        // answer: the frame placed the pointer itself
    uint32_t fromDescendant; // question: asked on behalf of a frame below
    uint32_t takeOver;       // answer bit 1: this frame decides
};
constexpr float FRAME_GAMEPAD_NO_POINT = 100000.0f;
// flags = (flags | set) & ~clear.
void FrameSetGamepadFlags(uint32_t frameId, uint32_t set, uint32_t clear);
uint32_t FrameGetGamepadFlags(uint32_t frameId);
