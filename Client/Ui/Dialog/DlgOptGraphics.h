#pragma once
// The graphics page of the options window: the display mode (a windowed variant, or a
// full-screen resolution and refresh rate), anti-aliasing, the interface size, DPI scaling
// and an overall quality level, with the advanced graphics dialog as its child 0. Display
// changes are written as device metrics (or a mode switch) that the device carries out when
// it next checks its pending settings; a full-screen resolution, refresh or the switch to
// full screen is kept only when the player confirms it within 15 seconds.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>
#include <vector>

enum : uint32_t {
    DLG_OPT_GRAPHICS_CHILD_ADVANCED = 0,
    DLG_OPT_GRAPHICS_CHILD_CONFIRM = 8,
    DLG_OPT_GRAPHICS_CHILD_FAILED = 9,
    DLG_OPT_GRAPHICS_CHILD_HEADER = 10,
    DLG_OPT_GRAPHICS_CHILD_RESOLUTION = 11,
    DLG_OPT_GRAPHICS_CHILD_REFRESH = 12,
    DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE = 13,
    DLG_OPT_GRAPHICS_CHILD_QUALITY = 14,
    DLG_OPT_GRAPHICS_CHILD_SCALE = 15,
    DLG_OPT_GRAPHICS_CHILD_DPI = 16,
};

// Device metrics the page and the advanced dialog read and write.
enum : uint32_t {
    DLG_OPT_METRIC_NO_MULTISAMPLE = 2,  // full-screen mode: anti-aliasing is not offered there
    DLG_OPT_METRIC_GAMMA = 4,           // 16.16 fixed point, 0 the device's own
    DLG_OPT_METRIC_MULTISAMPLE = 5,     // level 0-4
    DLG_OPT_METRIC_REFRESH = 8,
    DLG_OPT_METRIC_SHADER_QUALITY = 9,
    DLG_OPT_METRIC_WIDTH = 10,
    DLG_OPT_METRIC_HEIGHT = 11,
    DLG_OPT_METRIC_FORCED_FILTERING = 12,
    DLG_OPT_METRIC_TEXTURE_LOD = 13,
    DLG_OPT_METRIC_VSYNC = 15,
    DLG_OPT_METRIC_WINDOW_VARIANT = 16,
    DLG_OPT_METRIC_CAPS = 19,
};

// Seconds the player has to keep a display change.
constexpr uint32_t DLG_OPT_CONFIRM_SECONDS = 15;
constexpr unsigned DLG_OPT_WINDOW_VARIANTS = 3;

// The result bits of applying the display settings.
enum : uint32_t {
    DLG_OPT_APPLY_FAILED = 1,   // the device does not validate
    DLG_OPT_APPLY_CONFIRM = 2,  // the player must confirm
};

struct DlgOptModeEntry {
    uint32_t mode;     // GR_MODE_FULL_SCREEN or GR_MODE_WINDOWED
    uint32_t variant;  // window variant 0-2 of the windowed entries
    uint32_t width;
    uint32_t height;
    uint32_t firstRefresh;
    uint32_t refreshCount;
};

struct DlgOptModeList {
    std::vector<DlgOptModeEntry> entries;  // the three windowed entries first
    std::vector<uint32_t> refresh;         // one run per entry
};

// Enumerated modes beyond this many are ignored.
constexpr uint32_t DLG_OPT_MAX_DISPLAY_MODES = 4096;

// One enumerated display mode; false past the last.
typedef bool (*DlgOptEnumModeFunc)(void* user, uint32_t index, uint32_t* width, uint32_t* height, uint32_t* bits,
                                   uint32_t* rate);
// Keeps the modes of at least 24 bits, 800 wide and 600 high, one full-screen entry per size
// with every rate of that size (duplicates kept) ascending, sorted by width then height.
void DlgOptBuildModeList(DlgOptEnumModeFunc enumMode, void* user, DlgOptModeList* out);
// The entry of the device's mode; -1 when none matches.
int32_t DlgOptFindModeEntry(const DlgOptModeList& list, uint32_t mode, uint32_t variant, uint32_t width,
                            uint32_t height);

// The anti-aliasing values (0-5) offered, in order; restricted: only 0 and 1 may be.
unsigned DlgOptMultiSampleValues(uint32_t caps, bool postProcess, bool restricted, int32_t out[6]);

// The quality slider's rows.
struct DlgOptQualityRow {
    int32_t terrain;
    int32_t reflections;
    uint32_t shaderQuality;
    uint32_t forcedFiltering;
    uint32_t shadows;
    uint32_t textureLod;
    bool postProcess;
    bool playerResolution;
};
extern const DlgOptQualityRow DLG_OPT_QUALITY_ROWS[4];
// Sets every setting of the level (0-3) on the map, the agent views, the device of the
// default device's two modes and the preferences.
void DlgOptApplyQuality(int32_t level);
// The slider position the current settings give.
int32_t DlgOptQualityPosition();

// Tests: the display modes the page lists instead of the device's (null: the device's again).
void IDlgOptGraphicsSetEnumMode(DlgOptEnumModeFunc enumMode, void* user);

uint32_t DlgOptGraphicsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
