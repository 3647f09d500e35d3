#pragma once
// The option page that so far holds only its heading: interface customisation. Each is a page object of its own so its controls can grow in place.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t DLG_OPT_MINOR_CHILD_HEADER = 0;

uint32_t DlgOptCustomizeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
