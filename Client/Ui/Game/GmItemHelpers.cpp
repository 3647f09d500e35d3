#include "Client/Ui/Game/GmItemHelpers.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Item/Cli/ItCliApi.h"

bool GmItemEquipMaskHasArmor(uint32_t equipMask) {
    ASSERT(equipMask == (equipMask & EQUIP_MASK_ALL));
    return (equipMask & (EQUIP_MASK_ALL & ~EQUIP_MASK_WEAPONS)) != 0;
}

bool GmItemEquipMaskHasWeapon(uint32_t equipMask) {
    ASSERT(equipMask == (equipMask & EQUIP_MASK_ALL));
    return (equipMask & EQUIP_MASK_WEAPONS) != 0;
}

uint32_t GmItemGetInventoryAgent(uint32_t inventoryId) {
    ASSERT(inventoryId);
    if (ItemCliHasInventory() && inventoryId == ItemCliGetInventoryId())
        return CharCliAgentGetControlled();
    uint32_t cookie = 0;
    while (const CharHeroEntry* hero = CharCliHeroEnum(&cookie))
        if (hero->inventoryId == inventoryId)
            return hero->agent;
    return 0;
}

uint32_t GmItemGetAgentInventory(uint32_t agentId) {
    ASSERT(agentId);
    if (agentId == CharCliAgentGetControlled())
        return ItemCliHasInventory() ? ItemCliGetInventoryId() : 0;
    const CharHeroEntry* hero = CharCliHeroGetByAgent(agentId);
    return hero ? hero->inventoryId : 0;
}

GmItemMove GmItemPlanMoveToBag(uint32_t bagType, uint32_t bagWord, uint32_t equippedSlot, uint32_t total,
                               uint32_t quantity) {
    if (bagType != ITEM_IN_NO_BAG && bagWord)
        return GM_ITEM_MOVE_NONE;
    if (equippedSlot != ITEM_NOT_EQUIPPED) {
        ASSERT(quantity == total);
        return GM_ITEM_MOVE_UNEQUIP;
    }
    if (bagType != ITEM_IN_NO_BAG)
        return GM_ITEM_MOVE_BAGGED;
    return quantity == total ? GM_ITEM_MOVE_WHOLE : GM_ITEM_MOVE_SPLIT;
}

GmItemMove GmItemMoveToBag(uint32_t sourceItemId, uint32_t quantity, uint32_t targetBag, uint32_t targetSlot) {
    ASSERT(sourceItemId);
    ASSERT(ItemCliValidate(sourceItemId));
    ASSERT(quantity);
    ASSERT(targetBag < ITEM_BAG_SLOTS);
    uint32_t bagType = ITEM_IN_NO_BAG, bagWord = 0;
    ItemCliGetBagLocation(sourceItemId, &bagType, &bagWord);
    GmItemMove move = GmItemPlanMoveToBag(bagType, bagWord, ItemCliGetEquippedSlot(sourceItemId),
                                          ItemCliGetQuantity(sourceItemId), quantity);
    switch (move) {
    case GM_ITEM_MOVE_BAGGED: ItemCliCloseBag(sourceItemId, (int32_t)targetBag, targetSlot); break;
    case GM_ITEM_MOVE_WHOLE: ItemCliMoveToBag(sourceItemId, (int32_t)targetBag, targetSlot); break;
    case GM_ITEM_MOVE_SPLIT: ItemCliSplitStack(sourceItemId, quantity, (int32_t)targetBag, targetSlot); break;
    case GM_ITEM_MOVE_UNEQUIP:
        // The character client's unequip request is not written yet: the move is refused, logged.
        LogWrite(LOG_TYPE_ERROR, "GmItemMoveToBag: item %u is equipped; unequipping into a bag is not available",
                 sourceItemId);
        break;
    case GM_ITEM_MOVE_NONE: break;
    }
    return move;
}
