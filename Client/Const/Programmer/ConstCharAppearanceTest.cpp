#include "Client/Const/Programmer/ConstCharAppearance.h"

#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstColorHair.h"
#include "Client/Const/Tool/ConstColorSkin.h"
#include "Tests/Support/TestSupport.h"

#include <functional>

namespace {

// One stored index space: property 1, 2 or 7, with the sex for property 2.
struct Space {
    unsigned property;
    unsigned profession;
    unsigned sex;

    bool Split(uint32_t index, unsigned* local, unsigned* chapter) const {
        if (property == 1)
            return ConstCharHairColorSplit(index, profession, local, chapter);
        if (property == 2)
            return ConstCharAppearance2Split(index, profession, sex, local, chapter);
        return ConstCharSkinColorSplit(index, profession, local, chapter);
    }
    uint32_t Join(unsigned local, unsigned chapter) const {
        if (property == 1)
            return ConstCharHairColorJoin(local, chapter, profession);
        if (property == 2)
            return ConstCharAppearance2Join(local, chapter, profession, sex);
        return ConstCharSkinColorJoin(local, chapter, profession);
    }
    unsigned Total() const {
        if (property == 1)
            return ConstCharHairColorTotal(profession);
        if (property == 2)
            return ConstCharAppearance2Total(profession, sex);
        return ConstCharSkinColorTotal(profession);
    }
};

std::vector<Space> AllSpaces() {
    std::vector<Space> spaces;
    for (unsigned profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
        spaces.push_back({1, profession, 0});
        spaces.push_back({7, profession, 0});
        spaces.push_back({2, profession, 0});
        spaces.push_back({2, profession, 1});
    }
    return spaces;
}

}  // namespace

