#pragma once
// Who is targeted in the world view, and how it shows: the manual target the player chose, the
// automatic target scored every second frame among the agents around the view point, and the
// agent under the pointer. The shown target is the manual one, else the automatic one. The
// module puts the marks on the views, tells the game server which target is shown, broadcasts
// the change (AvSelectedMsg), builds the ground rings and places the target cursor.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HAvMark;  // a ground overlay of the current map

// The ring art: dashed and turning, pulsing, plain.
constexpr uint32_t SELECT_ART_DASHED = 0;
constexpr uint32_t SELECT_ART_PULSE = 1;
constexpr uint32_t SELECT_ART_PLAIN = 2;
constexpr uint32_t SELECT_ART = 3;
// Archive file ids of the ring textures and of the target cursor's model.
constexpr uint32_t SELECT_TEXTURE_FILE = 9089;
constexpr uint32_t SELECT_TEXTURE_DASHED_FILE = 9091;
constexpr uint32_t SELECT_CURSOR_FILE = 9097;

// Mode 0 picks by the camera's look, mode 1 by the steering stick (with cones around it).
enum EAvAutoTargetMode : uint32_t {
    AV_AUTO_TARGET_MODE_CAMERA = 0,
    AV_AUTO_TARGET_MODE_STEER = 1,
    AV_AUTO_TARGET_MODES = 2,
};

// Filter bits ORed into the masks the automatic picks enumerate with.
constexpr uint32_t SELECT_NEAREST_FILTER = 0x301F800;
constexpr uint32_t SELECT_NEAREST_FILTER_BITS = 0x680;
constexpr uint32_t SELECT_FACING_FILTER = 0x1F800;
constexpr uint32_t SELECT_FACING_FILTER_BITS = 0x8;
constexpr uint32_t SELECT_CONE_FILTER_BITS = 0x131;
// Seconds a fresh automatic target keeps its bias.
constexpr float SELECT_SWITCH_BIAS = 0.2f;

// UI_MSG_AGENT_SELECTED.
struct AvSelectedMsg {
    uint32_t shown;
    uint32_t shownChanged;
    uint32_t automatic;
    uint32_t automaticChanged;
    uint32_t manual;
    uint32_t manualChanged;
};

// After the map is loaded (the rings are its ground overlays), and before it goes. The mode,
// the steering direction, the filter word and dynamic targeting outlive a shutdown.
void AvSelectInit();
void AvSelectShutdown();
// Once per agent-view frame; the automatic target is evaluated on the first and then every
// second frame.
void AvSelectFrame(float dt);
// True while the agent interface is off: the targets and the hover agent are put aside and
// given back (when their views are still there) on false.
void AvSelectSuspend(bool suspend);
bool AvSelectIsSuspended();
void AvSelectOnAgentRestored(uint32_t agent);
// remember: the manual target comes back with the agent's next view.
void AvSelectOnAgentRemoved(uint32_t agent, bool remember);
// The view must show its marks again (its colours changed).
void AvSelectRefreshAgent(uint32_t agent);

// The only writer of both targets. Every non-zero id must have a view.
void AvSelectSetTargets(uint32_t manual, uint32_t automatic);
// The player's choice; an agent without a view (the server names agents the views may not
// show yet) is logged and ignored. 0 clears it.
void AvSelectAgent(uint32_t agent);
// Likewise for the agent under the pointer.
void AvSelectSetHoverAgent(uint32_t agent);
uint32_t AvSelectGetTarget();
uint32_t AvSelectGetAutoTarget();
uint32_t AvSelectGetManualTarget();
uint32_t AvSelectGetHoverAgent();
bool AvSelectIsAutoTargetActive();

// filter word = (filter word AND NOT mask) OR value.
void AvSelectSetFilterFlags(uint32_t value, uint32_t mask);
// A change of the switch's truth value re-evaluates at once; any non-zero is on.
void AvSelectSetFacingPick(uint32_t on);
void AvSelectSetNearestPick(uint32_t on);
// A vector shorter than 0.2 only marks the steering invalid; a longer one is stored as a unit.
void AvSelectSetSteerDirection(const Vec2& direction);
Vec2 AvSelectGetSteerDirection();
// A mode of 2 or more is the caller's mistake.
void AvSelectSetAutoTargetMode(uint32_t mode);
void AvSelectSetDynamicTargeting(bool on);
// The switches as the setters left them.
bool AvSelectIsFacingPickOn();
bool AvSelectIsNearestPickOn();
uint32_t AvSelectGetAutoTargetMode();
// The one-shot cursor model on the ground at the point, replacing the last one.
void AvSelectPlaceTargetCursor(const Vec2& point, uint32_t plane);
// The point of the cursor placed last, until it ends; false without one.
bool AvSelectGetTargetCursor(Vec2* point, uint32_t* plane);
struct AvGhost;
AvGhost* AvSelectGetTargetCursorGhost();

// The ring drawn under a view, in the art given; null (logged) for an art past the table or
// while its texture is missing.
HAvMark AvSelectCreateMark(float radius, uint32_t art, const Vec2& position, uint32_t plane, const Vec2& facing);
void AvSelectMarkUpdate(HAvMark mark, const Vec2& position, uint32_t plane, const Vec2& facing);
// colour: ARGB.
void AvSelectMarkSetColor(HAvMark mark, uint32_t colour);
void AvSelectMarkClose(HAvMark mark);

// The scores of the automatic picks, open for the tests and the benchmark. bias: the current
// automatic target's bias factor (1 without one).
float AvSelectBiasFactor();
