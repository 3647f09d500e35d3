#pragma once
// The slider: picks a whole value of a range by dragging a thumb along a track, by pressing
// the track (the thumb walks towards the pointer) or by the arrow keys. Its position is a
// fraction of 0 to 1; the value is that fraction scaled to the range and rounded, and the
// thumb is drawn at whole values only. Skins subclass it: they answer
// CTL_SLIDER_MSG_GET_METRICS and draw CTL_SLIDER_PART_TRACK and CTL_SLIDER_PART_THUMB.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CTL_SLIDER_STYLE_VERTICAL = 0x2000,  // along y, fraction 0 at the bottom; else along x from the left
};

// The create param points to one (null: {0, 0}).
struct CtlSliderRange {
    int32_t min;
    int32_t max;
};

struct CtlSliderMetrics {
    float thumbWidth;
    float thumbHeight;
    float trackThickness;
};

enum : uint32_t {
    CTL_SLIDER_MSG_SET_RANGE = 85,    // wp: const CtlSliderRange*; the fraction stays
    CTL_SLIDER_MSG_SET_VALUE = 86,    // wp: int32_t value inside the range; no notify
    CTL_SLIDER_MSG_GET_VALUE = 87,    // lp: out int32_t
    CTL_SLIDER_MSG_GET_METRICS = 88,  // wp: out CtlSliderMetrics*; the slider's own {4, 16, 8}
};

enum : uint32_t {
    CTL_SLIDER_NOTIFY_PRESSED = 7,   // the primary button went down on it
    CTL_SLIDER_NOTIFY_CHANGED = 8,   // data: the new value, only when the whole value changed
    CTL_SLIDER_NOTIFY_RELEASED = 9,  // data: the value at the release
};

// Content elements: the track in layer 4, the thumb in layer 5.
enum : uint32_t {
    CTL_SLIDER_PART_TRACK = 1,
    CTL_SLIDER_PART_THUMB = 2,
};

uint32_t CtlSliderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
