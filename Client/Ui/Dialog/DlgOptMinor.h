#pragma once
// The option pages that so far hold only their heading: key bindings and interface
// customisation. Each is a page object of its own so its controls can grow in place.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t DLG_OPT_MINOR_CHILD_HEADER = 0;

uint32_t DlgOptKeysProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t DlgOptCustomizeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
