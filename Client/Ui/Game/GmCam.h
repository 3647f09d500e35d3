#pragma once
// The game camera: the one camera of the in-game world view. It knows which agent or map
// marker it watches, which mode is in force (chosen from eleven requests), routes input to
// the controller of that mode, shakes, fades the followed agent when the eye comes too close,
// and gives the final view. The controller aims the rig (GmCamState) every frame.

#include "Base/Rtl/MathTypes.h"
#include "Client/Ui/Game/GmCamState.h"

#include <stdint.h>

// Mode requests: who raises them is noted. 5 (mouse look) and 9 (not on a game map) are kept
// and read back but choose no mode.
enum : unsigned {
    CAM_REQUEST_CINEMATIC = 0,   // the game view while a cinematic plays
    CAM_REQUEST_ORBIT = 1,       // the game view while the player is dead
    CAM_REQUEST_FREE = 2,        // toggled by the game view
    CAM_REQUEST_JOYSTICK = 3,    // walking, while steering with a stick
    CAM_REQUEST_WALK = 4,        // walking, while walking with keys
    CAM_REQUEST_MOUSE_LOOK = 5,  // the game view, while a look button is held
    CAM_REQUEST_MOUSE = 6,       // walking, while steering with the mouse
    CAM_REQUEST_SPOT = 7,        // the game view of an observer
    CAM_REQUEST_OBSERVER = 8,    // the observer's camera
    CAM_REQUEST_OUTPOST = 9,     // not on a game map
    CAM_REQUEST_PARTNER = 10,    // the buff table
    CAM_REQUESTS = 11,
};

// Effective modes.
enum : uint32_t {
    CAM_MODE_FOLLOW = 0,
    CAM_MODE_CINEMATIC = 1,
    CAM_MODE_ORBIT = 2,
    CAM_MODE_FREE = 3,
    CAM_MODE_JOYSTICK = 4,
    CAM_MODE_WALK = 5,
    CAM_MODE_MOUSE = 6,
    CAM_MODE_SPOT = 7,
    CAM_MODE_OBSERVER = 8,
    CAM_MODE_PARTNER = 9,
};

// Kinds of 2-D camera input.
enum : uint32_t {
    CAM_INPUT_ZOOM = 2,
    CAM_INPUT_ROTATE = 4,
};

// Skills the camera reacts to.
constexpr uint32_t CAM_SKILL_RAISED_VIEW = 2504;  // target ahead and above, fixed distances, no fade
constexpr uint32_t CAM_SKILL_LOW_TARGET = 3401;   // target 80 above the feet
constexpr uint32_t CAM_SKILL_NONE = 3436;

// The field of view the camera starts with, in radians (75 degrees).
constexpr float GM_CAM_DEFAULT_FOV = 1.3089970f;

// The controller of one mode. The base does nothing but Update.
class CCamController {
public:
    virtual ~CCamController() = default;
    // Aims the rig for this frame; false leaves the view as it was.
    virtual bool Update(GmCamState* state, float dt, uint32_t agent) = 0;
    virtual void OnBuffAdded(uint32_t skill) { (void)skill; }
    // Undoes the controller's settings before it is destroyed.
    virtual void OnDetach(GmCamState* state) { (void)state; }
    virtual void OnMoveDirection(const Vec2& direction) { (void)direction; }
    virtual void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) {
        (void)state, (void)kind, (void)delta;
    }
    virtual void OnZoom(GmCamState* state, float amount) { (void)state, (void)amount; }
    virtual void OnBuffRemoved(uint32_t skill) { (void)skill; }
};

struct GmCamView {
    float position[3];
    float target[3];
    float fov;
};

// The buff-added record the camera reads.
struct GmCamBuffRecord {
    uint32_t skill;
    uint32_t second;
    uint32_t buffId;
};

// Every request off, no controller, no agent or marker, the rig reset, the buff table empty.
void GmCamReset();
void GmCamSetAgent(uint32_t agent);
uint32_t GmCamGetAgent();
void GmCamSetMarker(uint32_t marker);
uint32_t GmCamGetMarker();
void GmCamOnAgentRemoved(uint32_t agent);
// Naming the current look-at agent again (or 0) clears it.
void GmCamSetLookAtAgent(uint32_t agent);
uint32_t GmCamGetLookAtAgent();
// index below CAM_REQUESTS.
void GmCamSetModeRequest(unsigned index, uint32_t value);
uint32_t GmCamGetModeRequest(unsigned index);
uint32_t GmCamGetMode();
void GmCamSetFrontView(uint32_t value);
void GmCamSetFreeLook(bool on);
bool GmCamIsFreeLook();
void GmCamSetInvertY(bool invert);
bool GmCamGetInvertY();
void GmCamSetRotationVelocity(float x, float y);
void GmCamGetRotationVelocity(float out[2]);
void GmCamInput(uint32_t kind, const Vec2& delta);
void GmCamZoom(float amount);
void GmCamMoveDirection(const Vec2& direction);
void GmCamNoteTurn();
void GmCamNoteSelection();
void GmCamNoteInteraction();
// Degrees; 0 or not finite is refused (logged) and the old value kept.
void GmCamSetFov(float degrees);
float GmCamGetFov();
// At least 0.001.
void GmCamSetRotationSpeed(float factor);
float GmCamGetRotationSpeed();
void GmCamShake(float amplitude, float seconds);
void GmCamShakeSmooth(float amplitude, float period, float seconds);
void GmCamAddBuff(const GmCamBuffRecord& record);
void GmCamRemoveBuff(uint32_t buffId);
bool GmCamIsPartnerBuff(uint32_t skill);
// The view of a map point from the default angle, without a running camera.
void GmCamGetDefaultView(const Vec2& point, float yaw, Vec3* outPosition, Vec3* outTarget);

// The per-frame update; with no controller, or one that cannot aim, the outputs are untouched.
void GmCamUpdate(float dt, float outPosition[3], float outTarget[3], float* outFov);
// The current view, the front view allowed.
void GmCamGetView(float position[3], float target[3], float* fov);
// Target minus position of the current view.
void GmCamGetViewVector(float out[3], bool allowFront);
// Places the rig's eye and target and its field of view directly: the view a screen without a
// followed agent shows.
void GmCamSetView(const GmCamView& view);

// The controllers' access to the camera.
GmCamState* GmCamGetState();
CCamController* GmCamGetController();
// The agent whose view the camera last faded, and the opacity it gave.
uint32_t GmCamGetFadedAgent(uint8_t* alpha);
