#include "Client/Const/Tool/ConstSealedDeck.h"

#include "Client/Const/Tool/ConstSkill.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <set>
#include <vector>

static std::vector<uint32_t> Deal(uint32_t seed, unsigned size, unsigned profession, bool noElites = false) {
    TArray<uint32_t> out;
    ConstSealedDeckBuild(&out, seed, size, profession, noElites);
    return std::vector<uint32_t>(out.Ptr(), out.Ptr() + out.Count());
}

static const ConstSealedDeckRow* RowOf(unsigned profession) {
    for (unsigned k = 0; k < CONST_SEALED_DECK_ROWS; ++k)
        if (ConstSealedDeckGetRow(k)->profession == profession)
            return ConstSealedDeckGetRow(k);
    return nullptr;
}

static bool IsElite(uint32_t skill) {
    return ConstSkillGetData(skill)->flags & SKILLFLAG_ELITE;
}

// Hand-worked pools. The seed-1 sequence is 48271, 182605794, 1291394886; the seed-7 one 337897,
// 1278240558, 449829614, 518142577. Seed 44488 draws 44488 x 48271 - 0x7FFFFFFF, which is
// negative: the generator adds 0x80000000 and gives 2147480249 (2 mod 3), where adding
// 0x7FFFFFFF would give 2147480248 (1 mod 3).
TEST(ConstSealedDeck, PicksOnHandWorkedPools) {
    const uint32_t three[] = {10, 20, 30};
    const uint32_t four[] = {10, 20, 30, 40};
    const uint32_t group1[] = {1, 2};
    const uint32_t group2[] = {3, 4, 5};
    const uint32_t common[] = {6, 7, 8};
    struct Case {
        const char* name;
        const uint32_t *common, *group1, *group2;
        unsigned commonCount, group1Count, group2Count;
        uint32_t seed;
        unsigned wanted;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"the generator's wrap", three, nullptr, nullptr, 3, 0, 0, 44488, 1, {30}},
        // 3 mod 4 takes 40; 0 mod 3 takes 10 of {10, 20, 30}; 0 mod 2 takes 20 of {20, 30}, which
        // a removal moving the last entry into the gap would have made 30.
        {"removal keeps the order", four, nullptr, nullptr, 4, 0, 0, 1, 3, {40, 10, 20}},
        {"the pool runs out", four, nullptr, nullptr, 4, 0, 0, 1, 9, {40, 10, 20, 30}},
        {"nothing wanted", four, nullptr, nullptr, 4, 0, 0, 1, 0, {}},
        // 1 mod 2 takes 2; 0 mod 3 takes 3; then {1, 4, 5, 6, 7, 8}: 2 mod 6 takes 5, and of
        // {1, 4, 6, 7, 8} 2 mod 5 takes 6.
        {"groups first", common, group1, group2, 3, 2, 3, 7, 4, {2, 3, 5, 6}},
        {"groups pick even when nothing more is wanted", common, group1, group2, 3, 2, 3, 7, 1, {2, 3}},
        {"groups pick when nothing is wanted", common, group1, group2, 3, 2, 3, 7, 0, {2, 3}},
    };
    for (const Case& c : cases) {
        TArray<uint32_t> out;
        SealedDeckPick(&out, c.common, c.commonCount, c.group1, c.group1Count, c.group2, c.group2Count, c.seed, c.wanted);
        EXPECT_EQ(std::vector<uint32_t>(out.Ptr(), out.Ptr() + out.Count()), c.expected) << c.name;
        for (uint32_t skill = 0; skill < 50; ++skill) {
            bool dealt = std::find(c.expected.begin(), c.expected.end(), skill) != c.expected.end();
            EXPECT_EQ(SealedDeckPickContains(skill, c.common, c.commonCount, c.group1, c.group1Count, c.group2,
                                             c.group2Count, c.seed, c.wanted),
                      dealt)
                << c.name << " " << skill;
        }
    }
}

