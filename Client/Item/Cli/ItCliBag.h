#pragma once
// Bags: the slots that hold a character's items, found by the server's bag id. Adding and
// removing items keeps both sides (the bag's slot, the item's bag and slot) in step and tells
// the windows by bag type.

#include "Client/Item/Cli/ItCliContext.h"

enum : uint32_t {
    ITEM_BAG_TYPE_BASIC = 1,
    ITEM_BAG_TYPE_EQUIP = 2,
    ITEM_BAG_TYPE_SLOT6 = 3,
    ITEM_BAG_TYPE_STORAGE = 4,
    ITEM_BAG_TYPE_SLOT5 = 5,
};
// The server sizes a bag with a byte.
constexpr uint32_t ITEM_BAG_MAX_SLOTS = 255;

ItemClient::CBag* IItemCliBagFind(ItemCliContext* context, uint32_t bagId);
// Where a bag of the type lands: types 1 and 4 in the given slot, 3 in 6, 5 in 5, others in
// none (ITEM_BAG_SLOT_NONE).
uint32_t IItemCliBagSlotOfType(uint32_t type, uint32_t bagSlot);
// A bag with the same id is freed first. The own item (0 none) gets its own bag.
ItemClient::CBag* IItemCliBagCreate(ItemCliContext* context, uint32_t type, uint32_t bagSlot, uint32_t bagId,
                                    uint32_t slotCount, uint32_t ownItemId);
// Items still in it are taken out (IItemCliBagTakeOut), so that no item names a freed bag.
void IItemCliBagFree(ItemCliContext* context, ItemClient::CBag* bag);
void IItemCliBagFreeAll(ItemCliContext* context);
// The slot must be below the slot count and empty.
void IItemCliBagAdd(ItemClient::CBag* bag, ItemClient::CItem* item, uint32_t slot);
// The item must sit in a bag.
void IItemCliBagRemove(ItemClient::CItem* item);
// The item forgets its bag and slot without a word to the windows: no bag, no in-inventory
// bit, out of its weapon sets. The caller empties the slot.
void IItemCliBagTakeOut(ItemClient::CItem* item);
// Takes the item out of every weapon set that holds it; with a clear equip set mask only when
// always (an item about to go is looked for whatever its mask says).
void IItemCliLeaveWeaponSets(ItemClient::CItem* item, bool always = false);
// Where the item's bag belongs, for the windows: the bag slot, 21 for the equipped bag.
uint32_t IItemCliBagSlotOf(const ItemClient::CBag* bag);
void IItemCliBroadcast(uint32_t msgId, std::initializer_list<uint32_t> payload);
