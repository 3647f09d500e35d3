#include "Base/Services/Color.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

// The thirds of the hue circle, as the colour tables were made with them.
constexpr float COLOR_THIRD = 0.333333f;
constexpr float COLOR_TWO_THIRDS = 0.666666f;

void ColorRgbToHsl(float r, float g, float b, float* h, float* s, float* l) {
    float max = r > g ? r : g;
    max = b > max ? b : max;
    float min = r < g ? r : g;
    min = b < min ? b : min;
    *l = (max + min) / 2;
    if (max == min) {
        *h = 0;
        *s = 0;
        return;
    }
    float d = max - min;
    *s = *l < 0.5f ? d / (max + min) : d / (2 - max - min);

    // Each channel's distance from the maximum, scaled to a sixth of the circle.
    float dr = ((max - r) / 6 + d / 2) / d;
    float dg = ((max - g) / 6 + d / 2) / d;
    float db = ((max - b) / 6 + d / 2) / d;
    float hue;
    if (r == max)
        hue = db - dg;
    else if (g == max)
        hue = COLOR_THIRD + dr - db;
    else
        hue = COLOR_TWO_THIRDS + dg - dr;
    if (hue < 0)
        hue += 1;
    if (hue > 1)
        hue -= 1;
    *h = hue;
}

float ColorHueToChannel(float p, float q, float t) {
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    float v;
    if (6 * t < 1)
        v = p + (q - p) * 6 * t;
    else if (2 * t < 1)
        v = q;
    else if (t < COLOR_TWO_THIRDS)
        v = p + (q - p) * (COLOR_TWO_THIRDS - t) * 6;
    else
        v = p;
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

void ColorHslToRgb(float h, float s, float l, float* r, float* g, float* b) {
    if (s == 0) {
        *r = *g = *b = l;
        return;
    }
    float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    float p = 2 * l - q;
    *r = ColorHueToChannel(p, q, h + COLOR_THIRD);
    *g = ColorHueToChannel(p, q, h);
    *b = ColorHueToChannel(p, q, h - COLOR_THIRD);
}

void ColorAverageComplement(const uint8_t* triples, unsigned count, uint8_t* result) {
    ASSERT(count);
    for (unsigned channel = 0; channel < 3; ++channel) {
        unsigned sum = 0;
        for (unsigned i = 0; i < count; ++i)
            sum += 255u - triples[3 * i + channel];
        result[channel] = (uint8_t)(255u - sum / count);
    }
}
