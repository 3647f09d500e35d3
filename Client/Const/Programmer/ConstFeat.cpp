#include "Client/Const/Programmer/ConstFeat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstFeat.inc"

static_assert(arrsize(s_featData) == CONST_FEATS);

const ConstFeatData* ConstFeatGet(unsigned feat) {
    unsigned index = feat;
    ASSERT(index < arrsize(s_featData));
    return &s_featData[index];
}

const ConstFeatData* ConstFeatFind(uint32_t feat) {
    return feat < arrsize(s_featData) ? &s_featData[feat] : nullptr;
}
