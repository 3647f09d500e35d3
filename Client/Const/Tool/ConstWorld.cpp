#include "Client/Const/Tool/ConstWorld.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstWorld.inc"

static_assert(arrsize(s_worldData) == WORLDS);

const ConstWorldData* ConstWorldGetData(unsigned world) {
    unsigned index = world;
    ASSERT(index < arrsize(s_worldData));
    return &s_worldData[index];
}
