#pragma once
// The reconnect dialog: a question with Yes and No and, when asked for, a countdown that
// holds Yes for the first three seconds, so a player coming back is not rushed into the
// old game. Also the countdown clock other dialogs with a count-down use.

#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Seconds; counts up towards zero when set negative.
struct UiClock {
    float value = 0;
};

void ClockSet(UiClock* clock, int32_t seconds);
// True when the whole seconds moved.
bool ClockAdvance(UiClock* clock, float elapsed);
int32_t ClockSeconds(const UiClock* clock);
// Minutes and seconds of |ClockSeconds| as "%02i" each, in text 1130.
const char16_t* ClockText(const UiClock* clock, TArray<char16_t>* text);

struct UiReconnectParam {
    uint32_t countdown;       // non-zero: Yes is held for three seconds
    const char16_t* message;  // coded text
};

enum : uint32_t {
    UI_RECONNECT_CHILD_ICON = 0,
    UI_RECONNECT_CHILD_MESSAGE = 1,
    UI_RECONNECT_CHILD_TIMER = 2,
    UI_RECONNECT_CHILD_YES = 3,
    UI_RECONNECT_CHILD_NO = 4,
};

constexpr int32_t UI_RECONNECT_HOLD_SECONDS = 3;

// createParam: a UiReconnectParam. Notifies 7 for Yes and 8 for No.
uint32_t UiReconnectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The dialog with the game's dialog chrome pushed on it (the class stack cannot change while
// the frame is being made).
uint32_t UiReconnectCreate(uint32_t parentId, uint32_t style, uint32_t childCode, const UiReconnectParam& param);
