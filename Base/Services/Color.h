#pragma once
// Colour conversions; channels and hue, saturation and lightness are floats from 0 to 1.

#include <stdint.h>

void ColorRgbToHsl(float r, float g, float b, float* h, float* s, float* l);
void ColorHslToRgb(float h, float s, float l, float* r, float* g, float* b);
// One channel from the HSL intermediates p and q at hue position t (wrapped into 0-1).
float ColorHueToChannel(float p, float q, float t);

// The subtractive mix of count (> 0) RGB byte triples: per channel 255 minus the integer
// mean of 255 - value, that is the mean rounded up.
void ColorAverageComplement(const uint8_t* triples, unsigned count, uint8_t* result);
