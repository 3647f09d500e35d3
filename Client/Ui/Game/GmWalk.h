#pragma once
// Walking: the player's movement input in the game view (the walking keys, a movement stick,
// clicks and held buttons on the ground) turned into movement requests for the controlled
// character. Forward is where the camera looks; while the player steers, walking raises the
// camera's walk, joystick and mouse requests. Requests are rationed: a remembered request
// goes out only when the input or the turn changes, when the end of the last one is near or
// when the direction drifts; between these the character is corrected locally.
//
// One walking state serves the attached player; without one every call does nothing.

#include "Base/Rtl/MathTypes.h"
#include "Client/Char/CharMsg.h"  // CharCliPathPos

#include <stdint.h>

// Key actions walking answers.
enum : uint32_t {
    WALK_KEY_STRAFE_LEFT = 145,
    WALK_KEY_STRAFE_RIGHT = 146,
    WALK_KEY_TURN_LEFT = 162,
    WALK_KEY_TURN_RIGHT = 163,
    WALK_KEY_BACKWARD = 172,
    WALK_KEY_FORWARD = 173,
    WALK_KEY_TURN_AROUND = 177,
    WALK_KEY_AUTORUN = 183,
};

// Double-tap states; entry 1 is the forward key's, 2 the backward key's.
constexpr unsigned WALK_KEYSTATES = 3;

// Movement requests walking rations, in milliseconds and units.
constexpr uint32_t WALK_STICK_INTERVAL_MS = 100;
constexpr uint32_t WALK_MOUSE_HOLD_MS = 750;
constexpr float WALK_REQUEST_DISTANCE = 768;

// GmWalkReset, then attach the player.
void GmWalkSetPlayer(uint32_t playerId);
// GmWalkReset, then detached with double-tap and quiet off.
void GmWalkClearPlayer();
uint32_t GmWalkGetPlayer();
// Switching it off also forgets pending taps.
void GmWalkSetDoubleTap(bool on);
bool GmWalkGetDoubleTap();
// Every input flag, key state, held camera request and mouse state released.
void GmWalkReset();

// Key actions; handled is set for walking's own actions and cleared for any other.
void GmWalkKeyDown(uint32_t action, bool* handled);
void GmWalkKeyUp(uint32_t action, bool* handled);

// x to the right, y forward; (0, 0) when released or when the view loses the input focus.
void GmWalkSetStick(float x, float y);
void GmWalkGetStick(float out[2]);

// Mouse walking; points are view coordinates. buttons: the game view's button mask (bit 1
// and 2, values 2 and 4, count).
void GmWalkClickGround(const Vec2& point);
void GmWalkMouseBegin();
void GmWalkMouseMove(const Vec2& point);
void GmWalkMouseButtons(uint32_t buttons, bool fromUser);
void GmWalkMouseEnd();

// Stops automatic movement: a key still held sends nothing until some input comes.
void GmWalkHalt();
void GmWalkAutorunOff();
bool GmWalkIsAutorun();
// Walks to a path position for the program's own ends.
void GmWalkMoveToPoint(const CharCliPathPos& position);
// Debug jumps: the ground under the pointer, or the map's mission start of type 1.
void GmWalkJumpToCursor(const Vec2& point);
void GmWalkJumpToStart(unsigned index);

// One frame, dt in seconds.
void GmWalkTick(float dt);

// The state as tests and the view read it.
struct GmWalkInputs {
    uint32_t autorun, forward, backward, strafeLeft, strafeRight, turnLeft, turnRight;
};
GmWalkInputs GmWalkGetInputs();
uint32_t GmWalkGetKeyState(unsigned index);
bool GmWalkIsQuiet();
// Where the character was last sent (plane -1 for the end of a direction move).
CharCliPathPos GmWalkGetLastTarget();
// The turn the character was last given.
float GmWalkGetTurn();
