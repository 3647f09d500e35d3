#pragma once
// What target selection keeps of walking: the ground point the player last clicked (the target
// cursor) and the movement stick's direction in the world.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

// Replaces the previous cursor.
void AvSelectPlaceTargetCursor(const Vec2& point, uint32_t plane);
// False while no cursor was placed since the last clear.
bool AvSelectGetTargetCursor(Vec2* point, uint32_t* plane);
void AvSelectClearTargetCursor();

// A squared length under 0.04 clears the direction.
void AvSelectSetStickDirection(const Vec2& direction);
// (0, 0) while none is kept.
Vec2 AvSelectGetStickDirection();
