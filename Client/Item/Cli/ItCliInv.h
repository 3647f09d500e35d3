#pragma once
// Inventories: the bag slots, equipped bag, held item, weapon sets and gold of a character.

#include "Client/Item/Cli/ItCliContext.h"

ItemClient::CInventory* IItemCliInvFind(ItemCliContext* context, uint32_t inventoryId);
// The id must be free; not-player 0 makes it the player's inventory.
ItemClient::CInventory* IItemCliInvCreate(ItemCliContext* context, uint32_t inventoryId, bool notPlayer);
// The bags in its bag slots go with it; their items leave the inventory.
void IItemCliInvFree(ItemCliContext* context, ItemClient::CInventory* inventory);
// Attaches a created bag by its type; false (the bag stays unattached) when its slot is taken.
bool IItemCliInvAttachBag(ItemClient::CInventory* inventory, ItemClient::CBag* bag);
void IItemCliInvDetachBag(ItemClient::CInventory* inventory, ItemClient::CBag* bag);
// Sets weapon set s (below ITEM_PLAYER_EQUIP_SETS) to the pair; nothing for other inventories.
void IItemCliInvSetWeaponSet(ItemClient::CInventory* inventory, uint32_t set, ItemClient::CItem* mainHand,
                             ItemClient::CItem* offHand);
void IItemCliInvSetActiveSet(ItemClient::CInventory* inventory, uint32_t set);
void IItemCliInvSetHeld(ItemClient::CInventory* inventory, ItemClient::CItem* item);
// UI_MSG_ITEM_EQUIPPED again for equip slot hand (0 or 1).
void IItemCliInvAnnounceHand(ItemClient::CInventory* inventory, uint32_t hand);
uint32_t IItemCliInvShownState(const ItemClient::CInventory* inventory, uint32_t slot);
void IItemCliInvRefreshActiveSet(ItemClient::CInventory* inventory);
