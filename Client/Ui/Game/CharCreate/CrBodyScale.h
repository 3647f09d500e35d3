#pragma once
// The body-scale step: a label and a vertical slider from -8 to 7 that sets the context's
// body scale; it follows the appearance when another frame changes it, and stands beside the
// creation model, spanning the heights of its smallest and largest builds, faded out while
// the pre-game frame reports no usable extent. Create param: the CrContext.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CR_BODY_SCALE_CHILD_LABEL = 0,
    CR_BODY_SCALE_CHILD_SLIDER = 1,
};
constexpr int32_t CR_BODY_SCALE_MIN = -8;
constexpr int32_t CR_BODY_SCALE_MAX = 7;

constexpr float CR_BODY_SCALE_SLIDER_X = 60, CR_BODY_SCALE_SLIDER_WIDTH = 24;

// Whether the pre-game frame's report of the creation model's extent (normalised screen
// heights of its smallest and largest builds, -1 to 1) can place the slider: not when both
// are 0 (no model yet) or either lies off the screen.
bool CrBodyScaleExtentValid(float low, float high);
// The slider's rect {x0, y0, x1, y1} in the frame: its travel spans the two heights on a
// screen screenHeight high.
void CrBodyScaleSliderRect(float low, float high, float screenHeight, float rect[4]);

uint32_t CrBodyScaleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
