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
// The paid rename dialog's own children (0 to 3 as the rename dialog's).
enum : uint32_t {
    UI_CH_PAID_CHILD_CONFIRM = 4,  // the old name typed again
    UI_CH_PAID_CHILD_NAME = 5,
    UI_CH_PAID_CHILD_CREDITS = 6,
    UI_CH_PAID_CHILD_CONFIRM_LABEL = 7,
    UI_CH_PAID_CHILD_NAME_LABEL = 8,
    UI_CH_PAID_CHILD_CREDIT_LINE = 10,
    UI_CH_PAID_CHILD_MATCH_LINE = 12,
    UI_CH_PAID_CHILD_QUESTION = 13,
};
enum : uint32_t {
    UI_CH_PAID_TEXT_CREDITS = 87530,
    UI_CH_PAID_TEXT_CONFIRM_LABEL = 87531,
    UI_CH_PAID_TEXT_NAME_LABEL = 87532,
    UI_CH_PAID_TEXT_NO_CREDITS = 87733,
    UI_CH_PAID_TEXT_HAS_CREDITS = 87734,
    UI_CH_PAID_TEXT_NO_MATCH = 87735,
    UI_CH_PAID_TEXT_MATCH = 87736,
    UI_CH_PAID_TEXT_QUESTION = 87755,
    UI_CH_PAID_TEXT_YES = 25,
    UI_CH_PAID_TEXT_NO = 26,
};
enum : uint32_t {
    UI_CH_DIALOG_NOTIFY_DONE = 7,
    UI_CH_DIALOG_NOTIFY_CANCEL = 8,
};

uint32_t UiChDeleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiChRenameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Spends one of the account's bought renames: OK needs the old name typed again, a new valid
// name and a credit left, and asks once more before the rename starts.
uint32_t UiChPaidRenameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
