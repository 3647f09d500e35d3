#include "Engine/Frame/FrGamepad.h"

#include <atomic>

static std::atomic<bool> s_gamepadMode;

bool FrameIsGamepadMode() {
    return s_gamepadMode.load();
}

void FrameSetGamepadMode(bool on) {
    s_gamepadMode = on;
}
