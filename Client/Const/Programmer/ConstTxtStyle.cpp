#include "Client/Const/Programmer/ConstTxtStyle.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstTxtStyle.inc"

static_assert(arrsize(s_textStyle) == CONST_TEXT_STYLES);

const ConstTextStyle* ConstTxtStyleGet(unsigned index) {
    ASSERT(index < arrsize(s_textStyle));
    return &s_textStyle[index];
}
