#pragma once
// The placement handle of interface customisation: a frame laid over one interface element
// (a sibling, found by its child code) that the player drags to move it, drags by a corner
// or an edge to push it, or nudges with the arrow keys. The element keeps its own size and
// follows the handle's unmoved edges; every finished change is stored in the element's
// window preference. A handle waits for an element that has no size yet and places itself
// on the first frame the element has one.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The creation argument.
struct UiCtlPlaceParam {
    uint32_t elementCode;
    uint32_t windowPref;
};

// Zones of the handle's rectangle: the frame system's drag modes (4 to 11 resize from a
// corner or an edge midpoint, 12 moves), 0 nothing.
constexpr float UI_CTL_PLACE_ZONE_SIZE = 8;
// The zone under point, both in the handle's own coordinates (y up) for a handle of size.
uint32_t UiCtlPlaceZone(const Vec2& point, const Vec2& size);
// Where the element goes when the handle is dragged to (position, size) through zone: it
// keeps elementSize and the edges the zone does not move.
Vec2 UiCtlPlaceElementPosition(uint32_t zone, const Vec2& position, const Vec2& size, const Vec2& elementSize);
// The placement flags of a rectangle in a parent of parentSize (the nearer edge per axis, or
// the centre unless forceEdge).
uint32_t UiCtlPlaceFlags(const Vec2& position, const Vec2& size, const Vec2& parentSize, bool forceEdge);

uint32_t UiCtlPlaceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Tests: whether the handle waits for its element's size.
bool IUiCtlPlaceIsWaiting(uint32_t frameId);
