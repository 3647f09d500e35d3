#include "Net/GameLib/GmDistrict.h"

#include "Tests/Support/TestSupport.h"

#include <vector>

TEST(GmDistrict, RegionGroups) {
    struct Case {
        int region, other;
        bool matches;
    };
    const Case cases[] = {
        {0, 4, true},   {4, 0, true},  {2, 2, true},   {0, 5, false}, {5, 5, true}, {5, 6, false},
        {6, 6, true},   {0, -2, true}, {4, -2, true},  {5, -2, false}, {6, -2, false}, {7, 7, false},
        {7, -2, false}, {0, 7, false}, {0, -1, false}, {-1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GmDistrictRegionMatches(c.region, c.other), c.matches) << c.region << " " << c.other;
}

TEST(GmDistrict, Languages) {
    unsigned count;
    const unsigned* list = GmDistrictLanguages(2, &count);
    EXPECT_EQ(std::vector<unsigned>(list, list + count), (std::vector<unsigned>{0, 2, 3, 4, 5, 9, 10}));
    list = GmDistrictLanguages(0, &count);
    EXPECT_EQ(std::vector<unsigned>(list, list + count), std::vector<unsigned>{0});
    EXPECT_EQ(GmDistrictValidLanguage(2, 9), 9u);
    EXPECT_EQ(GmDistrictValidLanguage(2, 1), 0u);
    EXPECT_EQ(GmDistrictValidLanguage(3, 4), 0u);
    EXPECT_EQ(GmDistrictValidLanguage(5, 0), 0u);
}
