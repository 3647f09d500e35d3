#include "Client/Const/Programmer/ConstFont.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstFont.inc"

static_assert(arrsize(s_font) == CONST_FONTS && arrsize(s_charRange) == CONST_FONT_RANGES);

const ConstFontData* ConstFontGet(unsigned index) {
    ASSERT(index < arrsize(s_font));
    return &s_font[index];
}

const ConstCharRange* ConstFontGetCharRanges() {
    return s_charRange;
}
