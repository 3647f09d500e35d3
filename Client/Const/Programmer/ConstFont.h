#pragma once
// The fonts of the scripts of text languages 0, 1, 6, 7 and 8, one row per language slot,
// face (0 to 4) and style (0 to 7): row = slot x 40 + face x 8 + style. Each row has a font
// file per character range; the user interface registers every row with the frame
// framework.

#include <stdint.h>

constexpr unsigned CONST_FONTS = 200;
constexpr unsigned CONST_FONT_RANGES = 13;

struct ConstFontData {
    uint32_t language;
    uint32_t face;
    uint32_t style;
    uint32_t flag;    // 1 only in the rows of language 1, style 2
    uint32_t height;  // height and size go on together
    uint32_t size;
    int32_t extra;    // -1 in the rows of language 0, face 3
    const char16_t* files[CONST_FONT_RANGES];  // archive paths; null: no glyphs in the range
};

// Code points {first, end}; whether end is inclusive is the font registry's matter.
struct ConstCharRange {
    uint32_t first;
    uint32_t end;
};

const ConstFontData* ConstFontGet(unsigned index);
const ConstCharRange* ConstFontGetCharRanges();  // CONST_FONT_RANGES entries
