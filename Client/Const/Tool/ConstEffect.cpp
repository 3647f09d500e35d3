#include "Client/Const/Tool/ConstEffect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstEffect.inc"

static_assert(arrsize(s_effect) == CONST_EFFECTS);

const ConstEffectData* ConstEffectGetData(unsigned effect) {
    unsigned index = effect;
    ASSERT(index < arrsize(s_effect));
    return &s_effect[index];
}

const ConstEffectData* ConstEffectFindData(uint32_t effect) {
    return effect < arrsize(s_effect) ? &s_effect[effect] : nullptr;
}
