#pragma once
// The group header: a row with an expand button ("CheckOpen") and a name ("TxtName") that
// reports the opening and closing of its group: notify 7 to the parent with 1 when the
// button is checked, 0 when unchecked; notify 8 with the name's data when its text is
// decoded. A press on the name toggles the button. With style 0x1000 the user cannot open
// it (the button is hidden, the name disabled); message 87 still sets its state.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CTL_GROUP_HEADER_CHILD_CHECK = 0,
    UI_CTL_GROUP_HEADER_CHILD_NAME = 1,
};

enum : uint32_t {
    UI_CTL_GROUP_HEADER_STYLE_NAME_NO_MOUSE = 0x2000,
    UI_CTL_GROUP_HEADER_STYLE_LOCKED = 0x1000,
};

enum : uint32_t {
    UI_CTL_GROUP_HEADER_MSG_IS_OPEN = 85,   // lp: out uint32_t
    UI_CTL_GROUP_HEADER_MSG_GET_NAME = 86,  // lp: TArray<char16_t>*, the decoded name
    UI_CTL_GROUP_HEADER_MSG_SET_OPEN = 87,  // wp: 0 or 1; no notify
    UI_CTL_GROUP_HEADER_MSG_SET_NAME = 88,  // wp: coded text
};

enum : uint32_t {
    UI_CTL_GROUP_HEADER_NOTIFY_OPEN = 7,  // data: 1 open, 0 closed
    UI_CTL_GROUP_HEADER_NOTIFY_NAME = 8,
};

// createParam: the coded name (may be null).
uint32_t UiCtlGroupHeaderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The expand button's frame id.
uint32_t UiCtlGroupHeaderGetCheck(uint32_t header);
