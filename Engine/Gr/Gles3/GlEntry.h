#pragma once
// The OpenGL ES driver's entry (interface 2). The driver is not built yet: it answers as
// one whose graphics library is not loaded.

#include <stdint.h>

uint32_t GlDdiEntry(uint32_t deviceId, uint32_t bytes, const void* buffer);
