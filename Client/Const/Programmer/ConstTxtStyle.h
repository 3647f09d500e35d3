#pragma once
// The text styles the user interface registers with the frame framework.

#include <stdint.h>

constexpr unsigned CONST_TEXT_STYLES = 15;

struct ConstTextStyle {
    uint32_t id;
    uint32_t fontStyle;  // the style (0 to 7) of the font rows used
    uint32_t flags;      // passed to the frame framework
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    const char16_t* name;  // empty for unnamed styles
};

const ConstTextStyle* ConstTxtStyleGet(unsigned index);

// The colour as it is handed on: 0xFF000000 | red << 16 | green << 8 | blue.
inline uint32_t ConstTxtStyleGetColor(const ConstTextStyle& style) {
    return 0xFF000000u | style.red << 16 | style.green << 8 | style.blue;
}
