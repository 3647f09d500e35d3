#include "Client/Const/Programmer/ConstFeat.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

TEST(ConstFeat, TextsByFeat) {
    const uint32_t texts[CONST_FEATS] = {CONST_TEXT_NONE, 32475, 32476, 32474, 32477, 32473, 40966,
                                         40968,           40970, 58567, 58567, 62388, 97484};
    for (unsigned feat = 0; feat < CONST_FEATS; ++feat) {
        EXPECT_EQ(ConstFeatGet(feat)->text, texts[feat]) << feat;
        EXPECT_EQ(ConstFeatFind(feat), ConstFeatGet(feat));
    }
    EXPECT_EQ(ConstFeatFind(CONST_FEATS), nullptr);
    EXPECT_ASSERT(ConstFeatGet(CONST_FEATS), "index < arrsize(s_featData)");
}
