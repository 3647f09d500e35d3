#pragma once
// The hide-interface button: a check button in the game's button look that, while checked,
// hides the interface and the cursor after ten seconds without input, counting the seconds
// down on its own label, and brings both back at the first mouse, key or gamepad event. At
// most one exists: a new one destroys the old. The interface is never left hidden when the
// button goes away.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    // The button's check message (CtlBtnSetChecked): non-zero also watches input, 0 stops.
    UI_CTL_HIDE_UI_MSG_WATCH = 86,
};
constexpr uint32_t UI_CTL_HIDE_UI_TIMER_DELAY = 1;
constexpr uint32_t UI_CTL_HIDE_UI_TEXT = 50513;
// Seconds without input before the interface goes, after the one-second delay.
constexpr int32_t UI_CTL_HIDE_UI_COUNTDOWN = 10;

uint32_t UiCtlHideUiProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The live button's frame, 0 when none.
uint32_t UiCtlHideUiGetFrame();
// The label's coded text: plain, or with the seconds still to go.
const char16_t* UiCtlHideUiLabel(bool counting, int32_t seconds);
// Tests: the live button is counting down.
bool IUiCtlHideUiIsCounting();
