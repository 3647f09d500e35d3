#pragma once
// The gamepad page of the options window: gamepad input on or off, the cursor speed (three
// presets or a custom value on a slider) and the dynamic mode of advanced targeting.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    DLG_OPT_GAMEPAD_CHILD_HEADER = 0,
    DLG_OPT_GAMEPAD_CHILD_SWITCH = 2,
    DLG_OPT_GAMEPAD_CHILD_PRESET = 4,
    DLG_OPT_GAMEPAD_CHILD_SLIDER = 5,
    DLG_OPT_GAMEPAD_CHILD_SPEED = 6,
    DLG_OPT_GAMEPAD_CHILD_DYNAMIC = 7,
};
constexpr int32_t DLG_OPT_GAMEPAD_PRESET_CUSTOM = 3;
constexpr unsigned DLG_OPT_PREF_CURSOR_SPEED = 41;

uint32_t DlgOptGamepadProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The preset (0-2) whose slider value is value, else the custom item.
int32_t DlgOptGamepadPresetFor(int32_t value);
