#pragma once
// The start menu: its seventeen items (inventory, attributes, skills, game menu, friends,
// guild, help, map, observing, return, options, party, party search, quests, scores...), which
// of them are available now, which show an icon on the game view (child code 126 + item), the
// start-menu bar and the mobile menu.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr unsigned START_MENU_ITEMS = 17;
constexpr uint32_t GM_START_MENU_ICON_FIRST_CODE = 126;

// Whether the item may be performed now; an item past the last is the program's mistake.
bool GmStartMenuIsItemEnabled(unsigned item);
void GmStartMenuSetItemEnabled(unsigned item, bool enabled);
// Whether the item shows an icon on the view.
bool GmStartMenuIsIconShown(unsigned item);
void GmStartMenuSetIconShown(unsigned item, bool shown);
// Creates the item's icon on the view (replacing one there): a push button in the game's look
// that notifies 7 when pressed; data is kept as its user value.
uint32_t GmStartMenuCreateIcon(uint32_t view, unsigned item, uintptr_t data);
// Back to every item available and no icon.
void GmStartMenuReset();

uint32_t GmStartMenuBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The mobile menu (create argument: the page it opens at; kept as the frame's user value).
uint32_t GmMobileMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
