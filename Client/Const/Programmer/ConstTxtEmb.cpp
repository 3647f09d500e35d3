#include "Client/Const/Programmer/ConstTxtEmb.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLocale.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstTxtEmb.inc"

static_assert(arrsize(s_textEmb) == TEXTEMBS);

unsigned ConstTxtEmbChooseVariant(int codePageKind, int language) {
    switch (codePageKind) {
    case 1:
        return language >= 2 && language <= 5 ? (unsigned)language : 0;
    case 2:
        return language == 1 ? 1 : 0;
    case 3:
        return language == 6 ? 6 : 0;
    case 4:
        return language == 7 ? 7 : 0;
    case 5:
        return language == 8 ? 8 : 0;
    case 6:
        return language == 9 ? 9 : 0;
    case 7:
        return language == 10 ? 10 : 0;
    default:
        return 0;
    }
}

const char* ConstTxtEmbGetVariant(unsigned textEmb, unsigned variant) {
    ASSERT(textEmb < TEXTEMBS);
    ASSERT(variant < CONST_TXT_EMB_VARIANTS);
    return s_textEmb[textEmb].text[variant];
}

const char* ConstTxtEmbGet(unsigned textEmb) {
    ASSERT(textEmb < TEXTEMBS);
    return s_textEmb[textEmb].text[ConstTxtEmbChooseVariant(OsGetAnsiCodePageKind(), OsGetUserLanguage())];
}
