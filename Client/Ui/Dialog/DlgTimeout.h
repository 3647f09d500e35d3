#pragma once
// The count-down dialog: a message box whose text shows the seconds left and which, at zero,
// tells its creator as its first button does (notify 10) and goes. The creator pushes the
// chrome, labels the buttons and starts a frame timer whose code is the seconds to count.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t DLG_TIMEOUT_NOTIFY_EXPIRED = 10;

// createParam: the body's coded text, copied.
uint32_t DlgTimeoutProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
