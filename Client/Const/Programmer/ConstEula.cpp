#include "Client/Const/Programmer/ConstEula.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstEula.inc"

static_assert(arrsize(s_eula) == CONST_EULA_TERRITORIES);

const ConstEulaData* ConstEulaGet(unsigned territory) {
    unsigned index = territory;
    ASSERT(index < arrsize(s_eula));
    ASSERT(s_eula[index].territory == index);
    return &s_eula[index];
}

const ConstEulaData* ConstEulaFind(uint32_t homeRegion) {
    return homeRegion < arrsize(s_eula) ? ConstEulaGet(homeRegion) : nullptr;
}
