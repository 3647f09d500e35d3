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
