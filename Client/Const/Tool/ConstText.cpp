#include "Client/Const/Tool/ConstText.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstText.inc"

static_assert(arrsize(s_fileId) == CONST_TEXT_LANGUAGES && arrsize(s_fileId[0]) == CONST_TEXT_FILES);
static_assert(arrsize(s_securityBits) == (CONST_TEXT_STRINGS + 31) / 32);

const char16_t* const* ConstTextGetLanguageFiles(unsigned language) {
    unsigned index = language;
    ASSERT(index < arrsize(s_fileId));
    return s_fileId[index];
}

const uint32_t* ConstTextGetSecurityBits() {
    return s_securityBits;
}
