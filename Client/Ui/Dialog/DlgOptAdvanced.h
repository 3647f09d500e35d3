#pragma once
// The advanced graphics dialog (child 0 of the graphics page): the settings behind the
// page's quality slider one by one, and an auto-detect button that applies the settings
// recommended for the device. Each change is applied at once to its owner and stored; then
// the page is told (notify 7) so its slider follows.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    DLG_OPT_ADVANCED_CHILD_HEADER = 0,
    DLG_OPT_ADVANCED_CHILD_FORCED_FILTERING = 8,
    DLG_OPT_ADVANCED_CHILD_HD_UI = 9,
    DLG_OPT_ADVANCED_CHILD_POST_PROCESS = 10,
    DLG_OPT_ADVANCED_CHILD_BLOOM = 11,
    DLG_OPT_ADVANCED_CHILD_SSAO = 12,
    DLG_OPT_ADVANCED_CHILD_VSYNC = 13,
    DLG_OPT_ADVANCED_CHILD_PLAYER_RESOLUTION = 14,
    DLG_OPT_ADVANCED_CHILD_NO_LOD = 15,
    DLG_OPT_ADVANCED_CHILD_INTERFACE = 16,
    DLG_OPT_ADVANCED_CHILD_AUTO_DETECT = 17,
    DLG_OPT_ADVANCED_CHILD_TERRAIN = 18,
    DLG_OPT_ADVANCED_CHILD_REFLECTIONS = 19,
    DLG_OPT_ADVANCED_CHILD_TEXTURES = 20,
    DLG_OPT_ADVANCED_CHILD_SHADOWS = 21,
    DLG_OPT_ADVANCED_CHILD_SHADERS = 22,
    DLG_OPT_ADVANCED_CHILD_FPS = 23,
    DLG_OPT_ADVANCED_CHILD_GAMMA = 24,
};

// Sent by the graphics page: show the current settings again.
constexpr uint32_t DLG_OPT_ADVANCED_MSG_SHOW = 85;

// Which device settings the next apply writes.
enum : uint32_t {
    DLG_OPT_DIRTY_GAMMA = 1,
    DLG_OPT_DIRTY_SHADERS = 2,
    DLG_OPT_DIRTY_TEXTURES = 4,
    DLG_OPT_DIRTY_VSYNC = 8,
};

// The gamma slider (0-1000) for a stored 16.16 gamma (0: the device's own, 1.0), and back.
int32_t DlgOptGammaToSlider(uint32_t fixed);
uint32_t DlgOptSliderToGamma(int32_t slider);

uint32_t DlgOptAdvancedProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
