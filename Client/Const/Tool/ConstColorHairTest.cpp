#include "Client/Const/Tool/ConstColorHair.h"
#include "Client/Const/Tool/ConstColorSkin.h"

#include "Tests/Support/TestSupport.h"

TEST(ConstColorHair, ListsFollowEachOtherByRaceAndProfession) {
    struct Case {
        unsigned race, profession, hairCount, skinCount;
    } cases[] = {
        {0, 0, 0, 0}, {0, 1, 8, 8}, {0, 4, 11, 7}, {0, 6, 10, 9}, {0, 7, 0, 0}, {1, 8, 7, 7},
        {1, 9, 0, 0}, {2, 1, 16, 8}, {2, 7, 0, 0}, {2, 10, 16, 8}, {3, 1, 2, 2}, {3, 2, 0, 0},
    };
    for (const Case& c : cases) {
        unsigned count = 99;
        ConstColorHairGet(c.race, 0, c.profession, &count);
        EXPECT_EQ(count, c.hairCount) << c.race << " " << c.profession;
        ConstColorSkinGet(c.race, 1, c.profession, &count);
        EXPECT_EQ(count, c.skinCount) << c.race << " " << c.profession;
    }
    unsigned count;
    // Hair lists of races 0 to 3 start at 0, 49, 113 and 241: the sex-0 list's records follow.
    const ConstColorRecord* base = ConstColorHairGet(0, 0, 1, &count);
    EXPECT_EQ(ConstColorHairGet(0, 0, 4, &count) - base, 20);
    EXPECT_EQ(ConstColorHairGet(1, 0, 1, &count) - base, 49);
    EXPECT_EQ(ConstColorHairGet(2, 0, 1, &count) - base, 113);
    EXPECT_EQ(ConstColorHairGet(3, 0, 1, &count) - base, 241);
    // Any non-zero sex takes the sex-1 list.
    EXPECT_EQ(ConstColorHairGet(1, 7, 2, &count), ConstColorHairGet(1, 1, 2, &count));
    EXPECT_NE(ConstColorHairGet(1, 0, 2, &count), ConstColorHairGet(1, 1, 2, &count));
}

TEST(ConstColorHair, ChecksItsIndices) {
    unsigned count;
    EXPECT_ASSERT(ConstColorHairGet(4, 0, 0, &count), "race < arrsize(s_colorInfo)");
    EXPECT_ASSERT(ConstColorSkinGet(0, 0, 11, &count), "profession < arrsize(s_colorInfo[0])");
    unsigned hairFlags = 0, skinFlags = 0;
    for (unsigned i = 0; i < 243; ++i)
        hairFlags += *ConstColorHairGetFlags(i);
    for (unsigned i = 0; i < 161; ++i)
        skinFlags += *ConstColorSkinGetFlags(i);
    EXPECT_EQ(hairFlags, 62u);
    EXPECT_EQ(skinFlags, 41u);
    EXPECT_ASSERT(ConstColorHairGetFlags(243), "index < arrsize(s_flags)");
    EXPECT_ASSERT(ConstColorSkinGetFlags(161), "index < arrsize(s_flags)");
}
