#pragma once
// The spinner: a pair of small arrow buttons, up over down, beside a number field. It keeps
// no number of its own: pressing an arrow tells the parent which way to step.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CTL_SPINNER_CHILD_DOWN = 0,
    UI_CTL_SPINNER_CHILD_UP = 1,
};
enum : uint32_t {
    UI_CTL_SPINNER_NOTIFY_DOWN = 7,
    UI_CTL_SPINNER_NOTIFY_UP = 8,
};
enum : uint32_t {
    // wp: the low, lp: the high end of the steps the arrows stand for (kept for the owner).
    UI_CTL_SPINNER_MSG_SET_RANGE = 94,
    // lp: out uintptr_t[2], the pair last set.
    UI_CTL_SPINNER_MSG_GET_RANGE = 95,
};

uint32_t UiCtlSpinnerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
