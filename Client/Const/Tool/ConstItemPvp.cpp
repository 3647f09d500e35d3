#include "Client/Const/Tool/ConstItemPvp.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstItemPvp.inc"

static_assert(arrsize(s_itemPvpItem) == ITEM_PVP_ITEM_COUNT && arrsize(s_itemPvpUnlock) == ITEM_PVP_UNLOCK_COUNT);

const ConstItemPvpItem* ConstItemPvpGetItem(unsigned index) {
    ASSERT(index < ITEM_PVP_ITEM_COUNT);
    return &s_itemPvpItem[index];
}

const ConstItemPvpUnlock* ConstItemPvpGetUnlock(unsigned unlockIndex) {
    ASSERT(unlockIndex < ITEM_PVP_UNLOCK_COUNT);
    return &s_itemPvpUnlock[unlockIndex];
}

const ConstItemPvpItem* ConstItemPvpFindItem(uint32_t index) {
    return index < ITEM_PVP_ITEM_COUNT ? &s_itemPvpItem[index] : nullptr;
}

const ConstItemPvpUnlock* ConstItemPvpFindUnlock(uint32_t unlockIndex) {
    return unlockIndex < ITEM_PVP_UNLOCK_COUNT ? &s_itemPvpUnlock[unlockIndex] : nullptr;
}
