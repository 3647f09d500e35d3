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
