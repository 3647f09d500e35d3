#pragma once
// The drop menu: a toggle button that opens a pop-up list of entries (an optional icon and a
// text each) and reports the entry the user picks. The list goes before the parent hears
// the pick; a click on the button while the list is open closes it without opening it again
// (the button keeps a one-tick mark from the list's destruction to the next update).

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CTL_DROP_MENU_CHILD_BUTTON = 0,
    UI_CTL_DROP_MENU_CHILD_LIST = 1,  // while open
};

// The menu's create param points to this (required).
struct UiCtlDropMenuCreate {
    FrameProc buttonProc;  // null: UiCtlDropMenuButtonProc
    uintptr_t buttonParam;
};

// wp of messages 85 and 86.
struct UiCtlDropMenuAdd {
    uintptr_t userValue;
    FrameProc entryProc;  // null: UiCtlDropMenuEntryProc
    uintptr_t entryParam;
};

// An entry's create param points to this.
struct UiCtlDropMenuEntry {
    uint32_t unused;
    FrameProc iconProc;  // null: no icon
    uintptr_t iconParam;
    const char16_t* codedText;  // null: no text
};

enum : uint32_t {
    UI_CTL_DROP_MENU_MSG_ADD = 85,           // wp: const UiCtlDropMenuAdd*; the list must be open
    UI_CTL_DROP_MENU_MSG_ADD_DISABLED = 86,  // likewise, the entry disabled
    UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR = 87, // lp: entry proc, null for the separator look
    UI_CTL_DROP_MENU_MSG_GET_BUTTON = 88,    // lp: out uint32_t
    UI_CTL_DROP_MENU_MSG_CLEAR = 89,         // empties the open list; notifies 7
    UI_CTL_DROP_MENU_MSG_SET_IMAGE = 90,     // wp: the button's image value
};

// To the parent.
enum : uint32_t {
    UI_CTL_DROP_MENU_NOTIFY_OPENED = 7,  // the list opened or was emptied: fill it now
    UI_CTL_DROP_MENU_NOTIFY_PICKED = 8,  // data: the entry's user value
};

// The button's messages and notifications.
enum : uint32_t {
    UI_CTL_DROP_BUTTON_MSG_HIGHLIGHT = 85,  // wp: 0 or 1
    UI_CTL_DROP_BUTTON_MSG_SET_IMAGE = 86,  // wp: image value
    UI_CTL_DROP_BUTTON_MSG_SET_OPEN = 87,   // wp: 0 or 1
    UI_CTL_DROP_BUTTON_NOTIFY_CLOSED = 7,
    UI_CTL_DROP_BUTTON_NOTIFY_OPENED = 8,   // data: the pressing mouse event's flags
};

// The content parts the button asks a look on its frame to draw.
enum : uint32_t {
    UI_CTL_DROP_BUTTON_PART_DOWN = 1,
    UI_CTL_DROP_BUTTON_PART_UP = 2,
    UI_CTL_DROP_BUTTON_PART_HOT = 3,
    UI_CTL_DROP_BUTTON_PART_IMAGE_DOWN = 4,
    UI_CTL_DROP_BUTTON_PART_IMAGE = 5,
};

uint32_t UiCtlDropMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// createParam: the image value (an integer).
uint32_t UiCtlDropMenuButtonProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlDropMenuEntryProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
