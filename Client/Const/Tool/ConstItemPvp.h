#pragma once
// The items and unlocks of the player-versus-player equipment store. Indices from outside
// (the servers) go through the Find accessors, which refuse one past the table.

#include <stdint.h>

constexpr unsigned ITEM_PVP_ITEM_COUNT = 340;
constexpr unsigned ITEM_PVP_UNLOCK_COUNT = 390;
constexpr unsigned ITEM_PVP_PROFESSION_ANY = 11;

struct ConstItemPvpItem {
    uint32_t model;  // file id
    uint32_t name;   // text id
    uint32_t itemType;
    uint32_t icon;  // for the icon builder, with the model and the flags
    uint32_t profession;
    uint32_t itemClass;  // 0, 2 or 3
    uint32_t flags;
    uint32_t modifierCount;
    const uint32_t* modifiers;  // item modifiers; bits 20 to 29 name the modifier
};

struct ConstItemPvpUnlock {
    uint32_t model;  // file id
    uint32_t name;   // text id
    uint32_t itemType;
    uint32_t itemClass;  // 0, 2 or 3
    uint32_t iconFlags;  // for the icon builder
    uint32_t state;      // 0 to 2
    uint32_t profession;  // ITEM_PVP_PROFESSION_ANY: any
    uint32_t unlock;
    uint32_t modifierCount;  // 3 or 5
    const uint32_t* modifiers;
};

const ConstItemPvpItem* ConstItemPvpGetItem(unsigned index);
const ConstItemPvpUnlock* ConstItemPvpGetUnlock(unsigned unlockIndex);
const ConstItemPvpItem* ConstItemPvpFindItem(uint32_t index);
const ConstItemPvpUnlock* ConstItemPvpFindUnlock(uint32_t unlockIndex);
