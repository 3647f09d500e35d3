#pragma once
// Writes glyph records (Engine/Gr/Fnt/FntGlyph.h): whole glyphs from their level nibbles,
// and, nibble by nibble, the malformed records the reader must refuse. The font tool
// writes its committed sets with the same encoder.

#include <stdint.h>
#include <stddef.h>
#include <vector>

// Nibbles, low one of each byte first; Bytes() pads the last byte with 0.
class TestFontNibbles {
public:
    void Put(uint32_t nibble);
    // A variable number in its shortest form (below 2048).
    void PutVariable(uint32_t value);
    // A run length (at least 1).
    void PutRun(uint32_t length);
    std::vector<uint8_t> Bytes() const;
    size_t Count() const { return m_nibbles.size(); }

private:
    std::vector<uint8_t> m_nibbles;
};

constexpr int TEST_FONT_TYPE_AUTO = -1;

// The record of a glyph width x height pixels, its first row top rows below the cell's top;
// levels holds one level nibble (0-15) per pixel, row by row. Auto picks a two-level type
// (0 or 15, by the first pixel) when every pixel is level 0 or 15, else type 1.
std::vector<uint8_t> TestFontRecordEncode(uint32_t top, uint32_t width, uint32_t height,
                                          const std::vector<uint8_t>& levels, int type = TEST_FONT_TYPE_AUTO);
// The level nibble whose coverage is nearest (the lower one on ties).
uint8_t TestFontLevelOf(uint8_t coverage);
