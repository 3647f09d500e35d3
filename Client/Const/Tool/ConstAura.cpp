#include "Client/Const/Tool/ConstAura.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstAura.inc"

static_assert(arrsize(s_aura) == CONST_AURAS);

const ConstAuraData* ConstAuraGetData(unsigned aura) {
    unsigned index = aura;
    ASSERT(index < arrsize(s_aura));
    return &s_aura[index];
}

const ConstAuraData* ConstAuraFindData(uint32_t aura) {
    return aura < arrsize(s_aura) ? &s_aura[aura] : nullptr;
}
