#pragma once
// The game menu (root child 1): a title and four buttons, resume, character selection (in
// the world only), log out and quit, which it reports to the root as notify 7 to 10.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t UI_GAME_MENU_STYLE = 48;
enum : uint32_t {
    UI_GAME_MENU_RESUME = 7,
    UI_GAME_MENU_CHAR_SELECT = 8,
    UI_GAME_MENU_LOG_OUT = 9,
    UI_GAME_MENU_QUIT = 10,
};

// The create param is the UI state it was opened in.
uint32_t UiGameMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The root's part of a notification of the menu; true when taken.
bool UiGameMenuOnNotify(uint32_t rootId, uint32_t code);
