#include "Engine/Frame/FrGamepad.h"

#include "Engine/Frame/FrFrame.h"

#include <atomic>

static std::atomic<bool> s_gamepadMode;

bool FrameIsGamepadMode() {
    return s_gamepadMode.load();
}

void FrameSetGamepadMode(bool on) {
    s_gamepadMode = on;
}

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
