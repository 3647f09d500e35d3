#include "Engine/Frame/FrGamepad.h"

#include "Engine/Frame/FrFrame.h"

void IFrameGamepadInit(Frame*) {}

void IFrameGamepadApplyStyle(Frame*) {}

void IFrameGamepadOnState(Frame*, uint32_t, uint32_t) {}

void IFrameGamepadRelease(Frame*) {}

void IFrameGamepadDestroy(Frame*) {}

void IFrameGamepadOnAdded(const EventHeader*, const void*) {}

void IFrameGamepadOnRemoved(const EventHeader*, const void*) {}

void IFrameGamepadOnAxis(const EventHeader*, const void*) {}

void IFrameGamepadOnButtonDown(const EventHeader*, const void*) {}

void IFrameGamepadOnButtonUp(const EventHeader*, const void*) {}

bool IFrameGamepadIsEnabled() {
    return false;
}

void IFrameGamepadUpdate(uint32_t) {}

void IFrameGamepadOnModeSwitch(bool) {}

void IFrameGamepadShutdown() {}

// Entry points for the FrKey module.
bool IFrameGamepadOnModifierKey(uint32_t, bool) {
    return false;
}

void IFrameGamepadOnKeyActivity() {}

// Entry points for the FrCursor module.
void IFrameGamepadMirrorCursorArt(HandleRec*) {}

// Entry points for the FrMouse module.
bool IFrameGamepadUsedWithin(uint32_t) {
    return false;
}

void IFrameGamepadPointerOff() {}

float IFrameGamepadGetHitRadius() {
    return 1.0f;
}

// Entry points for the controls.
void FrameSetGamepadFlags(uint32_t frameId, uint32_t set, uint32_t clear) {
    FrameGamepad& gamepad = IFrameGet(frameId)->gamepad;
    gamepad.m_flags = (gamepad.m_flags | set) & ~clear;
}

uint32_t FrameGetGamepadFlags(uint32_t frameId) {
    return IFrameGet(frameId)->gamepad.m_flags;
}
