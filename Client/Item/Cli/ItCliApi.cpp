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

uint32_t ItemCliGetGold(uint32_t inventoryId, bool storage) {
    CInventory* inventory = NeedInventory(inventoryId);
    return storage ? inventory->goldStorage : inventory->goldCarried;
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

uint32_t ItemCliGetBagItemCount(uint32_t bagId) {
    CBag* bag = IItemCliBagFind(IItemCliGetContext(), bagId);
    return bag ? bag->itemCount : 0;
}

uint32_t ItemCliGetHeldItem(uint32_t inventoryId) {
    CItem* item = NeedInventory(inventoryId)->heldItem;
    return item ? item->itemId : 0;
}

uint32_t ItemCliGetActiveWeaponSet(uint32_t inventoryId) {
    return NeedInventory(inventoryId)->activeWeaponSet;
}

void ItemCliGetWeaponSet(uint32_t inventoryId, uint32_t set, uint32_t* mainHand, uint32_t* offHand) {
    ASSERT_MSG(set < ITEM_PLAYER_EQUIP_SETS, "set < ITEM_PLAYER_EQUIP_SETS");
    CItem* const* pair = NeedInventory(inventoryId)->weaponSets[set];
    *mainHand = pair[0] ? pair[0]->itemId : 0;
    *offHand = pair[1] && !(pair[0] && (pair[0]->data.flags & ITEM_FLAG_TWO_HANDED)) ? pair[1]->itemId : 0;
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

static CInventory* NeedPlayerInventory() {
    CInventory* inventory = IItemCliGetContext()->playerInventory;
    ASSERT_MSG(inventory, "inventory");
    return inventory;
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

bool ItemCliSendItemRequest(unsigned msgId, uint32_t itemId, uint32_t value) {
    switch (msgId) {
        case 101:
        case 105:
        case 112:
        case 126:
            ASSERT_MSG(itemId, "itemId");
            NeedItem(itemId, "item");
            return SendWords({msgId, itemId});
        case 109:
            NeedItem(itemId, "item");
            return SendWords({msgId, itemId, value});
        case 127:
            ASSERT_MSG(itemId, "upgradeItemId");
            NeedItem(itemId, "upgradeItemId");
            return SendWords({msgId, value, itemId});
        default:
            ASSERT_SWITCH(msgId);
    }
}

bool ItemCliSendItemPair(unsigned msgId, uint32_t sourceItemId, uint32_t targetItemId, uint32_t value) {
    NeedItem(sourceItemId, "srcItemId");
    NeedItem(targetItemId, "dstItemId");
    if (msgId == 102)
        return SendWords({msgId, sourceItemId, targetItemId, value});
    ASSERT(msgId == 108);
    return SendWords({msgId, sourceItemId, targetItemId});
}

bool ItemCliSendToInventory(uint32_t sourceItemId, uint32_t targetInventoryId, uint32_t targetItemId) {
    ASSERT_MSG(sourceItemId && targetInventoryId && targetItemId, "targetInventoryId");
    NeedInventory(targetInventoryId);
    NeedItem(sourceItemId, "sourceItemId");
    NeedItem(targetItemId, "targetItemId");
    return SendWords({119, targetInventoryId, sourceItemId, targetItemId});
}

bool ItemCliSendInventoryItem(uint32_t targetInventoryId, uint32_t targetItemId) {
    ASSERT_MSG(targetInventoryId && targetItemId, "targetInventoryId");
    NeedInventory(targetInventoryId);
    NeedItem(targetItemId, "targetItemId");
    return SendWords({128, targetInventoryId, targetItemId});
}

bool ItemCliSendBagRequest(int32_t bagSlot, uint32_t value, bool withValue) {
    CInventory* inventory = NeedPlayerInventory();
    ASSERT_MSG(bagSlot >= 0 && bagSlot < (int32_t)ITEM_BAG_SLOTS, "bagSlot >= 0");
    CBag* bag = inventory->bags[bagSlot];
    if (!withValue) {
        // Only the bag in bag slot 6 is asked about.
        if (bagSlot != 6 || !bag)
            return false;
        return SendWords({115, bag->bagId});
    }
    if (!bag)
        return false;
    return SendWords({116, (uint32_t)bagSlot, value});
}

bool ItemCliSendPlain(unsigned msgId, uint32_t value1, uint32_t value2) {
    switch (msgId) {
        case 120:
        case 121:
        case 122:
        case 129:
        case 130:
            return SendWords({msgId});
        case 123:
            return SendWords({msgId, value1});
        case 124:
            return SendWords({msgId, value1, value2});
        default:
            ASSERT_SWITCH(msgId);
    }
}
