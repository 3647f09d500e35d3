#pragma once
// The PvP equipment of an inventory: not item records but rows of the PvP item table, asked
// for by the windows (client message 133) and reported by the server (message 348).

#include "Client/Account/AcctTemplate.h"

#include <stdint.h>

struct ItemCliContext;
namespace ItemClient {
struct CInventory;

struct CEquipSpec {
    AccountTemplateDataEquip data;
    uint32_t complete;  // 0 while a request is outstanding, 1 once the answer came
};
}  // namespace ItemClient

// The inventory must exist: makes its record when absent, marks it outstanding and sends 133.
bool ItemCliInventoryBeginPvpItems(uint32_t inventoryId);
// Tolerant: false without the inventory, its record or the answer.
bool ItemCliInventoryHasPvpItems(uint32_t inventoryId);
// The inventory must exist: the answer when complete (true); zeros and false otherwise.
bool ItemCliInventoryGetPvpItems(uint32_t inventoryId, AccountTemplateDataEquip* out);
// Client message 134 with its fields checked; equip slot ITEM_EQUIP_SLOTS means none.
bool ItemCliInventoryAddPvpItem(uint32_t inventoryId, uint32_t pvpItemIndex, uint32_t unlockCount,
                                const uint32_t* unlockIds, uint32_t color, uint32_t equipSlot, uint32_t mode);

// The name and description of a PvP item row (below ITEM_PVP_ITEM_COUNT) or of an unlock
// (below ITEM_PVP_UNLOCK_COUNT) with the caller's code words, composed for mask: coded texts
// of the item context's name composer, valid until its next composition.
void ItemCliGetPvpItemDescription(uint32_t pvpItemIndex, uint32_t mask, const char16_t** name,
                                  const char16_t** description);
void ItemCliGetPvpUnlockDescription(uint32_t unlockIndex, uint32_t mask, unsigned codeCount, const uint32_t* code,
                                    const char16_t** name, const char16_t** description);

// What a PvP item asks of its wearer: modifier 633 gives the attribute (its first argument)
// and the value (its low 8 bits) at once; modifier 1 gives them the same way, but the walk
// goes on. False without modifier 633, with what modifier 1 gave or attribute
// ITEM_PVP_ATTRIBUTE_NONE and value 0. The index must be below ITEM_PVP_ITEM_COUNT.
constexpr uint32_t ITEM_PVP_ATTRIBUTE_NONE = 51;
bool ItemCliGetPvpItemRequirement(uint32_t pvpItemIndex, uint32_t* attribute, uint32_t* value);
bool IItemCliPvpRequirement(const uint32_t* modifiers, unsigned count, uint32_t* attribute, uint32_t* value);

// One server group of message 348.
struct ItemCliPvpGroup {
    uint32_t equipSlot;
    uint32_t pvpItemIndex;
    uint32_t unlockCount;
    uint32_t unlockId[ITEM_UPGRADE_SLOTS];
    uint32_t color;
};
// The server's answer; the groups are checked by the caller. Nothing without a record.
void IItemCliPvpFill(ItemClient::CInventory* inventory, unsigned count, const ItemCliPvpGroup* groups);
void IItemCliPvpFree(ItemClient::CInventory* inventory);
