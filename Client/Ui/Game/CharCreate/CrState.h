#pragma once
// The step indicator: six step frames side by side, one per creation step, the current one
// with a bar behind its label, a completed one marked; a click on any step, also a later
// one, goes there. Create param: the CrContext. Also how the pre-game frame frames the
// creation model for a step: the appearance steps closer; once reached, the first steps keep
// the full framing.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The framing sent to the pre-game frame (its camera-mode message) for a step; *reached
// remembers that an appearance step was shown.
uint32_t CrStateFraming(uint32_t state, bool* reached);

// The indicator label text of a step.
uint32_t CrStateLabelText(uint32_t state);

enum : uint32_t {
    CR_STATE_STEP_CHILD_LABEL = 1,
};
enum : uint32_t {
    CR_STATE_STEP_MSG_SET_CURRENT = 85,  // wp: the current step
    // Tests: 0 a later step, 1 the current one, 2 a completed one.
    CR_STATE_STEP_MSG_GET_LOOK = 86,
};
constexpr uint32_t CR_STATE_LAYOUT_TYPES = 2;
constexpr float CR_STATE_MARKER = 32;

// The step frame's create record.
struct CrStateStepParam {
    uint32_t index, step, layoutType;
};

uint32_t CrStateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CrStateStepProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
