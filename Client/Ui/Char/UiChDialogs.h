#pragma once
// The dialogs the selection screen opens over itself. The delete confirmation asks the player
// to type the character's name before Delete is enabled; it notifies 7 with the name on Delete
// and 8 on Cancel, then goes. The rename dialog, opened when the server wants a character
// renamed before it is played, runs the rename and notifies 7 with UiChSelectRename once the
// server took the new name, 8 on Cancel. The create param of each is the character's name.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CH_DELETE_TEXT_PROMPT = 469,
    UI_CH_DELETE_TEXT_DELETE = 448,
    UI_CH_DELETE_TEXT_CANCEL = 24,
};

enum : uint32_t {
    UI_CH_RENAME_CHILD_CANCEL = 0,
    UI_CH_RENAME_CHILD_OK = 1,
    UI_CH_RENAME_CHILD_WAIT = 2,
    UI_CH_RENAME_CHILD_ERROR = 3,
    UI_CH_RENAME_CHILD_NAME = 4,
    UI_CH_RENAME_CHILD_TEXT = 5,
};
enum : uint32_t {
    UI_CH_RENAME_TEXT_CANCEL = 444,
    UI_CH_RENAME_TEXT_OK = 445,
    UI_CH_RENAME_TEXT_EXPLAIN = 446,
};
enum : uint32_t {
    UI_CH_DIALOG_NOTIFY_DONE = 7,
    UI_CH_DIALOG_NOTIFY_CANCEL = 8,
};

uint32_t UiChDeleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiChRenameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
