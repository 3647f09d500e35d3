#include "Client/Const/Programmer/ConstObserve.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"
#include "Engine/Text/Text.h"

#include "Client/Const/Gen/ConstObserve.inc"

static_assert(arrsize(s_categoryName) == OBSERVE_CATEGORIES);

uint32_t ConstObserveGetCategoryNameId(unsigned category) {
    ASSERT(category < arrsize(s_categoryName));
    return s_categoryName[category];
}

uint32_t ConstObserveFindCategoryNameId(uint32_t category) {
    return category < arrsize(s_categoryName) ? s_categoryName[category] : CONST_TEXT_NONE;
}

uint32_t ConstObserveGetSubtypeNameId(uint32_t subtype) {
    return subtype < arrsize(s_subtypeName) ? s_subtypeName[subtype] : CONST_TEXT_NONE;
}

const char16_t* ConstObserveBuildMatchText(uint32_t kind, uint32_t firstCount, uint32_t secondCount) {
    static const uint32_t s_kindText[] = {73504, 73499, 73500, 73501, 73497};
    uint32_t text = kind < arrsize(s_kindText) ? s_kindText[kind] : 73496;
    return TextBuildCodedArgs(text, {{TEXT_PARAM_NUM1, firstCount}, {TEXT_PARAM_NUM2, secondCount}});
}
