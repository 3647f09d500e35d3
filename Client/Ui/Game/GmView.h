#pragma once
// The game view: the frame (child 6 of the UI root's "Game" frame) through which the player
// sees the world. It owns the per-map state of the view, renders the world every frame,
// hands the elapsed time to the camera, walking and the agent views, and lays out the
// children it keeps. Only one exists at a time; its state is this module's.

#include "Client/Ui/UiGame.h"  // CONTROL_GAME_VIEW
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t GM_VIEW_STYLE = 128;
constexpr int GM_VIEW_LAYER = -1;

// Fixed child codes the view keeps.
enum : uint32_t {
    GM_VIEW_CHILD_MATCH = 0,
    GM_VIEW_CHILD_CINEMATIC_BARS = 1,
    GM_VIEW_CHILD_ERROR_TEXT = 4,
    GM_VIEW_CHILD_SCORE_SUMMARY = 111,
    GM_VIEW_CHILD_MAP_INTRO = 145,
    GM_VIEW_FIXED_CHILDREN = 146,
};

// Show types: bit n of a fixed child's visibility byte.
enum : unsigned {
    GM_VIEW_SHOW_FLAG = 0,  // a child's own flag: the trade button's, the observer's party window
    GM_VIEW_SHOW_CINEMATIC = 1,
    GM_VIEW_SHOW_MAP_INTRO = 2,
    GM_VIEW_SHOW_CUSTOMIZE = 3,
    SHOW_TYPES = 4,
};

// The booleans of the view flags word; all cleared at every build.
enum : uint32_t {
    GM_VIEW_FLAG_HOVER_REFRESH = 1u << 0,
    GM_VIEW_FLAG_TEXT_CLICKED = 1u << 1,
    GM_VIEW_FLAG_SKILL_CHAT = 1u << 2,
    GM_VIEW_FLAG_EXAMINE = 1u << 3,
    GM_VIEW_FLAG_STARTED = 1u << 4,
    GM_VIEW_FLAG_CINEMATIC_HOLD = 1u << 5,
    GM_VIEW_FLAG_GUILD_HOLD = 1u << 6,
    GM_VIEW_FLAG_NO_CLICK_INTERACT = 1u << 7,
    GM_VIEW_FLAG_MOUSE_INSIDE = 1u << 8,
    GM_VIEW_FLAG_GADGETS_ONLY = 1u << 9,
    GM_VIEW_FLAG_NO_MOVE_CLICK = 1u << 10,
    GM_VIEW_FLAG_REFLECTION = 1u << 11,
    GM_VIEW_FLAG_SCENE_DRAWN = 1u << 12,
    GM_VIEW_FLAG_SHOW_NAMES_HELD = 1u << 13,
    GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD = 1u << 14,
    GM_VIEW_FLAG_SKILL_CAST_LOCK = 1u << 15,
    GM_VIEW_FLAG_CONCISE_TOGGLE = 1u << 16,
    GM_VIEW_FLAG_CINEMATIC_LAYOUT = 1u << 17,
    GM_VIEW_FLAG_INTRO_SHOWN = 1u << 18,
    GM_VIEW_FLAG_NAMES_TOGGLED = 1u << 19,
};

// Map kinds of the mission client.
enum : uint32_t {
    GM_VIEW_MAP_OUTPOST = 0,
    GM_VIEW_MAP_GAME = 1,
    GM_VIEW_MAP_NONE = 2,
};

// What the build reads of the current map.
struct GmViewMapInfo {
    uint32_t kind;  // GM_VIEW_MAP_*
    uint32_t id;
    uint32_t type;    // the row's map type
    uint32_t region;  // the row's region
    uint32_t flags;   // the row's map flags
    uint32_t guildHall;  // the row's holder field: non-zero on a guild hall
    uint32_t teams;
    bool observer;
    bool chapter5;  // the row's chapter is 5
};

// The options the view gives the agent views at every build.
struct GmViewAgentOptions {
    bool target0, target1;  // flag preferences 57 and 58
    uint32_t autoTarget;    // 1 in gamepad mode
    bool gameMapOption;     // on a game map and flag preference 102
    bool option17;
    uint32_t markerMask;
};

