#pragma once
// The game view's customisable HUD children: which child each is, whether the player may hide
// it, and the window preference that keeps where it sits and whether it shows. A player's view
// and an observer's have their own lists; both go to the customisation side at every build.

#include "Client/Ui/Game/GmViewCustomize.h"

#include <stdint.h>

constexpr unsigned GM_VIEW_PLACEMENTS_PLAYER = 29;
constexpr unsigned GM_VIEW_PLACEMENTS_OBSERVER = 9;
// The first child code past the fixed ones: the customisation page places its handles from here.
constexpr uint32_t GM_VIEW_PLACEMENT_FIRST_FREE_CODE = 147;
// Element flags: bit 0 or bit 2 keeps the element shown whatever its preference says.
constexpr uint32_t GM_VIEW_PLACEMENT_ALWAYS_SHOWN = 0x5;

// The entries of a player's or an observer's view; *count gets their number.
const GmViewCustomizeElement* GmViewPlacementTable(bool observer, unsigned* count);
// Shows or hides a fixed child for one show type: the child shows only while no type hides it.
// A code past the fixed children or a show type past the last is the program's own mistake.
void GmViewShowControl(uint32_t view, uint32_t code, bool shown, unsigned showType);
// Hands the view's entries to the customisation side and applies each one's placement.
void GmViewApplyPlacements(uint32_t view, bool observer);
