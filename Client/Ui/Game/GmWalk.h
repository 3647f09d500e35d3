#pragma once
// Walking, as far as the game view drives it: the player it moves, the double-tap option
// and the stick. The key, mouse and gamepad steering that turns these into movement requests
// works from this state.

#include <stdint.h>

void GmWalkSetPlayer(uint32_t playerId);
// Detaches the player and zeroes the stick and automatic running.
void GmWalkClearPlayer();
uint32_t GmWalkGetPlayer();
void GmWalkSetDoubleTap(bool on);
bool GmWalkGetDoubleTap();
void GmWalkSetStick(float x, float y);
void GmWalkGetStick(float out[2]);
void GmWalkAutorunOff();
bool GmWalkIsAutorun();
// One frame of elapsed seconds; the seconds walked with a player attached so far.
void GmWalkTick(float elapsed);
float GmWalkGetTime();
