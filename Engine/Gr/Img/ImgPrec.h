#pragma once
// Field-width conversion: twelve sub-tables that widen or narrow 4-, 5-, 6- and 8-bit
// colour fields, so that per-pixel loops read one entry instead of computing.

#include <array>
#include <stdint.h>

// An m-bit value widened to n bits by repeating its top bits.
constexpr uint32_t EQ_UP(unsigned n, unsigned m, uint32_t a) {
    return (a << (n - m)) | (a >> (2 * m - n));
}
// An m-bit value narrowed to n bits with rounding.
constexpr uint32_t EQ_DN(unsigned n, unsigned m, uint32_t a) {
    return (a - (a >> n) + (1u << (m - n - 1))) >> (m - n);
}

// First entry of each sub-table, named source width to destination width.
enum : unsigned {
    IMG_PREC_4_TO_5 = 0,
    IMG_PREC_4_TO_6 = 16,
    IMG_PREC_4_TO_8 = 32,
    IMG_PREC_5_TO_4 = 48,
    IMG_PREC_5_TO_6 = 80,
    IMG_PREC_5_TO_8 = 112,
    IMG_PREC_6_TO_4 = 144,
    IMG_PREC_6_TO_5 = 208,
    IMG_PREC_6_TO_8 = 272,
    IMG_PREC_8_TO_4 = 336,
    IMG_PREC_8_TO_5 = 592,
    IMG_PREC_8_TO_6 = 848,
    IMG_PREC_ENTRIES = 1104,
};

extern const std::array<uint32_t, IMG_PREC_ENTRIES> g_imgPrecTable;

// Checks every entry against its rule; a mismatch stops the program.
void ImgPrecValidate();
