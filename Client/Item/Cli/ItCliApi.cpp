// The item client's bag and inventory accessors and its requests to the game server.

#include "Client/Item/Cli/ItCliApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Item/Cli/ItCliMsg.h"
#include "Net/Msg/MsgModule.h"

using namespace ItemClient;

static CInventory* NeedInventory(uint32_t inventoryId) {
    CInventory* inventory = IItemCliInvFind(IItemCliGetContext(), inventoryId);
    ASSERT_MSG(inventory, "inventory");
    return inventory;
}

bool ItemCliValidateInventory(uint32_t inventoryId) {
    return IItemCliInvFind(IItemCliGetContext(), inventoryId) != nullptr;
}

uint32_t ItemCliGetPlayerInventory() {
    CInventory* inventory = IItemCliGetContext()->playerInventory;
    return inventory ? inventory->inventoryId : 0;
}

uint32_t ItemCliGetBagId(uint32_t inventoryId, uint32_t bagSlot) {
    ASSERT_MSG(bagSlot < ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
    CBag* bag = NeedInventory(inventoryId)->bags[bagSlot];
    return bag ? bag->bagId : 0;
}

uint32_t ItemCliGetBagItem(uint32_t bagId, uint32_t slot) {
    CBag* bag = IItemCliBagFind(IItemCliGetContext(), bagId);
    if (!bag || slot >= bag->slots.size() || !bag->slots[slot])
        return 0;
    return bag->slots[slot]->itemId;
}

uint32_t ItemCliGetHeldItem(uint32_t inventoryId) {
    CItem* item = NeedInventory(inventoryId)->heldItem;
    return item ? item->itemId : 0;
}

// The player's inventory

static CInventory* NeedPlayerInventory() {
    CInventory* inventory = IItemCliGetContext()->playerInventory;
    ASSERT_MSG(inventory, "inventory");
    return inventory;
}

// The bag in a bag slot of the player's inventory; 21 is the equipped bag.
static CBag* PlayerBag(int32_t bagSlot) {
    CInventory* inventory = NeedPlayerInventory();
    ASSERT_MSG(bagSlot >= 0, "bagSlot >= 0");
    if (bagSlot == (int32_t)ITEM_BAG_SLOT_NONE)
        return inventory->bagEquip;
    ASSERT_MSG(bagSlot < (int32_t)ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
    return inventory->bags[bagSlot];
}

bool ItemCliHasInventory() {
    return IItemCliGetContext()->playerInventory != nullptr;
}

uint32_t ItemCliGetInventoryId() {
    return NeedPlayerInventory()->inventoryId;
}

uint32_t ItemCliGetGold() {
    return NeedPlayerInventory()->goldCarried;
}

uint32_t ItemCliGetGoldStorage() {
    return NeedPlayerInventory()->goldStorage;
}

uint32_t ItemCliGetStorageBagCount() {
    return NeedPlayerInventory()->storageBagCount;
}

uint32_t ItemCliGetActiveWeaponSet() {
    return NeedPlayerInventory()->activeWeaponSet;
}

void ItemCliGetWeaponSet(uint32_t set, uint32_t pair[2]) {
    ASSERT_MSG(set < ITEM_PLAYER_EQUIP_SETS, "set < ITEM_PLAYER_EQUIP_SETS");
    CItem* const* hands = NeedPlayerInventory()->weaponSets[set];
    pair[0] = hands[0] ? hands[0]->itemId : 0;
    pair[1] = hands[1] && !(hands[0] && (hands[0]->data.flags & ITEM_FLAG_TWO_HANDED)) ? hands[1]->itemId : 0;
}

uint32_t ItemCliGetBag(int32_t bagSlot) {
    if (bagSlot == -1)
        return 0;
    CBag* bag = PlayerBag(bagSlot);
    return bag ? bag->bagId : 0;
}

uint32_t ItemCliGetBagItemCount(int32_t bagSlot) {
    CBag* bag = PlayerBag(bagSlot);
    return bag ? bag->itemCount : 0;
}

uint32_t ItemCliGetBagItemId(int32_t bagSlot) {
    CBag* bag = PlayerBag(bagSlot);
    return bag && bag->ownItem ? bag->ownItem->itemId : 0;
}

uint32_t ItemCliGetBagSlotCount(int32_t bagSlot) {
    CBag* bag = PlayerBag(bagSlot);
    return bag ? (uint32_t)bag->slots.size() : 0;
}

void ItemCliGetBagItems(int32_t bagSlot, std::vector<uint32_t>* items) {
    CBag* bag = PlayerBag(bagSlot);
    if (!bag)
        return;
    items->resize(bag->slots.size());
    for (size_t slot = 0; slot < bag->slots.size(); ++slot)
        (*items)[slot] = bag->slots[slot] ? bag->slots[slot]->itemId : 0;
}

uint32_t ItemCliGetInventoryItem(uint32_t definition, uint32_t prevItemId) {
    CInventory* inventory = NeedPlayerInventory();
    // The walk starts just after the previous item's place.
    uint32_t fromBagSlot = ITEM_BAG_SLOT_BASIC_FIRST, fromSlot = 0;
    if (prevItemId) {
        CItem* prev = IItemCliGetContext()->itemTable.Get(prevItemId);
        ASSERT_MSG(prev, "prevItem");
        ASSERT_MSG(prev->containingBag && prev->containingBag->inventory == inventory,
                   "prevItem->GetInventory() == this");
        fromBagSlot = prev->containingBag->bagSlot;
        fromSlot = prev->slot + 1u;
    }
    for (uint32_t bagSlot = fromBagSlot; bagSlot <= ITEM_BAG_SLOT_BASIC_LAST; ++bagSlot, fromSlot = 0) {
        CBag* bag = inventory->bags[bagSlot];
        for (uint32_t slot = fromSlot; bag && slot < bag->slots.size(); ++slot) {
            CItem* item = bag->slots[slot];
            if (item && item->data.definition == definition)
                return item->itemId;
        }
    }
    return 0;
}

uint32_t ItemCliInventoryGetEquipSlot(uint32_t inventoryId, uint32_t slot, uint32_t* shown) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < ITEM_EQUIP_SLOTS");
    CInventory* inventory = NeedInventory(inventoryId);
    CBag* equip = inventory->bagEquip;
    CItem* item = equip && slot < equip->slots.size() ? equip->slots[slot] : nullptr;
    *shown = item && item->IsInInventory() ? IItemCliInvShownState(inventory, slot) : 0;
    return item ? item->itemId : 0;
}

void ItemCliInventoryCollectItems(uint32_t inventoryId, uint32_t max, uint32_t* ids, uint32_t* count) {
    CInventory* inventory = NeedInventory(inventoryId);
    *count = 0;
    auto collect = [&](const CBag* bag) {
        for (const CItem* item : bag->slots) {
            if (item && *count < max)
                ids[(*count)++] = item->itemId;
        }
    };
    for (const CBag* bag : inventory->bags) {
        if (bag && bag->type == ITEM_BAG_TYPE_BASIC)
            collect(bag);
    }
    if (inventory->bagEquip)
        collect(inventory->bagEquip);
}

// Requests

static CItem* NeedItem(uint32_t itemId, const char* text) {
    CItem* item = IItemCliGetContext()->itemTable.Get(itemId);
    ASSERT_MSG(item, text);
    return item;
}

bool ItemCliDestroyItem(uint32_t itemId) {
    NeedItem(itemId, "context->itemTable.Get(itemId)");
    uint32_t record[2] = {ITEM_CS_DESTROY_ITEM, itemId};
    return MsgModuleSend(sizeof(record), record);
}

bool ItemCliOpenBag(uint32_t itemId, int32_t bagSlot) {
    CItem* item = NeedItem(itemId, "item");
    ASSERT_MSG(item->data.type == ITEM_TYPE_BAG, "item->GetType() == ITEM_TYPE_BAG");
    ASSERT_MSG(!item->ownBag, "!item->GetBag()");
    // The windows' -1 (no particular slot) travels as 0.
    uint32_t record[3] = {ITEM_CS_OPEN_BAG, itemId, (uint32_t)(bagSlot + 1) & 0xFF};
    return MsgModuleSend(sizeof(record), record);
}

bool ItemCliSendEquipColor(uint32_t equipSlot, uint32_t color) {
    ASSERT_MSG(equipSlot < ITEM_EQUIP_SLOTS, "equipSlot < ITEM_EQUIP_SLOTS");
    ASSERT_MSG(color < ITEM_COLORS, "color < ITEM_COLORS");
    uint32_t record[3] = {ITEM_CS_EQUIP_COLOR, equipSlot, color};
    return MsgModuleSend(sizeof(record), record);
}

static bool SendWords(std::initializer_list<uint32_t> words) {
    uint32_t record[8] = {};
    unsigned count = 0;
    for (uint32_t word : words)
        record[count++] = word;
    return MsgModuleSend(count * 4, record);
}

// The bag a move or split goes to: bag slot -1 picks the first basic bag with room.
static CBag* TargetBag(int32_t bagSlot) {
    CInventory* inventory = NeedPlayerInventory();
    if (bagSlot < 0) {
        for (uint32_t slot = ITEM_BAG_SLOT_BASIC_FIRST; slot <= ITEM_BAG_SLOT_BASIC_LAST; ++slot) {
            CBag* bag = inventory->bags[slot];
            if (bag && bag->itemCount < bag->slots.size())
                return bag;
        }
        return nullptr;
    }
    ASSERT_MSG(bagSlot < (int32_t)ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
    return inventory->bags[bagSlot];
}

bool ItemCliMoveToBag(uint32_t itemId, int32_t bagSlot, uint32_t slot) {
    CItem* item = NeedItem(itemId, "context->itemTable.Get(itemId)");
    CBag* bag = TargetBag(bagSlot);
    if (!bag || (item->containingBag == bag && item->slot == slot))
        return false;
    return SendWords({ITEM_CS_MOVE_TO_BAG, itemId, bag->bagId, slot});
}

bool ItemCliSplitStack(uint32_t itemId, uint32_t quantity, int32_t bagSlot, uint32_t slot) {
    CItem* item = NeedItem(itemId, "context->itemTable.Get(itemId)");
    CBag* bag = TargetBag(bagSlot);
    if (!bag || (item->containingBag == bag && item->slot == slot) || quantity > item->quantity)
        return false;
    return SendWords({ITEM_CS_SPLIT_STACK, itemId, quantity, bag->bagId, slot});
}

bool ItemCliMoveToStoragePage(uint32_t itemId, uint32_t page, int32_t bagSlot, uint32_t slot) {
    NeedItem(itemId, "context->itemTable.Get(itemId)");
    ASSERT_MSG(page < 18, "page < 18");
    CInventory* inventory = NeedPlayerInventory();
    uint32_t bagId = 0;
    if (bagSlot >= 0 && bagSlot != (int32_t)ITEM_BAG_SLOT_NONE) {
        ASSERT_MSG(bagSlot < (int32_t)ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
        CBag* bag = inventory->bags[bagSlot];
        if (!bag)
            return false;
        bagId = bag->bagId;
    }
    return SendWords({ITEM_CS_MOVE_TO_STORAGE_PAGE, itemId, page, bagId, slot});
}

bool ItemCliCloseBag(uint32_t itemId, int32_t bagSlot, uint32_t slot) {
    CItem* item = NeedItem(itemId, "item");
    ASSERT_MSG(item->data.type == ITEM_TYPE_BAG, "item->GetType() == ITEM_TYPE_BAG");
    ASSERT_MSG(item->ownBag, "item->GetBag()");
    CInventory* inventory = NeedPlayerInventory();
    CBag* bag = bagSlot >= 0 && bagSlot < (int32_t)ITEM_BAG_SLOTS ? inventory->bags[bagSlot] : nullptr;
    // The windows' 255 (no particular slot) travels as 0.
    return SendWords({ITEM_CS_CLOSE_BAG, itemId, bag ? bag->bagId : 0, (slot + 1) & 0xFF});
}

bool ItemCliApplyDyes(uint32_t targetItemId, unsigned count, const uint32_t* dyeItemIds) {
    NeedItem(targetItemId, "context->itemTable.Get(dstItemId)");
    ASSERT_MSG(count > 0, "dyeItemCount > 0");
    ASSERT_MSG(count <= ITEM_DYE_MIX_MAX, "dyeItemCount <= ITEM_DYE_MIX_MAX");
    uint32_t record[2 + 1 + ITEM_DYE_MIX_MAX] = {ITEM_CS_APPLY_DYES, targetItemId, count};
    for (unsigned i = 0; i < count; ++i) {
        NeedItem(dyeItemIds[i], "context->itemTable.Get(dyeItemId[index])");
        record[3 + i] = dyeItemIds[i];
    }
    return MsgModuleSend(sizeof(record), record);
}

bool ItemCliSendMsg101(uint32_t itemId) {
    NeedItem(itemId, "item");
    return SendWords({101, itemId});
}

bool ItemCliSendMsg102(uint32_t sourceItemId, uint32_t targetItemId, uint32_t value) {
    NeedItem(sourceItemId, "srcItemId");
    NeedItem(targetItemId, "dstItemId");
    return SendWords({102, sourceItemId, targetItemId, value & 0xFF});
}

bool ItemCliSendMsg108(uint32_t sourceItemId, uint32_t targetItemId) {
    NeedItem(sourceItemId, "srcItemId");
    NeedItem(targetItemId, "dstItemId");
    return SendWords({108, sourceItemId, targetItemId});
}

bool ItemCliSendMsg109(uint32_t itemId, uint32_t value) {
    NeedItem(itemId, "item");
    return SendWords({109, itemId, value});
}

bool ItemCliSendMsg112(uint32_t itemId) {
    NeedItem(itemId, "item");
    return SendWords({112, itemId});
}

bool ItemCliSendMsg115(int32_t bagSlot) {
    CInventory* inventory = NeedPlayerInventory();
    // Only the bag in bag slot 6 is asked about.
    if (bagSlot != 6 || !inventory->bags[6])
        return false;
    return SendWords({115, inventory->bags[6]->bagId});
}

bool ItemCliSendMsg116(int32_t bagSlot, int32_t value) {
    ASSERT_MSG(bagSlot >= 0, "bagSlot >= 0");
    ASSERT_MSG(value >= 0, "value >= 0");
    CInventory* inventory = NeedPlayerInventory();
    ASSERT_MSG(bagSlot < (int32_t)ITEM_BAG_SLOTS, "bagSlot < ITEM_BAG_SLOTS");
    if (!inventory->bags[bagSlot])
        return false;
    return SendWords({116, (uint32_t)bagSlot, (uint32_t)value & 0xFF});
}

bool ItemCliSendMsg119(uint32_t sourceItemId, uint32_t targetInventoryId, uint32_t targetItemId) {
    ASSERT_MSG(sourceItemId, "sourceItemId");
    ASSERT_MSG(targetInventoryId, "targetInventoryId");
    ASSERT_MSG(targetItemId, "targetItemId");
    NeedInventory(targetInventoryId);
    NeedItem(sourceItemId, "sourceItemId");
    NeedItem(targetItemId, "targetItemId");
    return SendWords({119, targetInventoryId, sourceItemId, targetItemId});
}

bool ItemCliSendMsg120() {
    return SendWords({120});
}

bool ItemCliSendMsg121() {
    return SendWords({121});
}

bool ItemCliSendMsg122() {
    return SendWords({122});
}

bool ItemCliSendMsg123(uint32_t value) {
    return SendWords({123, value & 0xFF});
}

bool ItemCliSendMsg124(uint32_t value1, uint32_t value2) {
    return SendWords({124, value1, value2});
}

bool ItemCliSendMsg126(uint32_t itemId) {
    ASSERT_MSG(itemId, "itemId");
    NeedItem(itemId, "item");
    return SendWords({126, itemId});
}

bool ItemCliSendMsg127(uint32_t value, uint32_t upgradeItemId) {
    ASSERT_MSG(upgradeItemId, "upgradeItemId");
    NeedItem(upgradeItemId, "upgradeItemId");
    return SendWords({127, value & 0xFF, upgradeItemId});
}

bool ItemCliSendMsg128(uint32_t targetInventoryId, uint32_t targetItemId) {
    ASSERT_MSG(targetInventoryId, "targetInventoryId");
    ASSERT_MSG(targetItemId, "targetItemId");
    NeedInventory(targetInventoryId);
    NeedItem(targetItemId, "targetItemId");
    return SendWords({128, targetInventoryId, targetItemId});
}

bool ItemCliSendMsg129() {
    return SendWords({129});
}

bool ItemCliSendMsg130() {
    return SendWords({130});
}
