#include "Client/Item/Cli/ItCliPvp.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Item/ItemCode.h"
#include "Client/Item/ItemName.h"
#include "Engine/Text/Text.h"
#include "Client/Ui/UiMsg.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

using namespace ItemClient;

static CInventory* Need(uint32_t inventoryId, const char* text) {
    CInventory* inventory = IItemCliInvFind(IItemCliGetContext(), inventoryId);
    ASSERT_MSG(inventory, text);
    return inventory;
}

bool ItemCliInventoryBeginPvpItems(uint32_t inventoryId) {
    CInventory* inventory = Need(inventoryId, "inventory");
    if (!inventory->equipSpec)
        inventory->equipSpec = new CEquipSpec{};
    inventory->equipSpec->complete = 0;
    uint32_t record[2] = {133, inventoryId};
    return MsgModuleSend(sizeof(record), record);
}

bool ItemCliInventoryHasPvpItems(uint32_t inventoryId) {
    CInventory* inventory = IItemCliInvFind(IItemCliGetContext(), inventoryId);
    return inventory && inventory->equipSpec && inventory->equipSpec->complete;
}

bool ItemCliInventoryGetPvpItems(uint32_t inventoryId, AccountTemplateDataEquip* out) {
    CInventory* inventory = Need(inventoryId, "inventory");
    if (!inventory->equipSpec || !inventory->equipSpec->complete) {
        memset(out, 0, sizeof(*out));
        return false;
    }
    *out = inventory->equipSpec->data;
    return true;
}

bool ItemCliInventoryAddPvpItem(uint32_t inventoryId, uint32_t pvpItemIndex, uint32_t unlockCount,
                                const uint32_t* unlockIds, uint32_t color, uint32_t equipSlot, uint32_t mode) {
    Need(inventoryId, "context->inventoryTable.Get(inventoryId)");
    ASSERT_MSG(unlockCount <= ITEM_UPGRADE_SLOTS, "unlockCount <= ITEM_UPGRADE_SLOTS");
    ASSERT_MSG(pvpItemIndex < ITEM_PVP_ITEM_COUNT, "pvpItemIndex < ITEM_PVP_ITEM_COUNT");
    ASSERT_MSG(equipSlot <= ITEM_EQUIP_SLOTS, "equipSlot <= ITEM_EQUIP_SLOTS");
    // id, inventory, index, unlock count and its room of four 16-bit ids, colour, equip slot,
    // mode.
    struct {
        uint32_t head[4];
        uint16_t unlocks[ITEM_UPGRADE_SLOTS_MAX];
        uint32_t tail[3];
    } record = {{134, inventoryId, pvpItemIndex, unlockCount}, {}, {color & 0xFF, equipSlot, mode & 0xFF}};
    static_assert(sizeof(record) == 9 * 4);
    for (uint32_t i = 0; i < unlockCount; ++i) {
        ASSERT_MSG(unlockIds[i] < ITEM_PVP_UNLOCK_COUNT, "unlockId[index] < ITEM_PVP_UNLOCK_COUNT");
        record.unlocks[i] = (uint16_t)unlockIds[i];
    }
    return MsgModuleSend(sizeof(record), &record);
}

void IItemCliPvpFill(CInventory* inventory, unsigned count, const ItemCliPvpGroup* groups) {
    CEquipSpec* spec = inventory->equipSpec;
    if (!spec)
        return;
    ASSERT(count <= ACCOUNT_TEMPLATE_EQUIP_ITEMS);
    spec->data.itemCount = count;
    for (unsigned i = 0; i < count; ++i) {
        AccountTemplateDataEquip::Item& item = spec->data.item[i];
        const ItemCliPvpGroup& group = groups[i];
        ASSERT(group.unlockCount <= ITEM_UPGRADE_SLOTS);
        item.equipSlot = group.equipSlot;
        item.pvpItemIndex = group.pvpItemIndex;
        item.unlockCount = group.unlockCount;
        // Unlock places past the count keep what an earlier answer put there.
        for (uint32_t u = 0; u < group.unlockCount; ++u)
            item.unlockId[u] = group.unlockId[u];
        item.color = group.color;
    }
    spec->complete = 1;
    IItemCliBroadcast(UI_MSG_EQUIP_SPEC_CHANGED, {inventory->inventoryId});
}

void IItemCliPvpFree(CInventory* inventory) {
    delete inventory->equipSpec;
    inventory->equipSpec = nullptr;
}

bool IItemCliPvpRequirement(const uint32_t* modifiers, unsigned count, uint32_t* attribute, uint32_t* value) {
    *attribute = ITEM_PVP_ATTRIBUTE_NONE;
    *value = 0;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t modifier = ItemCodeGetModifier(modifiers[i]);
        if (modifier != 633 && modifier != 1)
            continue;
        *attribute = ItemCodeGetArg1(modifiers[i]);
        *value = ItemCodeGetArg2(modifiers[i]);
        if (modifier == 633)
            return true;
    }
    return false;
}

bool ItemCliGetPvpItemRequirement(uint32_t pvpItemIndex, uint32_t* attribute, uint32_t* value) {
    ASSERT_MSG(pvpItemIndex < ITEM_PVP_ITEM_COUNT, "pvpItemIndex < ITEM_PVP_ITEM_COUNT");
    const ConstItemPvpItem* row = ConstItemPvpGetItem(pvpItemIndex);
    return IItemCliPvpRequirement(row->modifiers, row->modifierCount, attribute, value);
}

// A row's name text as the base name: quantity 1, level 0, no values, flag 0x1 cleared.
static void ComposeRow(uint32_t nameText, uint32_t type, uint32_t flags, uint32_t mask, unsigned codeCount,
                       const uint32_t* code, const char16_t** name, const char16_t** description) {
    CItemName* composer = IItemCliGetNameComposer();
    TArray<char16_t>* baseName = ItemNameGetExtraBuffer(composer);
    baseName->SetCount(0);
    TextEncodeString(baseName, nameText);
    ItemNameInput input = {};
    input.baseName = baseName->Ptr();
    input.quantity = 1;
    input.type = type;
    input.mask = mask;
    input.itemFlags = flags & ~1u;
    input.codeCount = codeCount;
    input.code = code;
    ItemNameTexts texts;
    ItemNameComposeTexts(composer, input, &texts);
    if (name)
        *name = texts.name;
    if (description)
        *description = texts.description;
}

void ItemCliGetPvpItemDescription(uint32_t pvpItemIndex, uint32_t mask, const char16_t** name,
                                  const char16_t** description) {
    ASSERT_MSG(pvpItemIndex < ITEM_PVP_ITEM_COUNT, "pvpItemIndex < ITEM_PVP_ITEM_COUNT");
    const ConstItemPvpItem* row = ConstItemPvpGetItem(pvpItemIndex);
    ComposeRow(row->name, row->itemType, row->flags, mask, row->modifierCount, row->modifiers, name, description);
}

void ItemCliGetPvpUnlockDescription(uint32_t unlockIndex, uint32_t mask, unsigned codeCount, const uint32_t* code,
                                    const char16_t** name, const char16_t** description) {
    ASSERT_MSG(unlockIndex < ITEM_PVP_UNLOCK_COUNT, "unlockIndex < ITEM_PVP_UNLOCK_COUNT");
    const ConstItemPvpUnlock* row = ConstItemPvpGetUnlock(unlockIndex);
    ComposeRow(row->name, ITEM_TYPE_COMPONENT, row->iconFlags, mask, codeCount, code, name, description);
}
