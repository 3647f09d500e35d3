#pragma once
// The character selection frame hosted by the pre-game frame (its child 1), at its least:
// it answers the selected slot (none) and takes the focused slot's name. The slot list and
// its notifications to the pre-game frame come with the character screens.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CH_SELECT_MSG_GET_SELECTED = 85,  // lparam: out slot index, -1 none
    UI_CH_SELECT_MSG_SET_FOCUS = 87,     // wparam: the slot's name
    UI_CH_SELECT_MSG_STORE_CLOSED = 88,
};
enum : uint32_t {
    UI_CH_SELECT_NOTIFY_PLAY = 7,
    UI_CH_SELECT_NOTIFY_ADD_SLOT = 8,      // data: UiChSelectAddSlot
    UI_CH_SELECT_NOTIFY_CREATE = 9,        // data: slot index
    UI_CH_SELECT_NOTIFY_CLEAR = 10,
    UI_CH_SELECT_NOTIFY_REMOVE = 11,       // data: the name
    UI_CH_SELECT_NOTIFY_LOG_OUT = 12,
    UI_CH_SELECT_NOTIFY_DELETE = 13,
    UI_CH_SELECT_NOTIFY_RENAME = 14,       // data: UiChSelectRename
    UI_CH_SELECT_NOTIFY_STORE = 15,
    UI_CH_SELECT_NOTIFY_SELECT = 16,       // data: the name
    UI_CH_SELECT_NOTIFY_OPTIONS = 17,
};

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
