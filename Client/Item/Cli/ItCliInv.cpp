// Inventories: bag slots, the equipped bag, the held item, weapon sets and gold.

#include "Client/Item/Cli/ItCliInv.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/Cli/ItCliPvp.h"
#include "Client/Ui/UiMsg.h"

using namespace ItemClient;

CInventory* IItemCliInvFind(ItemCliContext* context, uint32_t inventoryId) {
    auto it = context->inventoryTable.find(inventoryId);
    return it == context->inventoryTable.end() ? nullptr : it->second;
}

CInventory* IItemCliInvCreate(ItemCliContext* context, uint32_t inventoryId, bool notPlayer) {
    ASSERT_MSG(!IItemCliInvFind(context, inventoryId), "!inventory");
    CInventory* inventory = new CInventory;
    inventory->inventoryId = inventoryId;
    inventory->notPlayer = notPlayer ? 1 : 0;
    context->inventoryTable[inventoryId] = inventory;
    if (!notPlayer)
        context->playerInventory = inventory;
    return inventory;
}

void IItemCliInvFree(ItemCliContext* context, CInventory* inventory) {
    if (context->playerInventory == inventory)
        context->playerInventory = nullptr;
    // Nothing is announced: the windows drop the whole inventory. Its sets let their items go
    // first, and it leaves the table, so that the items of its bags find no set of it.
    for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set) {
        for (CItem*& item : inventory->weaponSets[set]) {
            if (item)
                item->equipSetMask &= ~(1u << set);
            item = nullptr;
        }
    }
    context->inventoryTable.erase(inventory->inventoryId);
    for (CBag*& bag : inventory->bags) {
        if (bag) {
            bag->inventory = nullptr;
            IItemCliBagFree(context, bag);
            bag = nullptr;
        }
    }
    // The equipped bag stays in the bag table, without its inventory.
    if (inventory->bagEquip)
        inventory->bagEquip->inventory = nullptr;
    IItemCliPvpFree(inventory);
    delete inventory;
}

bool IItemCliInvAttachBag(CInventory* inventory, CBag* bag) {
    if (bag->type == ITEM_BAG_TYPE_EQUIP) {
        if (inventory->bagEquip)
            return false;
        inventory->bagEquip = bag;
    } else {
        if (bag->bagSlot >= ITEM_BAG_SLOTS || inventory->bags[bag->bagSlot])
            return false;
        inventory->bags[bag->bagSlot] = bag;
    }
    if (bag->type == ITEM_BAG_TYPE_STORAGE)
        ++inventory->storageBagCount;
    bag->inventory = inventory;
    for (CItem* item : bag->slots) {
        if (item)
            item->internalFlags |= ITEM_FLAG_INTERNAL_INVENTORY;
    }
    if (bag->type == ITEM_BAG_TYPE_BASIC) {
        IItemCliBroadcast(UI_MSG_INVENTORY_BAG_ADDED,
                          {inventory->inventoryId, bag->bagSlot, bag->ownItem ? bag->ownItem->itemId : 0});
        for (uint32_t slot = 0; slot < bag->slots.size(); ++slot) {
            if (CItem* item = bag->slots[slot])
                IItemCliBroadcast(UI_MSG_ITEM_ADDED, {inventory->inventoryId, item->itemId, bag->bagSlot, slot});
        }
    }
    return true;
}

void IItemCliInvDetachBag(CInventory* inventory, CBag* bag) {
    if (bag->ownItem)
        bag->ownItem->ownBag = nullptr;
    bag->ownItem = nullptr;
    for (CItem* item : bag->slots) {
        if (item) {
            item->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
            IItemCliLeaveWeaponSets(item);
        }
    }
    if (bag->type == ITEM_BAG_TYPE_EQUIP) {
        if (inventory->bagEquip == bag)
            inventory->bagEquip = nullptr;
    } else if (bag->bagSlot < ITEM_BAG_SLOTS && inventory->bags[bag->bagSlot] == bag) {
        inventory->bags[bag->bagSlot] = nullptr;
    }
    if (bag->type == ITEM_BAG_TYPE_STORAGE && inventory->storageBagCount)
        --inventory->storageBagCount;
    bag->inventory = nullptr;
    if (bag->type == ITEM_BAG_TYPE_BASIC) {
        for (uint32_t slot = 0; slot < bag->slots.size(); ++slot) {
            if (CItem* item = bag->slots[slot])
                IItemCliBroadcast(UI_MSG_ITEM_REMOVED, {inventory->inventoryId, item->itemId, bag->bagSlot, slot});
        }
        IItemCliBroadcast(UI_MSG_INVENTORY_BAG_REMOVED, {inventory->inventoryId, bag->bagSlot});
    }
}

