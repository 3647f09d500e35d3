#include "Client/Const/Programmer/ConstAccount.h"

#include "Tests/Support/TestSupport.h"

TEST(ConstAccount, PromotionRows) {
    struct Case {
        uint32_t name, value;
    } cases[ACCOUNT_PROMOTIONS] = {{91, 164429},    {92, 164431},    {51763, 205456}, {91, 164429},    {91, 164429},
                                   {92, 164431},    {51763, 205456}, {57877, 326477}, {82798, 257830}, {82798, 257830}};
    for (unsigned promotion = 0; promotion < ACCOUNT_PROMOTIONS; ++promotion) {
        EXPECT_EQ(ConstAccountGetPromotionValue(promotion), cases[promotion].value) << promotion;
        EXPECT_EQ(ConstAccountGetPromotionNameId(promotion, 0), cases[promotion].name) << promotion;
        EXPECT_EQ(ConstAccountGetPromotionDescTextId(promotion, 0), 73491u) << promotion;
        const ConstAccountPromotion* row = ConstAccountFindPromotion(promotion);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->value, cases[promotion].value);
    }
    EXPECT_EQ(ConstAccountFindPromotion(ACCOUNT_PROMOTIONS), nullptr);
    EXPECT_ASSERT(ConstAccountGetPromotionValue(ACCOUNT_PROMOTIONS), "promotion < ACCOUNT_PROMOTIONS");
}

TEST(ConstAccount, VariantsReplaceTexts) {
    struct Case {
        unsigned variant;
        uint32_t name, description, msg0, msg1, msg2, file;
    } cases[] = {
        {0, 92, 73491, 81955, 81953, 81954, 0},          {77, 92, 73491, 81955, 81953, 81954, 0},
        {78, 92, 73491, 82404, 82799, 82800, 0},         {79, 82764, 82766, 82405, 81953, 81954, 345011},
        {80, 92, 73491, 82405, 81953, 81954, 344388},    {81, 92, 88083, 82405, 81953, 81954, 359267},
        {82, 92, 88082, 82405, 81953, 81954, 359265},    {83, 92, 73491, 82405, 81953, 81954, 0},
        {97, 92, 73491, 82405, 81953, 81954, 0},         {98, 92, 73491, 81955, 81953, 81954, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConstAccountGetPromotionNameId(1, c.variant), c.name) << c.variant;
        EXPECT_EQ(ConstAccountGetPromotionDescTextId(1, c.variant), c.description) << c.variant;
        EXPECT_EQ(ConstAccountGetPromotionMsg0TextId(c.variant), c.msg0) << c.variant;
        EXPECT_EQ(ConstAccountGetPromotionMsg1TextId(c.variant), c.msg1) << c.variant;
        EXPECT_EQ(ConstAccountGetPromotionMsg2TextId(c.variant), c.msg2) << c.variant;
        EXPECT_EQ(ConstAccountGetVariantFileId(c.variant), c.file) << c.variant;
    }
}

TEST(ConstAccount, VariantNameComesBeforeThePromotionCheck) {
    EXPECT_EQ(ConstAccountGetPromotionNameId(12, 79), 82764u);
    EXPECT_ASSERT(ConstAccountGetPromotionNameId(12, 78), "promotion < ACCOUNT_PROMOTIONS");
    EXPECT_ASSERT(ConstAccountGetPromotionDescTextId(12, 79), "promotion < ACCOUNT_PROMOTIONS");
}
