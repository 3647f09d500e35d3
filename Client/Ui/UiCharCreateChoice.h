#pragma once
// The first step of creating a character: what kind it will be, player versus monsters or
// player versus player, shown as two cards in a card selector with Back and Next. The panel
// tells its parent notify 7 for Back and notify 8 with the chosen card's index.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CHAR_CREATE_CHOICE_CHILD_TITLE = 1,
    UI_CHAR_CREATE_CHOICE_CHILD_CARDS = 2,
    UI_CHAR_CREATE_CHOICE_CHILD_BACK = 3,
    UI_CHAR_CREATE_CHOICE_CHILD_NEXT = 4,
};
enum : uint32_t {
    UI_CHAR_CREATE_CHOICE_PVM = 0,
    UI_CHAR_CREATE_CHOICE_PVP = 1,
};
enum : uint32_t {
    UI_CHAR_CREATE_CHOICE_NOTIFY_BACK = 7,
    UI_CHAR_CREATE_CHOICE_NOTIFY_CHOSEN = 8,  // data: the card's index
};

uint32_t UiCharCreateChoiceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
