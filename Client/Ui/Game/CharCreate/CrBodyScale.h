#pragma once
// The body-scale step: a label and a vertical slider from -8 to 7 that sets the context's
// body scale; it follows the appearance when another frame changes it. Create param: the
// CrContext.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CR_BODY_SCALE_CHILD_LABEL = 0,
    CR_BODY_SCALE_CHILD_SLIDER = 1,
};
constexpr int32_t CR_BODY_SCALE_MIN = -8;
constexpr int32_t CR_BODY_SCALE_MAX = 7;

uint32_t CrBodyScaleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