TEST(ConstSealedDeck, DecksOfTheGivenSizes) {
    for (uint32_t seed : {1u, 2u, 12345u, 0xFFFFFFFFu}) {
        std::vector<uint32_t> deck = Deal(seed, 20, 3);
        ASSERT_EQ(deck.size(), 20u);
        EXPECT_EQ(std::count_if(deck.begin(), deck.end(), IsElite), 4);
        deck = Deal(seed, 20, 2);
        ASSERT_EQ(deck.size(), 23u);
        EXPECT_EQ(deck[0], 446u);
        EXPECT_EQ(deck[1], 3068u);
        EXPECT_EQ(std::count_if(deck.begin(), deck.end(), IsElite), 4);
        deck = Deal(seed, 12, 5);
        ASSERT_EQ(deck.size(), 12u);
        EXPECT_EQ(deck[0], 40u);
        EXPECT_EQ(std::count_if(deck.begin(), deck.end(), IsElite), 3);
        EXPECT_EQ(Deal(seed, 12, 5, true).size(), 9u);
        EXPECT_EQ(Deal(seed, 20, 0), (std::vector<uint32_t>{0, 2}));
        EXPECT_EQ(Deal(seed, 20, 12), std::vector<uint32_t>{});
        EXPECT_EQ(Deal(seed, 20, 7), Deal(seed, 20, 7));
        EXPECT_NE(Deal(seed, 20, 7), Deal(seed + 1, 20, 7));
        std::vector<uint32_t> all = Deal(seed, 20, CONST_SEALED_DECK_ALL_PROFESSIONS);
        std::vector<uint32_t> rows;
        for (unsigned k = 0; k < CONST_SEALED_DECK_ROWS; ++k) {
            std::vector<uint32_t> one = Deal(seed, 20, ConstSealedDeckGetRow(k)->profession);
            rows.insert(rows.end(), one.begin(), one.end());
        }
        rows.push_back(0);
        rows.push_back(2);
        EXPECT_EQ(all, rows);
    }
    EXPECT_EQ(Deal(0, 20, 7), std::vector<uint32_t>{});
}

// A deck smaller than a row's fixed skills and groups deals the fixed skills and the group
// picks, and no common skill: the wanted count stops at 0.
TEST(ConstSealedDeck, SmallDecksSaturate) {
    std::vector<uint32_t> deck = Deal(5, 1, 2);
    EXPECT_EQ(deck, (std::vector<uint32_t>{446, 3068}));
    deck = Deal(5, 1, 7);  // 814, one of each group
    ASSERT_EQ(deck.size(), 3u);
    EXPECT_EQ(deck[0], 814u);
    EXPECT_EQ(Deal(5, 0, 3), std::vector<uint32_t>{});
}

TEST(ConstSealedDeck, MembershipAgreesWithDealing) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        uint32_t s = seed * 2654435761u;
        for (unsigned profession = 1; profession <= 10; ++profession) {
            std::vector<uint32_t> deck = Deal(s, 20, profession);
            std::set<uint32_t> dealt(deck.begin(), deck.end());
            ASSERT_EQ(dealt.size(), deck.size()) << s << " " << profession;
            const ConstSealedDeckRow* row = RowOf(profession);
            std::vector<uint32_t> pools(row->fixed, row->fixed + row->fixedCount);
            for (auto [list, count] : {std::pair{row->common, row->commonCount}, {row->group1, row->group1Count},
                                       {row->group2, row->group2Count}, {row->elite, row->eliteCount}})
                pools.insert(pools.end(), list, list + count);
            for (uint32_t skill : pools) {
                if (skill == SKILLS)
                    continue;
                ASSERT_EQ(ConstSealedDeckContains(skill, s, profession, IsElite(skill)), dealt.count(skill) == 1)
                    << s << " " << profession << " " << skill;
            }
            if (seed <= 20) {
                std::vector<uint32_t> all = Deal(s, 20, CONST_SEALED_DECK_ALL_PROFESSIONS);
                std::set<uint32_t> allDealt(all.begin(), all.end());
                for (uint32_t skill : pools) {
                    if (skill != SKILLS) {
                        ASSERT_EQ(ConstSealedDeckContains(skill, s, CONST_SEALED_DECK_ALL_PROFESSIONS, IsElite(skill)),
                                  allDealt.count(skill) == 1);
                    }
                }
            }
        }
        EXPECT_TRUE(ConstSealedDeckContains(814, s, 7, false));
        EXPECT_TRUE(ConstSealedDeckContains(2, s, 0, false));
        EXPECT_TRUE(ConstSealedDeckContains(0, s, CONST_SEALED_DECK_ALL_PROFESSIONS, false));
        EXPECT_FALSE(ConstSealedDeckContains(814, s, 0, false));
    }
}

TEST(ConstSealedDeck, BoundaryAndMaps) {
    EXPECT_TRUE(ConstSealedDeckContains(3000, 0, 7, false));
    EXPECT_TRUE(ConstSealedDeckContains(3000, 0, 50, false));
    EXPECT_ASSERT(ConstSealedDeckContains(814, 1, 12, false), "profession < CHAR_PROFESSIONS");
    bool contains = false;
    EXPECT_FALSE(ConstSealedDeckFindContains(814, 1, 12, false, &contains));
    EXPECT_TRUE(ConstSealedDeckFindContains(814, 1, 7, false, &contains));
    EXPECT_TRUE(contains);
    for (uint32_t map = 0; map < 900; ++map) {
        EXPECT_EQ(ConstSealedDeckIsDeckMap(map), map == 796 || (map >= 823 && map <= 836)) << map;
        EXPECT_EQ(ConstSealedDeckIsOpenMap(map), map >= 721 && map <= 725) << map;
    }
    EXPECT_ASSERT(ConstSealedDeckGetRow(10), "index < arrsize(s_sealedDeck)");
}
