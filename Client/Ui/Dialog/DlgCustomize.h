#pragma once
// The customisation page of the options window: while it exists every movable element of
// the in-game interface carries a placement handle, and its list of check boxes shows and
// hides the elements that may be hidden. Defaults and revert act on every listed element's
// window preference and are offered only while they would change something.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// What the game view fills in answer to UI_MSG_CUSTOMIZE_QUERY (the record is the message's
// first argument; the page sends it zeroed).
struct UiCustomizeQuery {
    uint32_t frameId;  // the frame whose children are the elements; the handles go there too
    uint32_t count;
    const uint32_t* codes;  // the elements' child codes
    const uint32_t* flags;  // UI_CUSTOMIZE_*
    const uint32_t* prefs;  // their window preferences
    uint32_t firstFreeCode; // the handles' child codes start here
};

enum : uint32_t {
    UI_CUSTOMIZE_NO_HIDE = 0x1,  // no check box
    UI_CUSTOMIZE_NO_MOVE = 0x2,  // no handle
};

enum : uint32_t {
    DLG_CUSTOMIZE_CHILD_DEFAULTS = 0,
    DLG_CUSTOMIZE_CHILD_REVERT = 1,
    DLG_CUSTOMIZE_CHILD_TEXT1 = 2,
    DLG_CUSTOMIZE_CHILD_TEXT2 = 3,
    DLG_CUSTOMIZE_CHILD_HEADER = 4,
    DLG_CUSTOMIZE_CHILD_LIST = 5,  // a scroll view whose page holds a check box per preference id
};

uint32_t DlgCustomizeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The element list on its own; its creation argument is the query record.
uint32_t DlgCustomizeListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
