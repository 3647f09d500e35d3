#pragma once
// Colour ramps of the glyph rasteriser, cached by format and colour. So far the ageing step
// the device runs; ramps are built with the glyph rasteriser.

// freeAll 0: every cached ramp ages a frame and those unused for 6000 frames go; 1: all go.
void FntRampAge(bool freeAll);
// Ramps in the cache.
unsigned FntRampGetCount();
