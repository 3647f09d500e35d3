#include "Client/Const/Tool/ConstTitle.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstTitle.inc"

static_assert(arrsize(s_titleClientData) == CONST_TITLES);

const ConstTitleClientData* ConstTitleGetData(unsigned title) {
    unsigned index = title;
    ASSERT(index < arrsize(s_titleClientData));
    return &s_titleClientData[index];
}

const ConstTitleClientData* ConstTitleFindData(uint32_t title) {
    return title < arrsize(s_titleClientData) ? &s_titleClientData[title] : nullptr;
}