TEST(ConstCharAppearance, ChoiceCounts) {
    struct Case {
        unsigned property, chapter, profession, sex, count;
    } cases[] = {
        {0, 0, 1, 0, 9},  {0, 0, 1, 1, 16}, {0, 1, 6, 1, 8},  {0, 2, 9, 0, 10}, {0, 2, 10, 1, 9},
        {0, 0, 7, 0, 0},  {2, 0, 3, 0, 12}, {2, 1, 8, 0, 9},  {2, 2, 9, 1, 13}, {2, 2, 3, 1, 8},
        {1, 1, 7, 1, 7},  {1, 2, 9, 0, 16}, {7, 0, 6, 1, 9},  {7, 1, 2, 0, 7},  {7, 2, 8, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstCharGetAppearance(c.property, c.chapter, c.profession, c.sex), c.count)
            << c.property << " " << c.chapter << " " << c.profession << " " << c.sex;
    for (unsigned property = 3; property <= 6; ++property)
        for (unsigned chapter = 0; chapter < 3; ++chapter)
            for (unsigned profession = 1; profession < CHAR_PROFESSIONS; ++profession)
                for (unsigned sex = 0; sex < 2; ++sex)
                    EXPECT_EQ(ConstCharGetAppearance(property, chapter, profession, sex), 0u);
}

// Set n of the hair and skin colours offers the colour list of race n.
TEST(ConstCharAppearance, ColourChoicesAreTheColourLists) {
    for (unsigned chapter = 0; chapter < 3; ++chapter) {
        for (unsigned profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
            for (unsigned sex = 0; sex < 2; ++sex) {
                unsigned hair, skin;
                ConstColorHairGet(chapter, sex, profession, &hair);
                ConstColorSkinGet(chapter, sex, profession, &skin);
                EXPECT_EQ(ConstCharGetAppearance(1, chapter, profession, sex), hair) << chapter << " " << profession;
                EXPECT_EQ(ConstCharGetAppearance(7, chapter, profession, sex), skin) << chapter << " " << profession;
            }
        }
    }
}

TEST(ConstCharAppearance, SplitsAndJoins) {
    struct Case {
        Space space;
        uint32_t index;
        unsigned chapter, local;
    } cases[] = {
        {{1, 2, 0}, 9, 1, 6},     // a new colour of set 1
        {{1, 1, 0}, 2, 0, 2},     // set 1, choice 1 of profession 1 reuses set 0's index 2
        {{1, 1, 0}, 23, 2, 15},
        {{1, 7, 0}, 0, 1, 0},     // no set 0: the stored indices start with set 1
        {{1, 9, 0}, 15, 2, 15},
        {{2, 1, 0}, 0, 0, 0},     // set 2, choice 1 joins to 0 as well: the earlier set wins
        {{2, 1, 0}, 18, 2, 0},
        {{2, 3, 1}, 4, 0, 4},
        {{2, 3, 1}, 22, 2, 4},
        {{2, 4, 1}, 31, 2, 10},
        {{7, 5, 0}, 6, 1, 0},     // set 2's last choice is stored as 6 too
        {{7, 5, 0}, 17, 2, 6},
        {{7, 8, 0}, 6, 1, 6},
    };
    for (const Case& c : cases) {
        unsigned local = 99, chapter = 99;
        EXPECT_TRUE(c.space.Split(c.index, &local, &chapter)) << c.space.property << " " << c.index;
        EXPECT_EQ(chapter, c.chapter) << c.space.property << " " << c.space.profession << " " << c.index;
        EXPECT_EQ(local, c.local) << c.space.property << " " << c.space.profession << " " << c.index;
        EXPECT_EQ(c.space.Join(c.local, c.chapter), c.index);
    }
    EXPECT_EQ(ConstCharHairColorJoin(1, 1, 1), 2u);
    EXPECT_EQ(ConstCharAppearance2Join(1, 2, 1, 0), 0u);
    EXPECT_EQ(ConstCharSkinColorJoin(7, 2, 5), 6u);
}

TEST(ConstCharAppearance, Totals) {
    struct Case {
        Space space;
        unsigned total;
    } cases[] = {
        {{1, 1, 0}, 24}, {{1, 2, 0}, 27}, {{1, 4, 0}, 28}, {{1, 6, 0}, 30}, {{1, 8, 0}, 7},  {{1, 10, 0}, 16},
        {{2, 1, 0}, 26}, {{2, 1, 1}, 29}, {{2, 4, 1}, 32}, {{2, 7, 1}, 10}, {{2, 9, 1}, 13}, {{2, 10, 0}, 12},
        {{7, 1, 0}, 22}, {{7, 5, 0}, 18}, {{7, 7, 0}, 6},  {{7, 9, 0}, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.space.Total(), c.total) << c.space.property << " " << c.space.profession << " " << c.space.sex;
}

// Every stored index below the total names one choice that joins back to it, and every
// choice of every set joins to an index that splits into it or into an earlier set's choice
// stored under the same index.
TEST(ConstCharAppearance, SplitAndJoinAreInverse) {
    for (const Space& space : AllSpaces()) {
        unsigned total = space.Total();
        std::vector<bool> seen(total, false);
        for (unsigned chapter = 0; chapter < 3; ++chapter) {
            unsigned count = ConstCharGetAppearance(space.property, chapter, space.profession, space.sex);
            for (unsigned local = 0; local < count; ++local) {
                uint32_t index = space.Join(local, chapter);
                ASSERT_LT(index, total) << space.property << " " << space.profession << " " << chapter << " " << local;
                seen[index] = true;
                unsigned splitLocal, splitChapter;
                ASSERT_TRUE(space.Split(index, &splitLocal, &splitChapter));
                EXPECT_LE(splitChapter, chapter);
                EXPECT_EQ(space.Join(splitLocal, splitChapter), index);
            }
        }
        for (unsigned index = 0; index < total; ++index)
            EXPECT_TRUE(seen[index]) << space.property << " " << space.profession << " " << index;
    }
}

// Stored indices come from the servers: one at or beyond the total names no choice.
TEST(ConstCharAppearance, RefusesWhatNamesNoChoice) {
    for (const Space& space : AllSpaces()) {
        for (uint32_t index = space.Total(); index < 32; ++index) {
            unsigned local = 99, chapter = 99;
            EXPECT_FALSE(space.Split(index, &local, &chapter)) << space.property << " " << space.profession << " " << index;
            EXPECT_EQ(local, 0u);
            EXPECT_EQ(chapter, 0u);
        }
        // 32 and more are read as 0.
        unsigned local0, chapter0, local, chapter;
        ASSERT_TRUE(space.Split(0, &local0, &chapter0));
        for (uint32_t index : {32u, 33u, 1000u, 0xffffffffu}) {
            ASSERT_TRUE(space.Split(index, &local, &chapter));
            EXPECT_EQ(local, local0);
            EXPECT_EQ(chapter, chapter0);
        }
        for (unsigned chapter = 0; chapter < 3; ++chapter) {
            unsigned count = ConstCharGetAppearance(space.property, chapter, space.profession, space.sex);
            EXPECT_EQ(space.Join(count, chapter), CHAR_APPEARANCE_NONE) << space.property << " " << space.profession;
            EXPECT_EQ(space.Join(0xffffffff, chapter), CHAR_APPEARANCE_NONE);
        }
    }
}

TEST(ConstCharAppearance, ChecksItsArguments) {
    unsigned local, chapter;
    struct Case {
        std::function<void()> call;
        const char* expression;
    } cases[] = {
        {[] { ConstCharGetAppearance(8, 3, 0, 2); }, "appearance < CHAR_APPEARANCES"},
        {[] { ConstCharGetAppearance(7, 3, 0, 2); }, "chapter < 3"},
        {[] { ConstCharGetAppearance(7, 2, 0, 2); }, "profession"},
        {[] { ConstCharGetAppearance(7, 2, 11, 2); }, "profession < CHAR_PROFESSIONS"},
        {[] { ConstCharGetAppearance(7, 2, 10, 2); }, "sex <= 1"},
        {[&] { ConstCharHairColorSplit(0, 0, &local, &chapter); }, "profession"},
        {[&] { ConstCharSkinColorSplit(0, 11, &local, &chapter); }, "profession < CHAR_PROFESSIONS"},
        {[&] { ConstCharAppearance2Split(0, 1, 2, &local, &chapter); }, "sex <= 1"},
        {[] { ConstCharHairColorTotal(0); }, "profession"},
        {[] { ConstCharAppearance2Total(1, 2); }, "sex <= 1"},
        {[] { ConstCharSkinColorTotal(11); }, "profession < CHAR_PROFESSIONS"},
        {[] { ConstCharHairColorJoin(0, 3, 0); }, "chapter < 3"},
        {[] { ConstCharSkinColorJoin(0, 2, 0); }, "profession"},
        {[] { ConstCharAppearance2Join(0, 2, 11, 0); }, "profession < CHAR_PROFESSIONS"},
        {[] { ConstCharAppearance2Join(0, 2, 10, 2); }, "sex <= 1"},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(c.call(), c.expression);
}
