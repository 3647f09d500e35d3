#pragma once
// The name entry of the name step: a label over the name creator, whose verdict becomes the
// context's name validity (and so the Create button's state). Create param: the CrContext.
// Message 85 copies the name (wparam char16_t*, lparam capacity in units with the 0); 86 ends
// the editing.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CR_NAME_CHILD_LABEL = 0,
    CR_NAME_CHILD_CONTROL = 1,
};

uint32_t CrNameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
