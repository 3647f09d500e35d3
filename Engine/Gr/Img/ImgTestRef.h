#pragma once
// Channel rules written out plainly for the converter tests' per-pixel references: widening
// repeats the top bits, narrowing is the rounded scale ((c + 1) (2^n - 1) + 128) >> 8.

#include <stdint.h>

inline uint32_t ImgRefUp(uint32_t field, unsigned n) {
    return (field << (8 - n)) | (field >> (2 * n - 8));
}

inline uint32_t ImgRefDn(uint32_t channel, unsigned n) {
    return ((channel + 1) * ((1u << n) - 1) + 128) >> 8;
}

inline uint32_t ImgRefLum(uint32_t argb) {
    uint32_t r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    return (14443 * r + 46649 * g + 4701 * b) >> 16;
}

inline uint32_t ImgRefArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}
