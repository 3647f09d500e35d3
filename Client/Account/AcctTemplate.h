#pragma once
// The data of an equipment template: the PvP equipment of a character as the template
// windows store it, and as the item client keeps what the server last reported.

#include <stdint.h>

constexpr unsigned ACCOUNT_TEMPLATE_EQUIP_ITEMS = 7;
constexpr unsigned ITEM_UPGRADE_SLOTS = 3;
constexpr unsigned ITEM_UPGRADE_SLOTS_MAX = 4;

struct AccountTemplateDataEquip {
    uint32_t itemCount;  // 0 to 7
    struct Item {
        uint32_t equipSlot;
        uint32_t pvpItemIndex;  // below ITEM_PVP_ITEM_COUNT
        uint32_t unlockCount;   // used entries of unlockId
        uint32_t unlockId[ITEM_UPGRADE_SLOTS];  // each below ITEM_PVP_UNLOCK_COUNT
        uint32_t color;
    } item[ACCOUNT_TEMPLATE_EQUIP_ITEMS];
};
static_assert(sizeof(AccountTemplateDataEquip) == 50 * 4);
