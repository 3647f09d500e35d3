// Bags and the items in their slots.

#include "Client/Item/Cli/ItCliBag.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

using namespace ItemClient;

void IItemCliBroadcast(uint32_t msgId, std::initializer_list<uint32_t> payload) {
    uint32_t words[8] = {};
    unsigned i = 0;
    for (uint32_t word : payload)
        words[i++] = word;
    FrameBroadcastMessage(msgId, (uintptr_t)words, 0);
}

CBag* IItemCliBagFind(ItemCliContext* context, uint32_t bagId) {
    for (CBag* bag : context->bagArray) {
        if (bag && bag->bagId == bagId)
            return bag;
    }
    return nullptr;
}

uint32_t IItemCliBagSlotOfType(uint32_t type, uint32_t bagSlot) {
    switch (type) {
        case ITEM_BAG_TYPE_BASIC:
        case ITEM_BAG_TYPE_STORAGE:
            return bagSlot;
        case ITEM_BAG_TYPE_SLOT6:
            return 6;
        case ITEM_BAG_TYPE_SLOT5:
            return 5;
        default:
            return ITEM_BAG_SLOT_NONE;
    }
}

CBag* IItemCliBagCreate(ItemCliContext* context, uint32_t type, uint32_t bagSlot, uint32_t bagId,
                        uint32_t slotCount, uint32_t ownItemId) {
    if (CBag* old = IItemCliBagFind(context, bagId))
        IItemCliBagFree(context, old);
    CBag* bag = new (PoolAlloc(&context->bagPool, sizeof(CBag), "ItemClient::CBag")) CBag();
    bag->type = type;
    bag->bagSlot = IItemCliBagSlotOfType(type, bagSlot);
    bag->bagId = bagId;
    bag->ownItem = context->itemTable.Get(ownItemId);
    bag->itemCount = 0;
    bag->inventory = nullptr;
    bag->slots.assign(slotCount, nullptr);
    if (bag->ownItem) {
        // An item opens one bag at a time.
        if (bag->ownItem->ownBag)
            bag->ownItem->ownBag->ownItem = nullptr;
        bag->ownItem->ownBag = bag;
        bag->ownItem->internalFlags |= ITEM_FLAG_INTERNAL_INVENTORY;
    }
    for (CBag*& at : context->bagArray) {
        if (!at) {
            at = bag;
            return bag;
        }
    }
    context->bagArray.push_back(bag);
    return bag;
}

void IItemCliBagFree(ItemCliContext* context, CBag* bag) {
    if (bag->inventory)
        IItemCliInvDetachBag(bag->inventory, bag);
    // The items still in it are the server's to move; until it does they lie nowhere.
    for (CItem* item : bag->slots) {
        if (item)
            IItemCliBagTakeOut(item);
    }
    if (bag->ownItem)
        bag->ownItem->ownBag = nullptr;
    for (CBag*& at : context->bagArray) {
        if (at == bag)
            at = nullptr;
    }
    bag->~CBag();
    PoolFree(&context->bagPool, bag);
}

void IItemCliBagFreeAll(ItemCliContext* context) {
    for (CBag* bag : context->bagArray) {
        if (bag)
            IItemCliBagFree(context, bag);
    }
    context->bagArray.clear();
    PoolFreeAll(&context->bagPool);
}

uint32_t IItemCliBagSlotOf(const CBag* bag) {
    return bag->type == ITEM_BAG_TYPE_EQUIP ? ITEM_BAG_SLOT_NONE : bag->bagSlot;
}

static uint32_t InventoryId(const CBag* bag) {
    return bag->inventory ? bag->inventory->inventoryId : 0;
}

void IItemCliBagAdd(CBag* bag, CItem* item, uint32_t slot) {
    ASSERT_MSG(slot < bag->slots.size() && !bag->slots[slot], "!bagParent->GetItem(slot)");
    ASSERT(!item->containingBag);
    bag->slots[slot] = item;
    ++bag->itemCount;
    item->containingBag = bag;
    item->slot = (uint8_t)slot;
    item->internalFlags |= ITEM_FLAG_INTERNAL_INVENTORY;
    switch (bag->type) {
        case ITEM_BAG_TYPE_EQUIP:
            if (bag->inventory) {
                IItemCliBroadcast(UI_MSG_ITEM_EQUIPPED, {InventoryId(bag), item->itemId, slot,
                                                         IItemCliInvShownState(bag->inventory, slot)});
                if (slot <= 1) {
                    IItemCliInvAnnounceHand(bag->inventory, 1 - slot);
                    IItemCliInvRefreshActiveSet(bag->inventory);
                }
            }
            break;
        case ITEM_BAG_TYPE_BASIC:
        case ITEM_BAG_TYPE_SLOT6:
        case ITEM_BAG_TYPE_STORAGE:
        case ITEM_BAG_TYPE_SLOT5:
            IItemCliBroadcast(UI_MSG_ITEM_ADDED, {InventoryId(bag), item->itemId, bag->bagSlot, slot});
            break;
        default:
            break;
    }
}

void IItemCliBagRemove(CItem* item) {
    CBag* bag = item->containingBag;
    ASSERT_MSG(bag, "bag");
    uint32_t slot = item->slot;
    ASSERT_MSG(slot < bag->slots.size() && bag->slots[slot] == item, "bag->GetItem(slot) == item");
    bag->slots[slot] = nullptr;
    --bag->itemCount;
    item->containingBag = nullptr;
    item->slot = 0;
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
    uint32_t inventoryId = InventoryId(bag);
    if (bag->type == ITEM_BAG_TYPE_EQUIP) {
        IItemCliBroadcast(UI_MSG_ITEM_UNEQUIPPED, {inventoryId, item->itemId, slot});
        if (slot <= 1 && bag->inventory)
            IItemCliInvAnnounceHand(bag->inventory, 1 - slot);
    }
    if (bag->type >= ITEM_BAG_TYPE_BASIC && bag->type <= ITEM_BAG_TYPE_SLOT5)
        IItemCliBroadcast(UI_MSG_ITEM_REMOVED, {inventoryId, item->itemId, IItemCliBagSlotOf(bag), slot});
    if (bag->type == ITEM_BAG_TYPE_EQUIP && slot <= 1 && bag->inventory)
        IItemCliInvRefreshActiveSet(bag->inventory);
}

void IItemCliBagTakeOut(CItem* item) {
    item->containingBag = nullptr;
    item->slot = 0;
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_INVENTORY;
    IItemCliLeaveWeaponSets(item);
}

void IItemCliLeaveWeaponSets(CItem* item, bool always) {
    if (!item->equipSetMask && !always)
        return;
    // Every inventory that holds the item in a set lets it go: the server may have named it in
    // more than one, and none may keep a pointer to it.
    ItemCliContext* context = IItemCliGetContext();
    for (auto& entry : context->inventoryTable) {
        CInventory* inventory = entry.second;
        for (uint32_t set = 0; set < ITEM_PLAYER_EQUIP_SETS; ++set) {
            CItem* mainHand = inventory->weaponSets[set][0];
            CItem* offHand = inventory->weaponSets[set][1];
            if (mainHand == item || offHand == item)
                IItemCliInvSetWeaponSet(inventory, set, mainHand == item ? nullptr : mainHand,
                                        offHand == item ? nullptr : offHand);
        }
    }
    item->equipSetMask = 0;
}
