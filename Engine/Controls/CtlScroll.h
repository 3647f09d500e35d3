#pragma once
// The scroll bar: a horizontal or vertical control showing a position in an integer range
// with two step buttons, a track and a thumb as long as the page is against the range. It
// never moves its position itself: buttons, track, thumb drags, keys and smooth scrolling
// are told to the parent as notify codes, and the parent sets the position. Skins answer
// CTL_SCROLL_MSG_GET_METRICS and draw the CTL_SCROLL_PART_* elements from a class above it.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CTL_SCROLL_STYLE_HORIZONTAL = 0x2000,  // along x; else vertical
    CTL_SCROLL_STYLE_REVERSED = 0x4000,    // positions run the other way
    CTL_SCROLL_STYLE_BUTTONS_ONLY = 0x8000,
};

enum : uint32_t {
    CTL_SCROLL_MSG_GET_METRICS = 85,      // lp: CtlScrollMetrics*, zeroed; sent to itself, answered by a skin
    CTL_SCROLL_MSG_GET_ELEMENT = 86,      // lp: out int32_t, CTL_SCROLL_ELEMENT_*
    CTL_SCROLL_MSG_GET_SIZE = 87,         // lp: out uint32_t
    CTL_SCROLL_MSG_GET_POS = 88,          // lp: out int32_t
    CTL_SCROLL_MSG_GET_RANGE = 89,        // lp: out CtlScrollRange
    CTL_SCROLL_MSG_SCROLL_BY = 90,        // wp: int32_t delta; smooth, through notify 11
    CTL_SCROLL_MSG_ENSURE_VISIBLE = 91,   // wp: const CtlScrollRange* {lo, hi}; answered by notify 11
    CTL_SCROLL_MSG_SET_SIZE = 92,         // wp: uint32_t page size; 0 counts as 1
    CTL_SCROLL_MSG_SET_POS = 93,          // wp: int32_t, clamped
    CTL_SCROLL_MSG_SET_RANGE = 94,        // wp: const CtlScrollRange*
};

enum : uint32_t {
    CTL_SCROLL_NOTIFY_LINE_NEXT = 7,
    CTL_SCROLL_NOTIFY_LINE_PREV = 8,
    CTL_SCROLL_NOTIFY_PAGE_NEXT = 9,
    CTL_SCROLL_NOTIFY_PAGE_PREV = 10,
    CTL_SCROLL_NOTIFY_POS = 11,  // data: the requested position
};

// The pressed element. Next is towards max: the right end, or the bottom of a vertical bar.
enum : int32_t {
    CTL_SCROLL_ELEMENT_NONE = 0,
    CTL_SCROLL_ELEMENT_NEXT_BUTTON = 1,
    CTL_SCROLL_ELEMENT_PREV_BUTTON = 2,
    CTL_SCROLL_ELEMENT_PAGE_NEXT = 3,
    CTL_SCROLL_ELEMENT_PAGE_PREV = 4,
    CTL_SCROLL_ELEMENT_THUMB = 5,
};

// Elements drawn through FRAME_MSG_RENDER_CONTENT: buttons and track in layer 4, the thumb in 5.
enum : uint32_t {
    CTL_SCROLL_PART_NEXT_BUTTON = 1,
    CTL_SCROLL_PART_PREV_BUTTON = 2,
    CTL_SCROLL_PART_TRACK = 3,
    CTL_SCROLL_PART_THUMB = 4,
};

struct CtlScrollRange {
    int32_t min, max;  // max >= min
};

// 0 leaves a value to the default: a thickness of 12, buttons as long as the bar is thick
// (24 in all when measured). A negative button length means no buttons.
struct CtlScrollMetrics {
    float thickness;
    float buttonLength;
};

uint32_t CtlScrollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

CtlScrollRange* CtlScrollGetRange(CtlScrollRange* out, uint32_t frameId);
// The page is smaller than the range: there is something to scroll.
bool CtlScrollIsScrollable(uint32_t frameId);
