#pragma once
// The creation modes of the name step: up to three toggles setting the context's mode flags,
// rebuilt when the chapter or the flags change. A toggle shows the flag the context holds, so
// what is shown is what the create request carries. Create param: the CrContext.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CR_MODES_CHILD_MODE_A = 0,
    CR_MODES_CHILD_SELF_FOUND = 1,
    CR_MODES_CHILD_CHAPTER1 = 2,
    CR_MODES_TOGGLES = 3,
};
// The client feature that offers the self-found mode.
constexpr unsigned CR_FEATURE_SELF_FOUND = 9;

uint32_t CrModesProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
