#pragma once
// The character selection frame hosted by the pre-game frame (its child 1): the account's
// characters as cards, the information panel, Play, Create, Delete and Rename, the sort order,
// the friend status to enter with, and the account's slot count. It keeps no list of its own:
// every rebuild reads the network client's character entries again. What it asks of the
// pre-game frame goes by the notifications below.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CH_SELECT_MSG_GET_SELECTED = 85,  // lparam: out i32, the create slot
    UI_CH_SELECT_MSG_PLAY = 86,          // wparam: the name; selects it and presses Play
    UI_CH_SELECT_MSG_SET_FOCUS = 87,     // wparam: the name, or null for none
    UI_CH_SELECT_MSG_STORE_CLOSED = 88,
};
enum : uint32_t {
    UI_CH_SELECT_NOTIFY_EDIT_ACCOUNT = 7,
    UI_CH_SELECT_NOTIFY_ADD_SLOT = 8,      // data: UiChSelectAddSlot
    UI_CH_SELECT_NOTIFY_CREATE = 9,        // data: slot index
    UI_CH_SELECT_NOTIFY_CLEAR = 10,
    UI_CH_SELECT_NOTIFY_REMOVE = 11,       // data: the name
    UI_CH_SELECT_NOTIFY_LOG_OUT = 12,
    UI_CH_SELECT_NOTIFY_DELETE = 13,
    UI_CH_SELECT_NOTIFY_RENAME = 14,       // data: UiChSelectRename
    UI_CH_SELECT_NOTIFY_ENTER = 15,        // data: UiChPlayRecord, enter the world with it
    UI_CH_SELECT_NOTIFY_SELECT = 16,       // data: the name
    UI_CH_SELECT_NOTIFY_OPTIONS = 17,
};

// The selection frame's children by child code.
enum : uint32_t {
    UI_CH_SELECT_CHILD_FADE_A = 3,
    UI_CH_SELECT_CHILD_FADE_B = 4,
    UI_CH_SELECT_CHILD_LOGOUT = 6,
    UI_CH_SELECT_CHILD_PLAY = 7,
    UI_CH_SELECT_CHILD_PLAY_NO_CHAR = 8,
    UI_CH_SELECT_CHILD_URL = 9,
    UI_CH_SELECT_CHILD_CREATE = 10,
    UI_CH_SELECT_CHILD_CREATE_NO_CHAR = 11,
    UI_CH_SELECT_CHILD_DELETE = 12,
    UI_CH_SELECT_CHILD_EDIT_ACCOUNT = 13,
    UI_CH_SELECT_CHILD_INFO = 14,
    UI_CH_SELECT_CHILD_DELETE_DIALOG = 15,
    UI_CH_SELECT_CHILD_RENAME = 16,
    UI_CH_SELECT_CHILD_STATUS = 17,
    UI_CH_SELECT_CHILD_PAID_RENAME_DIALOG = 19,
    UI_CH_SELECT_CHILD_RENAME_DIALOG = 20,
    UI_CH_SELECT_CHILD_SELECTOR = 21,
    UI_CH_SELECT_CHILD_SLOT_COUNT = 22,
    UI_CH_SELECT_CHILD_SORT = 23,
    UI_CH_SELECT_CHILD_DELETE_WAIT = 24,
    UI_CH_SELECT_CHILD_PLAY_WAIT = 25,
    UI_CH_SELECT_ERROR = 26,
};
// The network transactions a wait dialog cancels.
constexpr uint32_t UI_CH_SELECT_CANCEL_DELETE = 12, UI_CH_SELECT_CANCEL_PLAY = 17;
// The sort frame's children.
constexpr uint32_t UI_CH_SORT_CHILD_LIST = 0, UI_CH_SORT_CHILD_LABEL = 1;

struct UiChSummary;
class UiChModel;
struct UiChSelectAddSlot {
    const UiChSummary* summary;
    UiChModel* model;
    const char16_t* name;
    bool allowArmour;  // armour parts of composite types 17 and 19 show
};
struct UiChSelectRename {
    char16_t oldName[20];
    char16_t newName[20];
};

uint32_t UiChSelectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The sort frame (child 23): a drop list of the three orders and its label; it raises the
// drop list's notifications as its own.
uint32_t UiChSortProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
