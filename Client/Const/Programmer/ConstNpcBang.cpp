#include "Client/Const/Programmer/ConstNpcBang.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstNpcBang.inc"

static_assert(arrsize(s_npcBang) == CONST_NPC_BANGS);

const ConstNpcBangData* ConstNpcBangGet(unsigned marker) {
    unsigned index = marker;
    ASSERT(index < arrsize(s_npcBang));
    return &s_npcBang[index];
}

const ConstNpcBangData* ConstNpcBangFind(uint32_t marker) {
    return marker < arrsize(s_npcBang) ? &s_npcBang[marker] : nullptr;
}
