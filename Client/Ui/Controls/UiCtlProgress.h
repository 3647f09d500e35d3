#pragma once
// The game's progress bar looks over the engine bar (CtlProgressProc keeps value, maximum
// and text; the look draws). The stat bar shows health and energy: a textured fill by skin
// and team colour that cross-fades when it changes, a second level, a frame art, the value
// text, rate arrows and overlays. The flat bar is two plain rectangles whose bar flashes
// white and settles back. Fills are drawn from fill sources: an image whose two edge
// columns mark where the fill ends, repeated at its end columns to cover any bar. The
// looks keep their state in an object of their own; the fill sources and the rate-arrow
// images are shared and live from the looks' registration to the frame system's end.

#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

// The fade curve of a timer t running down from seconds: 0 at the start, 1 at t = 0, smooth
// between (c = 1 - t / seconds, clamp(3c^2 - 2c^3, 0, 1)); 1 when seconds <= 0.
float UiCtlProgressFade(float t, float seconds);
// A colour fade whose timer runs down from 0.5 s: the new colour at 0, the old at 0.5,
// each channel old + fade x (new - old) between, rounded.
uint32_t UiCtlProgressFadeColor(uint32_t from, uint32_t to, float timer);

// One textured fill: its material, its image's texture rectangle, the image's size in
// pixels, its two edge columns and a tint (0xFFFFFFFF for none).
struct UiCtlProgressFillSource {
    HGrMaterial material;
    float u0, v0, u1, v1;
    float width, height;
    float edge1, edge2;
    uint32_t color;
};

// A quad of a fill: textured from u0 to u1 (v0 at its high y, v1 at its low y), or, for a
// bar without a fill source, a plain colour.
struct UiCtlProgressQuad {
    float rect[4];
    float u0, u1;
    bool textured;
    uint32_t color;
};
constexpr uint32_t UI_CTL_PROGRESS_PLACEHOLDER_FILLED = 0xFFFF00FF;
constexpr uint32_t UI_CTL_PROGRESS_PLACEHOLDER_EMPTY = 0xFF800080;
// The fill of a bar rect at fraction 0 to 1: the source's image placed at the fill's end,
// its end columns repeated out to the bar's edges; two placeholder quads without a source.
// Returns the number of quads (at most 3).
unsigned UiCtlProgressFillQuads(const float rect[4], float fraction, const UiCtlProgressFillSource* source,
                                UiCtlProgressQuad quads[3]);

// Where the rate arrows of a bar rect go: |count| arrows of height arrowHeight and width
// arrowHeight x aspect (the image's width over its height), to the right of the centre for
// a positive count, to the left for a negative one, keeping a gap for a text of textWidth
// (0: none). Stops at the first arrow beyond the rect. Returns the number placed, at most max.
unsigned UiCtlProgressRateArrows(const float rect[4], int32_t count, float arrowHeight, float aspect,
                                 float textWidth, float arrows[][4], unsigned max);

// The flat bar's flash: a critically damped spring with a smoothing time of 0.5 s moves the
// amount toward the target over dt seconds.
void UiCtlProgressFlashStep(float* amount, float* velocity, float target, float dt);

// ---- The stat bar

// Skins 0 to 8; UI_CTL_PROGRESS_STAT_SKINS is none. Colour ids 0 to 7 are the team colours;
// UI_CTL_PROGRESS_COLOR_IDS is none.
constexpr uint32_t UI_CTL_PROGRESS_STAT_SKINS = 9;
constexpr uint32_t UI_CTL_PROGRESS_COLOR_IDS = 8;
// The skin that shows the team colour.
constexpr uint32_t UI_CTL_PROGRESS_STAT_TEAM_SKIN = 5;
// Fill sources 0 to 9 the skins' textures, 10 to 17 the team-coloured fill, 18 none; 7 also
// draws the second level.
enum : uint32_t {
    UI_CTL_PROGRESS_FILL_SOURCE_SECOND = 7,
    UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_FIRST = 10,
    UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_TERM = 18,
    UI_CTL_PROGRESS_FILL_SOURCE_INDICES = 18,  // none
};
// The fill source of a skin and colour id; none for values out of range.
uint32_t UiCtlProgressStatFillSource(uint32_t skin, uint32_t colorId);

// The stat bar's own messages.
enum : uint32_t {
    UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_0 = 95,   // wp: on
    UI_CTL_PROGRESS_STAT_MSG_SET_SECOND = 96,      // wp: the second level; at or above the maximum none
    UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS = 97, // wp: signed count
    UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_1 = 98,   // wp: on
    UI_CTL_PROGRESS_STAT_MSG_SET_SKIN = 99,        // wp: 0 to UI_CTL_PROGRESS_STAT_SKINS
    UI_CTL_PROGRESS_STAT_MSG_SET_COLOR_ID = 100,   // wp: 0 to UI_CTL_PROGRESS_COLOR_IDS
};

