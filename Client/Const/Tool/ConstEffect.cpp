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
    // The hole's row holds no effect: its index is the table's count.
    if (effect >= arrsize(s_effect) || s_effect[effect].index != effect)
        return nullptr;
    return &s_effect[effect];
}
