#include "Client/Const/Tool/ConstTitle.h"

#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstHero.h"
#include "Tests/Support/TestSupport.h"

#include <set>

TEST(ConstTitle, TitlesHaveTheirFlagsAndGivenNames) {
    const std::set<unsigned> flagZero = {0, 3, 4, 5, 6, 15, 16, 22, 23, 44, 45, 46, 47};
    for (unsigned title = 0; title < CONST_TITLES; ++title) {
        const ConstTitleClientData* data = ConstTitleGetData(title);
        EXPECT_EQ(data->title, title);
        EXPECT_EQ(data->flag, flagZero.count(title) ? 0u : 1u) << title;
    }
    EXPECT_EQ(ConstTitleGetData(0)->name, 16419u);
    EXPECT_EQ(ConstTitleGetData(1)->name, 27516u);
    EXPECT_EQ(ConstTitleGetData(2)->name, 27524u);
    EXPECT_EQ(ConstTitleGetData(3)->name, 32056u);
    EXPECT_EQ(ConstTitleGetData(47)->name, 88535u);
    EXPECT_ASSERT(ConstTitleGetData(48), "index < arrsize(s_titleClientData)");
    EXPECT_EQ(ConstTitleFindData(47), ConstTitleGetData(47));
    EXPECT_EQ(ConstTitleFindData(48), nullptr);
}

TEST(ConstHero, HeroesHaveTheirPricesAndPicture) {
    const ConstHeroClientData* none = ConstHeroGetData(0);
    EXPECT_EQ(none->price, 0u);
    EXPECT_EQ(none->picture, 0u);
    EXPECT_EQ(none->name, CONST_TEXT_NONE);
    EXPECT_EQ(none->text2, CONST_TEXT_NONE);
    EXPECT_EQ(none->text3, CONST_TEXT_NONE);
    EXPECT_EQ(ConstHeroGetData(16)->price, 999999u);
    EXPECT_EQ(ConstHeroGetData(17)->price, 7777u);
    EXPECT_EQ(ConstHeroGetData(37)->price, 10000u);
    for (unsigned hero = 1; hero < CONST_HEROES; ++hero) {
        EXPECT_EQ(ConstHeroGetData(hero)->hero, hero);
        EXPECT_EQ(ConstHeroGetData(hero)->picture, 157942u);
    }
    EXPECT_ASSERT(ConstHeroGetData(38), "index < arrsize(s_heroClientData)");
    EXPECT_EQ(ConstHeroFindData(38), nullptr);
    EXPECT_EQ(ConstHeroFindData(37), ConstHeroGetData(37));
}