// The stat bar's frame styles.
enum : uint32_t {
    UI_CTL_PROGRESS_STAT_STYLE_UPRIGHT_TEXT = 0x8000,  // text always, unbounded, also on a vertical bar
    UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME = 0x10000,   // the wide frame art and no borders
    UI_CTL_PROGRESS_STAT_STYLE_FAINT = 0x20000,        // every model at alpha 60, no cross-fade
    UI_CTL_PROGRESS_STAT_STYLE_LEFT_PIECE = 0x40000,   // with the wide frame: its left piece
    UI_CTL_PROGRESS_STAT_STYLE_RIGHT_PIECE = 0x80000,  // with the wide frame: its right piece
};

uint32_t UiCtlProgressStatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// ---- The flat bar

enum : uint32_t {
    UI_CTL_PROGRESS_FLAT_MSG_FLASH = 95,      // the bar flashes white and settles back
    UI_CTL_PROGRESS_FLAT_MSG_SET_COLOR = 96,  // wp: the bar's ARGB colour
};

uint32_t UiCtlProgressFlatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The flat bar's foreground colour: each colour channel moved toward 255 by the flash
// amount, the alpha opacity^2 x 255.
uint32_t UiCtlProgressFlatColor(uint32_t color, float flash, float opacity);

// ---- The action bar

// Skins 0 to 3; UI_CTL_PROGRESS_ACTION_SKINS is none.
constexpr uint32_t UI_CTL_PROGRESS_ACTION_SKINS = 4;
enum : uint32_t {
    UI_CTL_PROGRESS_ACTION_MSG_PULSE_0 = 95,   // a pulse of the first pulse art
    UI_CTL_PROGRESS_ACTION_MSG_PULSE_1 = 96,   // a pulse of the second
    UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN = 97,  // wp: 0 to UI_CTL_PROGRESS_ACTION_SKINS
};
uint32_t UiCtlProgressActionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// A pulse's alpha at its time: in over 0.2 s, out over the next 1.0 s; negative once it ended.
float UiCtlProgressPulseAlpha(float time);
constexpr float UI_CTL_PROGRESS_PULSE_SECONDS = 1.2f;

// ---- The marker bar

enum : uint32_t {
    UI_CTL_PROGRESS_MARKER_MSG_SET_BORDER_COLOR = 95,  // wp: ARGB
    UI_CTL_PROGRESS_MARKER_MSG_SET_FILL_COLOR = 96,    // wp: ARGB
    UI_CTL_PROGRESS_MARKER_MSG_SET_RATE_ARROWS = 97,   // wp: signed count
};
uint32_t UiCtlProgressMarkerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The arts by data file id: the ten skin fills and the team fill (16 by 16, edge columns 5
// and 4), the rate arrows (three 10 by 16 images cut from 32 by 16: left, right, spare), the
// stat bar's thin frame, wide frame and its left and right pieces, and its three overlays
// (both flags, flag 1, flag 0) as 32 by 32 grids.
enum : uint32_t {
    UI_CTL_PROGRESS_ART_STAT_FILL_FIRST = 0x1F500,
    UI_CTL_PROGRESS_ART_STAT_TEAM_FILL = 0x1F50A,
    UI_CTL_PROGRESS_ART_RATE_ARROWS,
    UI_CTL_PROGRESS_ART_STAT_FRAME,
    UI_CTL_PROGRESS_ART_STAT_FRAME_WIDE,
    UI_CTL_PROGRESS_ART_STAT_FRAME_LEFT,
    UI_CTL_PROGRESS_ART_STAT_FRAME_RIGHT,
    UI_CTL_PROGRESS_ART_STAT_OVERLAY_BOTH,
    UI_CTL_PROGRESS_ART_STAT_OVERLAY_1,
    UI_CTL_PROGRESS_ART_STAT_OVERLAY_0,
    // The action bar: the four skins' fills (256 by 16, edge columns 180 and 186), its overlay
    // and two pulse arts (32 by 32 with 16-pixel margins).
    UI_CTL_PROGRESS_ART_ACTION_FILL_FIRST,
    UI_CTL_PROGRESS_ART_ACTION_OVERLAY = UI_CTL_PROGRESS_ART_ACTION_FILL_FIRST + UI_CTL_PROGRESS_ACTION_SKINS,
    UI_CTL_PROGRESS_ART_ACTION_PULSE_0,
    UI_CTL_PROGRESS_ART_ACTION_PULSE_1,
    // The marker bar: its base and marker fills (16 by 16, edge columns 6 and 5) and its
    // border (a 32 by 32 grid).
    UI_CTL_PROGRESS_ART_MARKER_BASE,
    UI_CTL_PROGRESS_ART_MARKER_FILL,
    UI_CTL_PROGRESS_ART_MARKER_BORDER,
};

// For tests: the shared stat fill source of an index below UI_CTL_PROGRESS_FILL_SOURCE_INDICES
// while the look is registered, else null.
const UiCtlProgressFillSource* IUiCtlProgressGetStatFillSource(uint32_t index);
