#pragma once
// The fonts of the scripts of text languages 0, 1, 6, 7 and 8, one row per language slot,
// face (0 to 4) and style (0 to 7): row = slot x 40 + face x 8 + style. The user interface
// registers every row with the frame framework as the definition of font number "style" at
// size level "face" of language group "language". Each row has a font file per character
// range.

#include <stdint.h>

constexpr unsigned CONST_FONTS = 200;
constexpr unsigned CONST_FONT_RANGES = 13;

struct ConstFontData {
    uint32_t language;
    uint32_t face;
    uint32_t style;
    uint32_t flag;    // effects added to the font's texts: 1 (bold) only in language 1, style 2
    uint32_t height;  // the cell width in pixels
    uint32_t size;    // the cell height in pixels
    int32_t extra;    // the line offset: -1 in the rows of language 0, face 3
    const char16_t* files[CONST_FONT_RANGES];  // archive paths; null: no glyphs in the range
};

// Code points {first, end}: a range serves first <= c < end.
struct ConstCharRange {
    uint32_t first;
    uint32_t end;
};

const ConstFontData* ConstFontGet(unsigned index);
const ConstCharRange* ConstFontGetCharRanges();  // CONST_FONT_RANGES entries
