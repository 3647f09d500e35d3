#pragma once
// The key-binding page of the options window: a list of the key actions, the keys bound to
// the selected one, a field that captures a key press, and buttons to bind, unbind, restore
// the defaults and return to the table as it was when the page opened. The working table is
// stored in the preferences and installed in the frame system after every change, so a
// binding works while the page is still open. Only one page may exist.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    DLG_KEY_CHILD_HEADER = 0,
    DLG_KEY_CHILD_ACTIONS = 2,      // a scroll view whose page is the selectable list
    DLG_KEY_CHILD_DESCRIPTION = 3,
    DLG_KEY_CHILD_KEYS = 5,         // the keys bound to the selected action
    DLG_KEY_CHILD_KEY_TEXT = 7,     // what the captured key does now
    DLG_KEY_CHILD_CAPTURE = 8,
    DLG_KEY_CHILD_BIND = 9,
    DLG_KEY_CHILD_UNBIND = 10,
    DLG_KEY_CHILD_DEFAULTS = 11,
    DLG_KEY_CHILD_REVERT = 12,
};

// The capture field tells its parent the captured key code (data), -1 for none.
constexpr uint32_t DLG_KEY_NOTIFY_CAPTURED = 13;

uint32_t DlgKeyProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The capture field on its own: an edit whose key presses become key codes.
uint32_t DlgKeyCaptureProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// A stored table entry as the page uses it: a value that is neither a key code nor a key
// action (the table comes from the account's data) counts as unbound, the key itself.
uint32_t DlgKeyEntry(unsigned key, uint32_t value);

// Tests: the page's working table, the opening copy and the captured key (-1 none).
const uint32_t* IDlgKeyGetTable();
const uint32_t* IDlgKeyGetOpeningTable();
int32_t IDlgKeyGetCurrentKey();
