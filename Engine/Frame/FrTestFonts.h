#pragma once
// The screen tests' fonts: the glyph fixtures of the font converter's tests registered as
// frame fonts, and text style 0 of group 0 in a light cream. The test target defines
// MG_FONT_FIXTURES as the fixtures' folder.

#include "Engine/Frame/FrFont.h"

#include <string>

inline std::u16string FrameTestWide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// One fixture size (file "Latin22x21" with extent {22, 21}, say) as a level of group 0,
// from its two range files.
inline void FrameTestRegisterFontLevel(uint32_t level, const char* file, Coord2u extent) {
    std::u16string names[2];
    const char16_t* pointers[2];
    const char* ranges[2] = {"_0021.fnt", "_00A1.fnt"};
    for (int i = 0; i < 2; ++i) {
        names[i] = FrameTestWide(std::string(MG_FONT_FIXTURES) + "/" + file + ranges[i]);
        pointers[i] = names[i].c_str();
    }
    const FrameFontRange spans[2] = {{0x21, 0xA1}, {0xA1, 0x100}};
    FrameFontRegister(0, level, 0, 0, extent, 2, pointers, spans, 0);
}

inline void FrameTestRegisterTextStyle() {
    FrameRegisterTextStyle(0, 0, 0, 0xFFF0E0C0, nullptr);
}

// The fixture font at its three sizes as levels 0 to 2 of group 0, and style 0 in it.
inline void FrameTestRegisterFonts() {
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterFontLevel(1, "Latin22x21", {22, 21});
    FrameTestRegisterFontLevel(2, "Latin33x33", {33, 33});
    FrameTestRegisterTextStyle();
}
