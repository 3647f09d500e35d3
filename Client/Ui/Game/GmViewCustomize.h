#pragma once
// The game view's side of interface customisation: the elements of the in-game interface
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
