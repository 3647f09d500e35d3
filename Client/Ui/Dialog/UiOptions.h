#pragma once
// The "Options" window (root child 0), opened and closed by the options keys. Its pages
// (general, graphics, sound, key bindings, interface) come later; the window already has
// its chrome, title and form.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The chrome's flags: with the mobile HUD, and without.
constexpr uint32_t UI_OPTIONS_CHROME_MOBILE = 601;
constexpr uint32_t UI_OPTIONS_CHROME = 89;
constexpr uint32_t UI_OPTIONS_TEXT_TITLE = 1345;

uint32_t UiOptionsFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The window under parent as child code, with the chrome pushed and the form applied.
uint32_t UiOptionsCreate(uint32_t parentId, uint32_t style, uint32_t childCode);
