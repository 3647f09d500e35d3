#pragma once
// The game view's heads-up display: the children it creates at every build for a player, an
// observer or the mobile HUD, the show types over ranges of them, the window preferences that
// place the dialogs, the party window and the observed party frames, gamepad targeting, the
// party markers over party members, the per-agent child codes and the mobile layout.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    GM_VIEW_CHILD_PERF = 7,
    GM_VIEW_CHILD_BUNDLE = 11,
    GM_VIEW_CHILD_CAMERA_SWIPE = 12,
    GM_VIEW_CHILD_CHAT = 13,
    GM_VIEW_CHILD_COMPASS = 14,
    GM_VIEW_CHILD_DAMAGE_MONITOR = 15,
    GM_VIEW_CHILD_CLOCK = 16,
    GM_VIEW_CHILD_EFFECTS = 77,
    GM_VIEW_CHILD_DISTRICT = 78,
    GM_VIEW_CHILD_DOWNLOAD = 79,
    GM_VIEW_CHILD_INPUT_GUIDE = 82,
    GM_VIEW_CHILD_JOYSTICK = 84,
    GM_VIEW_CHILD_LEVEL_PROGRESS = 85,
    GM_VIEW_CHILD_MISSION_PROGRESS = 90,
    GM_VIEW_CHILD_MISSION_STATUS = 91,
    GM_VIEW_CHILD_ACTION_CLUSTER = 93,
    GM_VIEW_CHILD_MOBILE_START_MENU = 94,
    GM_VIEW_CHILD_MOBILE_BUTTON = 95,
    GM_VIEW_CHILD_OBSERVE_AUTO = 96,
    GM_VIEW_CHILD_OBSERVED_PARTIES = 98,
    GM_VIEW_CHILD_PARTY_WINDOW = 99,
    GM_VIEW_CHILD_GAMEPAD_TARGETING = 102,
    GM_VIEW_CHILD_NPC_DIALOGUE1 = 103,
    GM_VIEW_CHILD_NPC_DIALOGUE2 = 104,
    GM_VIEW_CHILD_BLURB = 105,
    GM_VIEW_CHILD_HINT = 106,
    GM_VIEW_CHILD_NOTIFY_TEXT = 107,
    GM_VIEW_CHILD_SKILL_BAR = 112,
    GM_VIEW_CHILD_SKILL_MONITOR = 113,
    GM_VIEW_CHILD_SKILL_UPKEEP = 114,
    GM_VIEW_CHILD_SKILL_WARMUP = 115,
    GM_VIEW_CHILD_ENERGY = 119,
    GM_VIEW_CHILD_HEALTH = 120,
    GM_VIEW_CHILD_START_MENU_BAR = 121,
    GM_VIEW_CHILD_TARGET = 122,
    GM_VIEW_CHILD_TASK_TRACKER = 123,
    GM_VIEW_CHILD_WEAPON_BAR = 125,
    GM_VIEW_CHILD_PARTY_SPAWNED = 146,  // every observed party frame
    GM_VIEW_CHILD_POPUP_HINT = 294,
};

// The per-agent frames: range start + agent id.
enum : uint32_t {
    GM_VIEW_RANGE_FLOAT_TEXT = 0x1000000,
    GM_VIEW_RANGE_SPEECH = 0x2000000,
    GM_VIEW_RANGE_NAME_PLATE = 0x3000000,
    GM_VIEW_RANGE_PARTY_MARKER = 0x4000000,
    GM_VIEW_RANGE_SIZE = 0x1000000,
};
// The child code of an agent's frame in a range; false (logged) for an agent id from the server
// that does not fit the range, whose frame is then not made.
bool GmViewAgentChildCode(uint32_t rangeStart, uint32_t agent, uint32_t* code);

void GmViewCreateHudStatic(uint32_t view);
void GmViewCreateHudTarget(uint32_t view);
// Show type 1 over codes 10..145, 2 over 11..143; any other type is the program's mistake.
void GmViewShowControlRange(uint32_t view, unsigned showType, bool shown);

// What the customisation page reads of the view's HUD.
struct GmViewPlacementRecord {
    uint32_t view;
    unsigned count;
    const uint32_t* codes;
    const uint32_t* flags;
    const uint32_t* prefs;
    uint32_t firstFreeCode;
};
void GmViewGetPlacementTable(uint32_t view, GmViewPlacementRecord* out);
// One customisable child placed and shown from its window preference.
void GmViewApplyPlacement(uint32_t view, unsigned index);

// A dialog placed from or saved to its window preference; nothing with the mobile HUD.
void GmViewApplyWindowPref(uint32_t frame, bool keepHeight, bool keepWidth, unsigned pref);
void GmViewSaveWindowPref(uint32_t frame, unsigned pref);
// UI_MSG_DIALOG_CHROME_EVENT: a direct child of the view moved or sized by the player.
void GmViewOnChromeEvent(uint32_t view, uint32_t frame);

void GmViewShowPartyWindow(uint32_t view, bool open);
void GmViewTogglePartyWindow(uint32_t view);
// The party window or an observed party frame asked to close (notification 7).
void GmViewHudOnPartyFrameClosed(uint32_t view, uint32_t frame, uint32_t code);
// Notification 8: another observed party frame beside the notifying one, data a rectangle.
void GmViewHudSpawnPartyFrame(uint32_t view, uint32_t source, uintptr_t data);
unsigned GmViewHudObservedPartyFrames();
bool GmViewHudIsPartyHidden();
// Applies to the party window the next time it is made.
void GmViewHudSetPartyHidden(bool hidden);

bool GmViewHudIsTradeButtonHidden();
void GmViewHudSetTradeButtonHidden(bool hidden);

// Gamepad targeting follows the gamepad's mode, the observer and the cinematic.
void GmViewUpdateGamepadTargeting(uint32_t view, bool applyForm);
// The marker-mask bits gamepad targeting takes over while it shows.
constexpr uint32_t GM_VIEW_TARGETING_MARKERS_GAME_MAP = 0x6F1;
constexpr uint32_t GM_VIEW_TARGETING_MARKERS = 0x6A0;

// The party marker over a party member's agent.
void GmViewCreatePartyMarker(uint32_t view, uint32_t player);
// At the build on an outpost: the marker of every character's player.
void GmViewCreatePartyMarkers(uint32_t view);
constexpr uint32_t GM_VIEW_PARTY_MARKER_WHITE = 0xFFFFFFFF;
constexpr uint32_t GM_VIEW_PARTY_MARKER_OTHER = 0xFF00FFFF;
struct GmViewPartyMarker {
    uint32_t player;
    uint32_t colour;
};
struct GmViewMapInfo;
struct CharCliDisplay;
// Whether the map shows party markers at all.
bool GmViewMapHasPartyMarkers(const GmViewMapInfo& map);
// The marker's colour from the character data linked to the player, 0 when the data names
// another player (no marker).
uint32_t GmViewPartyMarkerColour(uint32_t player, const CharCliDisplay* data);

// The mobile HUD's rectangles in a view of that size.
void GmViewMobileLayout(uint32_t view, float width, float height);

// The mobile start menu (child 94).
uint32_t GmViewMobileStartMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
struct GmViewMobileStartMenuAnswer {
    uint32_t createWord;
    float scale;
};

// The view's state the HUD keeps between builds goes at the view's destruction.
void GmViewHudReset();
