#pragma once
// What the camera and walking read and set on the controlled character: its stored facing,
// whether it just acted on an agent, and whether the camera's eye sits inside it.

#include "Base/Rtl/MathTypes.h"

// The stored facing; (0, 0) without a controlled character.
Vec2 CharCliGetControlledFacing();
// Stores the facing of a living controlled character; it reaches the game server with the
// record's own delayed report.
void CharCliSetControlledFacing(const Vec2& facing);
// The controlled character stored a watched point within the last 2500 ms of agent time.
bool CharCliControlledWatchedRecent();
// The controlled character may not be steered; false without one.
bool CharCliIsControlLocked();
// While the eye is inside the character it turns to its stored facing by itself.
void CharCliSetCameraInside(bool inside);
