#pragma once
// What the graphics device and the adapter report of their capabilities, for the hardware
// defaults of the preferences. No device or adapter description exists yet: the default
// device is absent and the probe finds no adapter, so callers take their lowest settings.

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

bool GrDeviceExists();
// 0 for a device that does not exist or a metric it does not know.
uint32_t GrDeviceGetMetric(HGrDevice device, unsigned metric);
// False, with both outputs 0, when no adapter can be described.
bool GrDeviceProbeInterface(uint32_t* flags, uint64_t* memory);
