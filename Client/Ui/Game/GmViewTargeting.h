#pragma once
// The agent views' picking and keyboard targeting as the game view uses them: the agent under
// the pointer and the five target searches. Every call the view makes into the agent views'
// selection goes through here.

#include <stdint.h>

// The five searches: the nearest, the next and previous of the cycle, the nearest on screen to
// the right and to the left.
enum : unsigned {
    GM_VIEW_SEARCH_NONE = 0,
    GM_VIEW_SEARCH_NEAREST = 1,
    GM_VIEW_SEARCH_NEXT = 2,
    GM_VIEW_SEARCH_RIGHT = 3,
    GM_VIEW_SEARCH_PREVIOUS = 4,
    GM_VIEW_SEARCH_LEFT = 5,
};

// Filters of the pick under the pointer.
constexpr uint32_t GM_VIEW_PICK_FILTER = 0x060026DB;
constexpr uint32_t GM_VIEW_PICK_FILTER_OBSERVER = 0x040026DB;

// The agent under a point in view coordinates (-1..1), 0 for none.
uint32_t GmViewPickAgent(uint32_t filter, float x, float y);
// Runs a search; the agent it selected, 0 for none.
uint32_t GmViewTargetSearch(unsigned search, uint32_t filter);
// The automatic target while auto-targeting is active, else 0.
uint32_t GmViewAutoTarget();
// The automatic target whether or not auto-targeting is active.
uint32_t GmViewAutomaticTarget();
// Whether the agent is a gadget whose flags hold the flag.
bool GmViewGadgetHasFlag(uint32_t agent, uint32_t flag);
// Whether the agent passes the agent views' filter.
bool GmViewAgentMatches(uint32_t agent, uint32_t filter);
// The targeting keys' filter: foes on a game map, everyone of interest elsewhere.
uint32_t GmViewTargetFilter(bool gameMap);

// Which search a key action runs with which filter (key flag bit 2 turns the direction round on
// the cycling keys); GM_VIEW_SEARCH_NONE for a key that runs none.
struct GmViewSearchKey {
    unsigned search;
    uint32_t filter;
};
GmViewSearchKey GmViewSearchForKey(uint32_t action, uint32_t keyFlags, bool gameMap, bool observer);
