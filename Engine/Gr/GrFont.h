#pragma once
// Fonts and their glyph cache. So far the device's per-frame step: it reports the cache's
// sheets to the frame's counters and tracks how hard text building presses on the cache.
// Fonts, ranges and the cache come with the text models.

#include <stdint.h>

// Called at the end of every frame and when a device goes.
void GrFontEndFrame();
