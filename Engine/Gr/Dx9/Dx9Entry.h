#pragma once
// The Direct3D 9 driver's entry (interface 1). The driver is not built yet: it answers as
// one whose graphics library is not loaded.

#include <stdint.h>

uint32_t Dx9DdiEntry(uint32_t deviceId, uint32_t bytes, const void* buffer);
