#pragma once
// The stat label: a name and a value side by side (the name on the left, the value on the
// right, at least 23 wide), with its two companions: the titled group frame (a band of the
// group art with the frame's title across its top) and the small "+" button.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CTL_STAT_CHILD_NAME = 0,
    UI_CTL_STAT_CHILD_VALUE = 1,
};

enum : uint32_t {
    UI_CTL_STAT_MSG_SET_NAME = 85,    // wp: coded text, not null
    UI_CTL_STAT_MSG_SET_VALUE = 86,   // wp: coded text, not null
    UI_CTL_STAT_MSG_SET_NUMBER = 87,  // wp: int32_t; text 4 with n, or text 5 with -n below 0
};

enum : uint32_t {
    UI_CTL_STAT_TEXT_NUMBER = 4,
    UI_CTL_STAT_TEXT_NEGATIVE = 5,
};

constexpr float UI_CTL_STAT_VALUE_MIN_WIDTH = 23;
// The group frame's band art (its grid cut into thirds).
constexpr uint32_t UI_CTL_STAT_GROUP_ART = 0x1F4D0;
constexpr float UI_CTL_STAT_PLUS_EXTRA_WIDTH = 16;

uint32_t UiCtlStatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The value child's class: a text label with the value's styles, at least 23 wide.
uint32_t UiCtlStatValueProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The titled group frame: a look pushed on a frame that has a title (FrameSetTitle).
uint32_t UiCtlStatGroupProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The "+" button: a push-like check button labelled "+", 16 wider than its label needs.
uint32_t UiCtlStatPlusProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The number's coded text, as message 87 sets it.
void UiCtlStatNumberText(int32_t n, uint32_t* textId, uint32_t* magnitude);
