// The item client's server messages of any shape, mixed with the windows' questions, over a
// player inventory with bags and items made first: every bag slot and the item in it name each
// other, bags sit where their inventory says, assignments and timers go together, composed
// names and descriptions are valid coded text, the PvP equipment that message 348 filled names
// rows of the PvP tables, and nothing stops the program.

#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliAssign.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Item/Cli/ItCliPvp.h"
#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Item/ItemName.h"
#include "Engine/Text/Text.h"
#include "fuzz/FuzzStateModule.h"

using namespace ItemClient;

static void Register() {
    ItemCliRegisterSlot();
    ItemCliRegisterMessages();
}

// Inventory 1 (the player's) with basic bag 10 (bag slot 0, 4 slots), the equipped bag 11 and
// items 1 to 6, items 1 and 2 in bag 10 and item 3 in the main hand.
static void Seed(ItemCliContext* context) {
    CInventory* inventory = IItemCliInvCreate(context, 1, false);
    IItemCliInvAttachBag(inventory, IItemCliBagCreate(context, 1, 0, 10, 4, 0));
    IItemCliInvAttachBag(inventory, IItemCliBagCreate(context, 2, 0, 11, 9, 0));
    for (uint32_t id = 1; id <= 6; ++id) {
        ItemCliGeneral g = {id, 0x100, id == 4 ? ITEM_TYPE_BAG : id, 0, 0, 0, 0, 0, 0};
        bool existed;
        IItemCliSetGeneral(context, g, &existed);
    }
    IItemCliBagAdd(IItemCliBagFind(context, 10), IItemCliFind(context, 1), 0);
    IItemCliBagAdd(IItemCliBagFind(context, 10), IItemCliFind(context, 2), 3);
    IItemCliBagAdd(IItemCliBagFind(context, 11), IItemCliFind(context, 3), 0);
}

static PropContext* s_seeded;

// Selector: bits 0-2 the question, the rest its argument.
static void Between(uint8_t selector) {
    ItemCliContext* context = IItemCliGetContext();
    if (s_seeded != PropContextGet()) {
        s_seeded = PropContextGet();
        Seed(context);
    }
    uint32_t argument = selector >> 3;
    switch (selector & 7) {
        case 0:
            if (ItemCliValidate(argument)) {
                ItemCliGetBagSlot(argument);
                ItemCliGetEquippedSlot(argument);
                ItemCliGetInventoryOf(argument);
                uint32_t slot, count;
                ItemCliGetBagLocation(argument, &slot, &count);
            }
            break;
        case 1:
            if (ItemCliHasDetails(argument)) {
                uint32_t out;
                ItemCliGetComponents(argument, &out);
                ItemCliIsUsable(argument);
                ItemCliGetEquipSlotMask(argument);
                const char16_t* texts[4];
                ItemCliGetBookPageTexts(argument, argument & 3, texts);
                // The composed texts for masks, quantities and levels of every kind.
                const char16_t *name, *description;
                uint32_t mask = (argument * 0x9E3779B1u) >> 21;
                ItemCliGetDescription(argument, mask, argument & 3, argument >> 2, &name, &description);
                FuzzModuleCheck(TextValidateCoded(name) && (!description || TextValidateCoded(description)));
                FuzzModuleCheck(TextValidateCoded(ItemCliGetName(argument, mask, argument & 1)));
                description = ItemCliGetDescriptionEx(argument, mask | ITEM_NAME_MASK_ALL, argument & 1);
                FuzzModuleCheck(!description || TextValidateCoded(description));
                if (ItemCliHasDetails(argument + 1))
                    ItemCliCanApplyComponent(argument, argument + 1);
            }
            break;
        case 2:
            ItemCliGetBagItem(10 + (argument & 3), argument >> 2);
            break;
        case 3:
            if (ItemCliValidateInventory(argument)) {
                ItemCliGetHeldItem(argument);
                uint32_t shown, ids[64], count;
                ItemCliInventoryGetEquipSlot(argument, argument % ITEM_EQUIP_SLOTS, &shown);
                ItemCliInventoryCollectItems(argument, 64, ids, &count);
            }
            if (ItemCliHasInventory()) {
                uint32_t pair[2];
                ItemCliGetWeaponSet(argument & 3, pair);
                int32_t bagSlot = (int32_t)(argument % (ITEM_BAG_SLOTS + 1));
                std::vector<uint32_t> items;
                ItemCliGetBagItems(bagSlot, &items);
                ItemCliGetBag(bagSlot);
                ItemCliGetBagItemCount(bagSlot);
                ItemCliGetBagItemId(bagSlot);
                ItemCliGetBagSlotCount(bagSlot);
                // Every item of a definition, one after the other.
                for (uint32_t item = ItemCliGetInventoryItem(0, 0); item; item = ItemCliGetInventoryItem(0, item))
                    FuzzModuleCheck(ItemCliGetData(item).definition == 0);
            }
            break;
        case 4:
            if (ItemCliValidate(argument)) {
                ItemCliDestroyItem(argument);
                if (ItemCliHasInventory()) {
                    ItemCliMoveToBag(argument, -1, argument & 3);
                    ItemCliSplitStack(argument, 1, 0, argument & 3);
                }
            }
            break;
        case 5:
            if (ItemCliValidateInventory(argument)) {
                AccountTemplateDataEquip data;
                ItemCliInventoryBeginPvpItems(argument);
                if (ItemCliInventoryGetPvpItems(argument, &data)) {
                    FuzzModuleCheck(data.itemCount <= ACCOUNT_TEMPLATE_EQUIP_ITEMS);
                    // What message 348 filled names rows of the PvP tables.
                    for (uint32_t i = 0; i < data.itemCount; ++i) {
                        const AccountTemplateDataEquip::Item& item = data.item[i];
                        FuzzModuleCheck(item.pvpItemIndex < ITEM_PVP_ITEM_COUNT && item.equipSlot <= ITEM_EQUIP_SLOTS);
                        FuzzModuleCheck(item.unlockCount <= ITEM_UPGRADE_SLOTS);
                        for (uint32_t u = 0; u < ITEM_UPGRADE_SLOTS; ++u)
                            FuzzModuleCheck(item.unlockId[u] < ITEM_PVP_UNLOCK_COUNT);
                        const char16_t *name, *description;
                        ItemCliGetPvpItemDescription(item.pvpItemIndex, ITEM_NAME_MASK_ALL, &name, &description);
                        FuzzModuleCheck(TextValidateCoded(name));
                    }
                }
            }
            break;
        default:
            if (argument == 31)
                ItemCliReset();
            break;
    }
}

