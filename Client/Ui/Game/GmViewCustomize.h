#pragma once
// The game view's side of interface customisation and of the developer keys: the elements of the in-game interface
// that the player may move or hide, each with its window preference, kept for the
// customisation page's query; and each element shown, hidden and placed from its preference
// whenever that changes. The HUD registers its elements as it builds them.

#include <stdint.h>

struct GmViewCustomizeElement {
    uint32_t code;   // child code in the host frame
    uint32_t flags;  // UI_CUSTOMIZE_NO_HIDE, UI_CUSTOMIZE_NO_MOVE
    uint32_t pref;   // window preference
};
constexpr unsigned GM_VIEW_CUSTOMIZE_MAX_ELEMENTS = 64;

// Replaces the elements (at most GM_VIEW_CUSTOMIZE_MAX_ELEMENTS; more are dropped with a
// logged error); the handles' codes start at firstFreeCode. Starts answering the query.
void GmViewCustomizeSetElements(uint32_t hostFrame, const GmViewCustomizeElement* elements, unsigned count,
                                uint32_t firstFreeCode);
// No elements: the query goes unanswered (the page then lists nothing).
void GmViewCustomizeClear();
// An element's frame from its preference: shown by bit 0, placed by the saved rectangle
// (left to its form while the record says the form places it).
void GmViewCustomizeApply(uint32_t pref);

// The developer dialogs, children of the game view.
enum : unsigned {
    GM_VIEW_DEV_DIALOG_SOUND = 0,  // toggled
    GM_VIEW_DEV_DIALOG_TEXT = 1,   // opened unless open
};
constexpr uint32_t GM_VIEW_CHILD_DEV_SOUND = 17;
constexpr uint32_t GM_VIEW_CHILD_DEV_TEXT = 18;
constexpr uint32_t GM_VIEW_DEV_SOUND_CHROME = 65;
// The developer key handler's call: nothing unless the player is a game master.
void GmViewDeveloperKey(uint32_t gameView, unsigned dialog);
// The dialog's frame after the call, 0 when it is closed.
uint32_t GmViewOpenDeveloperDialog(uint32_t gameView, unsigned dialog);