struct GmViewState {
    uint32_t flags;  // GM_VIEW_FLAG_*
    uint8_t visibility[GM_VIEW_FIXED_CHILDREN];
    bool mobileHud;
    uint64_t lastTick;  // monotonic, 100-ns units
    float viewSize[2];
    float cursor[2];
    uint32_t hoveredKind;
    uint32_t hoverCounter;
    uint32_t hoverTarget;
    bool gamepadTargeting;
    bool gamepadAllowed;
    bool gamepadMode;  // the gamepad drives the interface
    bool cinematic;    // between a cinematic's start and its end
    uint32_t target;   // the current target agent, 0 none
    float clickRate;
    uint32_t lastItemPromptMs;
    uint32_t lastInteractionAgent;
    float cameraPosition[3];
    float cameraTarget[3];
    float fov;
    uint32_t matchDisplayShows;  // times the match display was shown
    uint32_t flushMs;            // the flush interval last given to the game connection
    uint32_t cursorArt;          // file id of the view's cursor art, 0 none
    uint32_t nameMask;           // the name mask last pushed to the agent views
    GmViewAgentOptions agentOptions;
    GmViewMapInfo map;
    uint32_t draggedPair[2];  // the item dragged onto another and what was dragged (a kit)
};

uint32_t GmViewFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Builds the view for the current map; bit 0 of createArg: a cinematic opens the map.
void GmViewBuild(uint32_t frameId, uint32_t createArg);
// The same for a map described by the caller.
void GmViewBuildFor(uint32_t frameId, uint32_t createArg, const GmViewMapInfo& map);
// The current map as the mission client describes it.
GmViewMapInfo GmViewReadMapInfo();
bool GmViewIsMobileHud();
void GmViewSetTransform(uint32_t frameId, const float position[3], const float target[3], float fov);
void GmViewGetSize(float out[2]);
// A click that led to core action 0 in a town raises the click rate by 1.
void GmViewCountClick();
void GmViewResetClickRate();
// The view's frame, 0 without a view.
uint32_t GmViewGetFrame();
const GmViewState* GmViewGetState();
// Sets or clears the bit of one show type in a fixed child's visibility byte.
void GmViewSetShowType(uint32_t code, unsigned showType, bool hidden);
// The selection's current target.
void GmViewSetTarget(uint32_t agent);
// The pointer over the view (client coordinates); a move sets hover refresh. Whether it moved.
bool GmViewSetCursor(float x, float y);
void GmViewSetHoverTarget(uint32_t agent);
void GmViewSetDraggedPair(uint32_t target, uint32_t dragged);
void GmViewSetLastItemPrompt(uint32_t ms);
void GmViewSetLastInteractionAgent(uint32_t agent);
// Sets or clears bits of the agent views' marker mask.
void GmViewSetMarkerBits(uint32_t bits, bool set);
void GmViewSetGamepadTargeting(bool on);
// Sets or clears view flags (GM_VIEW_FLAG_*).
void GmViewSetFlag(uint32_t flag, bool on);
// The agent views' name mask again from the held name flags.
void GmViewPushNameMask();

// The marker mask of the agent views for a map.
uint32_t GmViewMarkerMask(bool observer, bool gameMap, uint32_t mapFlags, bool pref59);
// The agents whose names show, from the two held name flags.
uint32_t GmViewNameMask(bool showNames, bool showFoeNames, bool gameMap, bool observer);
// The agent-kind filter of the hover pick.
uint32_t GmViewHoverFilter(bool observer, bool gadgetsOnly);
// The cursor art's file id for a hovered agent (kind 0: none).
uint32_t GmViewHoverCursorArt(uint32_t kind, uint32_t allegiance);
// Whether a pause since the last tick leaves the game server: only on a handheld, after more
// than 5 seconds of the monotonic clock (100-ns units).
bool GmViewPauseDisconnects(uint64_t last, uint64_t now, bool handheld);
// The bottom edge of the score summary in a view of that height.
float GmViewScoreSummaryBottom(float height, bool cinematicLayout);
// The camera's match: the cinematic start and end as the view reacts to them.
void GmViewCinematicStart(uint32_t frameId);
void GmViewCinematicEnd(uint32_t frameId);
