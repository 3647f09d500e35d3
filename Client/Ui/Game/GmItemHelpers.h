#pragma once
// The item questions and requests the doll, inventory, equipment, hero and trade windows
// share: which agent owns an inventory and which inventory an agent has, what an equipment
// mask holds, and how an item moves into a bag slot.

#include <stdint.h>

constexpr uint32_t EQUIP_MASK_ALL = 0x1ff;  // one bit per equipment slot
constexpr uint32_t EQUIP_MASK_WEAPONS = 0x3;
constexpr uint32_t ITEM_NOT_EQUIPPED = 9;
constexpr uint32_t ITEM_IN_NO_BAG = 21;

// A mask above EQUIP_MASK_ALL is the caller's mistake.
bool GmItemEquipMaskHasArmor(uint32_t equipMask);
bool GmItemEquipMaskHasWeapon(uint32_t equipMask);

// The controlled character for the player's inventory, a hero for its own; 0 for none.
uint32_t GmItemGetInventoryAgent(uint32_t inventoryId);
uint32_t GmItemGetAgentInventory(uint32_t agentId);

// How an item reaches a bag slot.
enum GmItemMove : unsigned {
    GM_ITEM_MOVE_NONE,     // the item stays (a bag of another kind holds it)
    GM_ITEM_MOVE_BAGGED,   // from a bag: the bag-to-bag move
    GM_ITEM_MOVE_WHOLE,    // from no bag, the whole stack
    GM_ITEM_MOVE_SPLIT,    // from no bag, part of the stack
    GM_ITEM_MOVE_UNEQUIP,  // from an equipment slot
};
GmItemMove GmItemPlanMoveToBag(uint32_t bagType, uint32_t bagWord, uint32_t equippedSlot, uint32_t total,
                               uint32_t quantity);
// Moves quantity of the item into the bag slot; answers what it asked for.
GmItemMove GmItemMoveToBag(uint32_t sourceItemId, uint32_t quantity, uint32_t targetBag, uint32_t targetSlot);
