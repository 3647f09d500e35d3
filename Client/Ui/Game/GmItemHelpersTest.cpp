// The item helpers' answers: equipment masks and how an item reaches a bag slot.

#include "Client/Ui/Game/GmItemHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(GmItemHelpersTest, EquipmentMasks) {
    struct Case {
        uint32_t mask;
        bool armor, weapon;
    } cases[] = {
        {0, false, false}, {1, false, true}, {3, false, true}, {4, true, false},
        {0x1fc, true, false}, {0x1ff, true, true}, {0x102, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GmItemEquipMaskHasArmor(c.mask), c.armor) << c.mask;
        EXPECT_EQ(GmItemEquipMaskHasWeapon(c.mask), c.weapon) << c.mask;
    }
    EXPECT_DEATH(GmItemEquipMaskHasArmor(0x200), "equipMask");
    EXPECT_DEATH(GmItemEquipMaskHasWeapon(0x3ff), "equipMask");
}

TEST(GmItemHelpersTest, MovesIntoABag) {
    struct Case {
        uint32_t bagType, bagWord, equipped, total, quantity;
        GmItemMove move;
    } cases[] = {
        {ITEM_IN_NO_BAG, 0, ITEM_NOT_EQUIPPED, 10, 10, GM_ITEM_MOVE_WHOLE},
        {ITEM_IN_NO_BAG, 0, ITEM_NOT_EQUIPPED, 10, 3, GM_ITEM_MOVE_SPLIT},
        {4, 0, ITEM_NOT_EQUIPPED, 10, 3, GM_ITEM_MOVE_BAGGED},
        {4, 7, ITEM_NOT_EQUIPPED, 10, 10, GM_ITEM_MOVE_NONE},
        {ITEM_IN_NO_BAG, 7, ITEM_NOT_EQUIPPED, 10, 10, GM_ITEM_MOVE_WHOLE},  // the word counts only in a bag
        {ITEM_IN_NO_BAG, 0, 2, 1, 1, GM_ITEM_MOVE_UNEQUIP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GmItemPlanMoveToBag(c.bagType, c.bagWord, c.equipped, c.total, c.quantity), c.move)
            << c.bagType << " " << c.bagWord << " " << c.equipped << " " << c.quantity;
    EXPECT_DEATH(GmItemPlanMoveToBag(ITEM_IN_NO_BAG, 0, 2, 5, 1), "quantity == total");
}

}  // namespace
