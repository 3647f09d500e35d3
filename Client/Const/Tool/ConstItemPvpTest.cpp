#include "Client/Const/Tool/ConstItemPvp.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

TEST(ConstItemPvp, RowsHoldTheirModifiers) {
    for (unsigned index = 0; index < ITEM_PVP_ITEM_COUNT; ++index) {
        const ConstItemPvpItem* item = ConstItemPvpGetItem(index);
        EXPECT_EQ(ConstItemPvpFindItem(index), item);
        EXPECT_EQ(item->modifierCount == 0, item->modifiers == nullptr) << index;
        EXPECT_LT(item->profession, 11u);
        EXPECT_TRUE(item->itemClass == 0 || item->itemClass == 2 || item->itemClass == 3);
    }
    for (unsigned index = 0; index < ITEM_PVP_UNLOCK_COUNT; ++index) {
        const ConstItemPvpUnlock* unlock = ConstItemPvpGetUnlock(index);
        EXPECT_EQ(ConstItemPvpFindUnlock(index), unlock);
        EXPECT_TRUE(unlock->modifierCount == 3 || unlock->modifierCount == 5) << index;
        EXPECT_NE(unlock->modifiers, nullptr);
        EXPECT_LE(unlock->profession, ITEM_PVP_PROFESSION_ANY);
        EXPECT_LE(unlock->state, 2u);
    }
}

// Models not supplied yet are placeholder files, never ids a download could mistake for real.
TEST(ConstItemPvp, MissingModelsArePlaceholders) {
    for (unsigned index = 0; index < ITEM_PVP_ITEM_COUNT; ++index) {
        if (ConstFileIdIsPlaceholder(ConstItemPvpGetItem(index)->model)) {
            EXPECT_TRUE(ConstIsPlaceholder(CONST_TABLE_ITEM_PVP_ITEM, index));
        }
    }
    EXPECT_TRUE(ConstFileIdIsPlaceholder(ConstItemPvpGetUnlock(0)->model));
    EXPECT_NE(ConstItemPvpGetUnlock(0)->model, ConstItemPvpGetUnlock(1)->model);
}

TEST(ConstItemPvp, ChecksItsIndices) {
    EXPECT_EQ(ConstItemPvpFindItem(ITEM_PVP_ITEM_COUNT), nullptr);
    EXPECT_EQ(ConstItemPvpFindItem(0xffffffff), nullptr);
    EXPECT_EQ(ConstItemPvpFindUnlock(ITEM_PVP_UNLOCK_COUNT), nullptr);
    EXPECT_ASSERT(ConstItemPvpGetItem(ITEM_PVP_ITEM_COUNT), "index < ITEM_PVP_ITEM_COUNT");
    EXPECT_ASSERT(ConstItemPvpGetUnlock(ITEM_PVP_UNLOCK_COUNT), "unlockIndex < ITEM_PVP_UNLOCK_COUNT");
}
