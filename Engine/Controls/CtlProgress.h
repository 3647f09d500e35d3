#pragma once
// The progress bar: an unsigned current value against a maximum as a filled bar, horizontal,
// or vertical when its rect is taller than wide (drawn as the horizontal bar of the turned
// rect, then turned back), with an optional text: an automatic percentage or "current /
// maximum", or a coded text of the caller's. It can run the value towards either end at a
// number of increments per second. Skins answer CTL_PROGRESS_MSG_DRAW and draw with the
// functions at the end.

#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

enum : uint32_t {
    CTL_PROGRESS_STYLE_PERCENT_TEXT = 0x2000,  // "33%"
    CTL_PROGRESS_STYLE_VALUE_TEXT = 0x4000,    // "1 / 3", only without the percent style
    CTL_PROGRESS_AUTO_TEXT_STYLE_MASK = 0x6000,
};

// Parts: values of CTL_PROGRESS_MSG_INVALIDATE; the bar is content element 1 in layer 4.
enum : uint32_t {
    CTL_PROGRESS_PART_BAR = 0x1,
    CTL_PROGRESS_PART_BAR_BACK = 0x2,
    CTL_PROGRESS_PART_TEXT = 0x4,
};

// wp of CTL_PROGRESS_MSG_DRAW, sent by the control to itself at each content rebuild.
struct CtlProgressDrawMsg {
    uint32_t layers;      // the content rebuild's mask
    float rect[4];        // the client rect
    float frameRect[4];   // the frame rect in client coordinates
    uint32_t curr;
    uint32_t max;
    const char16_t* text; // the shown text; null when shorter than 2 characters
};

enum : uint32_t {
    CTL_PROGRESS_MSG_GET_VALUE = 85,   // lp: out uint32_t
    CTL_PROGRESS_MSG_GET_MAX = 86,     // lp: out uint32_t
    CTL_PROGRESS_MSG_SET_VALUE = 87,   // wp: value
    CTL_PROGRESS_MSG_SET_RATE = 88,    // wp: const float* increments per second; 0 stops
    CTL_PROGRESS_MSG_SET_MAX = 89,     // wp: value
    CTL_PROGRESS_MSG_SET_PERCENT = 90, // wp: percent of the maximum
    CTL_PROGRESS_MSG_SET_TEXT = 91,    // wp: coded text, null clears; not with an automatic text
    CTL_PROGRESS_MSG_TEXT = 92,        // wp: TextLayoutRequest*, sent to itself
    CTL_PROGRESS_MSG_DRAW = 93,        // wp: CtlProgressDrawMsg*, sent to itself
    CTL_PROGRESS_MSG_INVALIDATE = 94,  // wp: CTL_PROGRESS_PART_* bits
};

enum : uint32_t {
    CTL_PROGRESS_NOTIFY_DONE = 7,  // a running value reached its end
};

uint32_t CtlProgressProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CtlProgressGetMax(uint32_t frameId);
void CtlProgressSetRate(uint32_t frameId, float incrementsPerSecond);

// For skins. Taller than wide.
bool CtlProgressRectIsVertical(const float rect[4]);
// A vertical rect becomes the horizontal one it is drawn as: {y0, -x1, y1, -x0}.
void CtlProgressRectTranspose(float rect[4]);
// The quarter turn that brings models drawn in the transposed rect back into the vertical one.
void CtlProgressRotateModels(uint32_t count, const HGrModel* models);
