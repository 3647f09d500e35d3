#include "Client/Const/Programmer/ConstGlow.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstGlow.inc"

static_assert(arrsize(s_glow) == CONST_GLOWS && sizeof(ConstGlowData) == 8);

const ConstGlowData* ConstGlowGet(unsigned glow) {
    unsigned index = glow;
    ASSERT(index < arrsize(s_glow));
    return &s_glow[index];
}

const ConstGlowData* ConstGlowFind(uint32_t glow) {
    return glow < arrsize(s_glow) ? &s_glow[glow] : nullptr;
}
