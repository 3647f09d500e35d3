#pragma once
// The log-in screen hosted by the pre-game frame (its child 0), at its least: it keeps its
// create word and holds the child 11 that takes the automatic log-in word. Its notifies 7,
// 8 and 9 come with the account screens.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    ACT_FR_LOGIN_CHILD_AUTO = 11,
    ACT_FR_LOGIN_MSG_AUTO = 85,  // to child 11: wparam one word
};

uint32_t ActFrLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
