#pragma once
// Frame fonts and text styles: frames name a text style, the style names a font, and the
// font resolves for the current language and interface size. Until fonts are registered
// every style uses the built-in font.

#include <stdint.h>

// The built-in font's line height, in pixels.
constexpr int32_t FRAME_FONT_DEFAULT_HEIGHT = 14;

// The line height of a text style in frame units; style must not be FRAME_TEXT_STYLE_DEFAULT.
float FrameGetTextStyleHeight(int32_t style);
