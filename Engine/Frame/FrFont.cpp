#include "Engine/Frame/FrFont.h"

#include "Engine/Frame/FrFrame.h"

float FrameGetTextStyleHeight(int32_t style) {
    FRAME_CHECK(style != FRAME_TEXT_STYLE_DEFAULT, "style != FRAME_TEXT_STYLE_DEFAULT");
    // No font is registered yet: every style draws with the built-in font.
    return (float)FRAME_FONT_DEFAULT_HEIGHT * FrameGetUnitsPerPixel();
}