static void Check() {
    ItemCliContext* context = IItemCliGetContext();
    for (CBag* bag : context->bagArray) {
        if (!bag)
            continue;
        uint32_t occupied = 0;
        for (uint32_t slot = 0; slot < bag->slots.size(); ++slot) {
            if (CItem* item = bag->slots[slot]) {
                ++occupied;
                FuzzModuleCheck(IItemCliFind(context, item->itemId) == item);
                FuzzModuleCheck(item->containingBag == bag && item->slot == slot);
            }
        }
        FuzzModuleCheck(occupied == bag->itemCount);
        if (bag->ownItem)
            FuzzModuleCheck(bag->ownItem->ownBag == bag);
        if (CInventory* inventory = bag->inventory) {
            FuzzModuleCheck(IItemCliInvFind(context, inventory->inventoryId) == inventory);
            FuzzModuleCheck(inventory->bagEquip == bag || inventory->bags[bag->bagSlot] == bag);
        }
    }
    context->itemTable.ForEach([&](CItem* item) {
        if (item->containingBag) {
            bool known = false;
            for (CBag* bag : context->bagArray)
                known |= bag == item->containingBag;
            FuzzModuleCheck(known);
        }
        FuzzModuleCheck(item->equipSetMask <= ITEM_EQUIP_SET_MASK);
        FuzzModuleCheck(!item->IsAssigned() || IItemCliFindTimer(context, item->itemId));
    });
    for (auto& entry : context->timerTable) {
        CItem* item = IItemCliFind(context, entry.first);
        FuzzModuleCheck(item && item->IsAssigned());
    }
    for (auto& entry : context->inventoryTable) {
        CInventory* inventory = entry.second;
        for (uint32_t slot = 0; slot < ITEM_BAG_SLOTS; ++slot) {
            if (CBag* bag = inventory->bags[slot])
                FuzzModuleCheck(bag->bagSlot == slot && bag->inventory == inventory);
        }
        for (auto& set : inventory->weaponSets) {
            for (CItem* item : set)
                FuzzModuleCheck(!item || IItemCliFind(context, item->itemId) == item);
        }
        FuzzModuleCheck(!inventory->heldItem || IItemCliFind(context, inventory->heldItem->itemId));
    }
}

// The next input's context is seeded anew, even when it reuses this one's address.
static void Finish() {
    s_seeded = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check, Finish};
    return FuzzModuleRun(module, data, size);
}
