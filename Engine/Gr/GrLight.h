#pragma once
// Lights and the 32 driver light slots they are bound to, reused least recently used first.
// So far the device's side: releasing the slots after a flush, the per-frame count, the
// ambient colour and the batch tag. Lights and zones come with the scene objects.

#include <stdint.h>

constexpr unsigned GR_LIGHT_SLOTS = 32;

// Forgets what every slot holds, so lights are sent again at their next use.
void IGrLightReleaseSlots();
// Adds the largest number of lights one collection bound to the frame's counters.
void IGrLightEndFrame();
uint32_t IGrLightGetAmbient();
// A word copied into every draw batch; nothing changes it.
uint32_t IGrLightGetBatchTag();