uint32_t IItemCliInvShownState(const CInventory* inventory, uint32_t slot) {
    if (slot == 0)
        return inventory->heldItem ? 0 : 1;
    if (slot == 1) {
        if (inventory->heldItem)
            return 0;
        const CItem* mainHand = inventory->bagEquip && !inventory->bagEquip->slots.empty()
                                    ? inventory->bagEquip->slots[0]
                                    : nullptr;
        return mainHand && (mainHand->data.flags & ITEM_FLAG_TWO_HANDED) ? 0 : 1;
    }
    return 1;
}

void IItemCliInvAnnounceHand(CInventory* inventory, uint32_t hand) {
    CBag* equip = inventory->bagEquip;
    if (equip && hand < equip->slots.size() && equip->slots[hand])
        IItemCliBroadcast(UI_MSG_ITEM_EQUIPPED, {inventory->inventoryId, equip->slots[hand]->itemId, hand,
                                                 IItemCliInvShownState(inventory, hand)});
    if (hand == 0 && inventory->heldItem && inventory->heldItem->data.type == ITEM_TYPE_HELD)
        IItemCliBroadcast(UI_MSG_ITEM_EQUIPPED, {inventory->inventoryId, inventory->heldItem->itemId, 0, 1});
}

void IItemCliInvSetHeld(CInventory* inventory, CItem* item) {
    inventory->heldItem = item;
    IItemCliInvAnnounceHand(inventory, 0);
    IItemCliInvAnnounceHand(inventory, 1);
}

void IItemCliInvSetWeaponSet(CInventory* inventory, uint32_t set, CItem* mainHand, CItem* offHand) {
    if (inventory->notPlayer || set >= ITEM_PLAYER_EQUIP_SETS)
        return;
    CItem* wanted[2] = {mainHand, offHand};
    for (unsigned hand = 0; hand < 2; ++hand) {
        CItem* current = inventory->weaponSets[set][hand];
        if (current == wanted[hand])
            continue;
        if (current) {
            current->equipSetMask &= ~(1u << set);
            IItemCliBroadcast(UI_MSG_EQUIP_SET_UPDATE, {inventory->inventoryId, current->itemId, current->equipSetMask});
        }
        if (wanted[hand]) {
            wanted[hand]->equipSetMask |= 1u << set;
            IItemCliBroadcast(UI_MSG_EQUIP_SET_UPDATE,
                              {inventory->inventoryId, wanted[hand]->itemId, wanted[hand]->equipSetMask});
        }
        inventory->weaponSets[set][hand] = wanted[hand];
    }
    IItemCliBroadcast(UI_MSG_EQUIP_SET_CHANGED, {inventory->inventoryId, set});
}

void IItemCliInvSetActiveSet(CInventory* inventory, uint32_t set) {
    if (inventory->notPlayer || set >= ITEM_PLAYER_EQUIP_SETS || inventory->activeWeaponSet == set)
        return;
    inventory->activeWeaponSet = set;
    IItemCliBroadcast(UI_MSG_EQUIP_SET_ACTIVE, {inventory->inventoryId, set});
}

void IItemCliInvRefreshActiveSet(CInventory* inventory) {
    CBag* equip = inventory->bagEquip;
    CItem* hands[2] = {};
    for (unsigned hand = 0; equip && hand < 2 && hand < equip->slots.size(); ++hand)
        hands[hand] = equip->slots[hand];
    IItemCliInvSetWeaponSet(inventory, inventory->activeWeaponSet, hands[0], hands[1]);
}
