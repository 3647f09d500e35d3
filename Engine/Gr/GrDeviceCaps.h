#pragma once
// What the graphics device and the adapter report of their capabilities, for the hardware
// defaults of the preferences: the default device's metrics when one exists, else a probe
// of the chosen interface's first adapter.

#include "Engine/Gr/GrDevice.h"

#include <stdint.h>

enum : unsigned {
    GR_METRIC_CAPS = 19,          // capability flags
    GR_METRIC_QUALITY_FIRST = 20,
    GR_METRIC_QUALITY_SECOND = 21,
    GR_METRIC_VIDEO_MEMORY = 25,  // bytes
};

enum : uint32_t {
    GR_CAPS_0100 = 0x100,
    GR_CAPS_8000 = 0x8000,
    GR_CAPS_2000000 = 0x2000000,
};

// False, with both outputs 0, when no adapter can be described.
bool GrDeviceProbeInterface(uint32_t* flags, uint64_t* memory);
