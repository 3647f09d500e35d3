#include "Client/Const/Tool/ConstHero.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstHero.inc"

static_assert(arrsize(s_heroClientData) == CONST_HEROES);

const ConstHeroClientData* ConstHeroGetData(unsigned hero) {
    unsigned index = hero;
    ASSERT(index < arrsize(s_heroClientData));
    return &s_heroClientData[index];
}

const ConstHeroClientData* ConstHeroFindData(uint32_t hero) {
    return hero < arrsize(s_heroClientData) ? &s_heroClientData[hero] : nullptr;
}
