#include "Client/Const/Tool/ConstStore.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

#include <tuple>
#include <vector>

namespace {

std::vector<unsigned> Rows(std::initializer_list<std::pair<unsigned, unsigned>> runs) {
    std::vector<unsigned> rows;
    for (auto [first, last] : runs)
        for (unsigned row = first; row <= last; ++row)
            rows.push_back(row);
    return rows;
}

bool In(unsigned row, std::initializer_list<std::pair<unsigned, unsigned>> runs) {
    for (auto [first, last] : runs)
        if (row >= first && row <= last)
            return true;
    return false;
}

}  // namespace

TEST(ConstStore, CategoriesListTheirItemsInTheSortedOrder) {
    struct Case {
        unsigned category, first, last;
        std::vector<unsigned> rows;
    } cases[] = {
        {0, 0, 35,
         Rows({{33, 33}, {1, 18}, {43, 43}, {65, 65}, {64, 64}, {66, 66}, {36, 36}, {0, 0}, {48, 48}, {47, 47},
               {46, 46}, {45, 45}, {44, 44}, {67, 67}, {31, 32}, {63, 63}, {34, 35}})},
        {1, 36, 99,
         Rows({{29, 30}, {38, 41}, {21, 21}, {28, 28}, {27, 27}, {26, 26}, {25, 25}, {24, 24}, {37, 37}, {49, 49},
               {23, 23}, {51, 62}, {22, 22}, {42, 42}, {20, 20}, {19, 19}, {50, 50}, {68, 99}})},
    };
    ASSERT_EQ(ConstStoreGetCategoryCount(), 2u);
    for (const Case& c : cases) {
        const ConstStoreCategory* category = ConstStoreGetCategory(c.category);
        EXPECT_EQ(category->first, c.first) << c.category;
        EXPECT_EQ(category->last, c.last) << c.category;
        std::vector<unsigned> rows;
        for (unsigned slot = category->first; slot <= category->last; ++slot) {
            const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
            EXPECT_EQ(item->category, c.category) << slot;
            rows.push_back(item->index);
        }
        EXPECT_EQ(rows, c.rows) << c.category;
    }
    EXPECT_ASSERT(ConstStoreGetCategory(2), "category < s_categories");
    EXPECT_ASSERT(ConstStoreGetSortedItem(STORE_ITEMS), "slot < arrsize(s_sorted)");
}

TEST(ConstStore, RowsHoldTheirColumns) {
    for (unsigned row = 0; row < STORE_ITEMS; ++row) {
        const ConstStoreItem* item = ConstStoreGetItem(row);
        EXPECT_EQ(item->index, row);
        EXPECT_EQ(item->category, In(row, {{0, 18}, {31, 36}, {43, 48}, {63, 67}}) ? 0 : 1) << row;
        unsigned limit = row == 19 ? 26 : In(row, {{58, 60}}) ? 250 : row == 61 ? 4 : In(row, {{87, 89}}) ? 8 : 1;
        EXPECT_EQ(item->limit, limit) << row;
        unsigned kind = In(row, {{0, 18}, {30, 36}, {43, 48}, {56, 56}, {63, 67}}) ? 1
                        : In(row, {{20, 26}})                                    ? 2
                        : In(row, {{27, 29}, {49, 53}})                          ? 3
                                                                                 : 0;
        EXPECT_EQ(item->previewKind, kind) << row;
        EXPECT_EQ(item->previewFiles[1], 350602u) << row;
        EXPECT_EQ(ConstStoreFindItem(row), item);
    }
    EXPECT_EQ(ConstStoreFindItem(STORE_ITEMS), nullptr);
    EXPECT_EQ(ConstStoreFindItem(0xFFFFFFFF), nullptr);
    EXPECT_ASSERT(ConstStoreGetItem(STORE_ITEMS), "index < arrsize(s_store)");
}

TEST(ConstStore, TellingRowsAreGivenInFull) {
    struct Case {
        ConstStoreItem want;
    } cases[] = {
        {{0, 0, 1, 1, 32949, 1, 34443, 200964, {0, 350602, 200969}}},
        {{7, 0, 1, 1, 32950, 1, 32952, 195091, {346663, 350602, 200971}}},
        {{19, 1, 26, 0, 34370, 0, 34371, 200967, {0, 350602, 0}}},
        {{27, 1, 1, 0, 51663, 3, 54219, 257895, {0, 350602, 257903}}},
        {{58, 1, 250, 0, 87713, 0, 87714, 350590, {0, 350602, 0}}},
        {{99, 1, 1, 0, 97850, 0, 97852, 375966, {0, 350602, 0}}},
    };
    for (const Case& c : cases) {
        const ConstStoreItem* item = ConstStoreGetItem(c.want.index);
        const ConstStoreItem& w = c.want;
        EXPECT_EQ(std::tie(item->category, item->limit, item->locale, item->name, item->previewKind),
                  std::tie(w.category, w.limit, w.locale, w.name, w.previewKind)) << w.index;
        EXPECT_EQ(std::tie(item->description, item->picture, item->previewFiles[0], item->previewFiles[1],
                           item->previewFiles[2]),
                  std::tie(w.description, w.picture, w.previewFiles[0], w.previewFiles[1], w.previewFiles[2]))
            << w.index;
        EXPECT_FALSE(ConstIsPlaceholder(CONST_TABLE_STORE, c.want.index));
    }
    // A row the data has not supplied in full yet has a placeholder picture.
    EXPECT_TRUE(ConstIsPlaceholder(CONST_TABLE_STORE, 1));
    EXPECT_TRUE(ConstFileIdIsPlaceholder(ConstStoreGetItem(1)->picture));
}

TEST(ConstStore, LocaleVariantsOfOneThing) {
    struct Case {
        unsigned first, count;
        uint32_t name;
    } cases[] = {{0, 7, 32949}, {7, 7, 32950}, {31, 6, 57696}, {37, 6, 57712}, {43, 6, 57696}};
    for (const Case& c : cases)
        for (unsigned k = 0; k < c.count; ++k) {
            const ConstStoreItem* item = ConstStoreGetItem(c.first + k);
            EXPECT_EQ(item->name, c.name) << c.first + k;
            EXPECT_EQ(item->locale, k < 6 ? k + 1 : 0) << c.first + k;
        }
    for (unsigned row : Rows({{13, 30}, {49, 99}}))
        EXPECT_EQ(ConstStoreGetItem(row)->locale, 0u) << row;
}

TEST(ConstStore, LocaleFollowsRegionAndLanguage) {
    struct Case {
        unsigned region, language, locale;
    } cases[] = {
        {2, 3, 5}, {2, 0, 2}, {1, 2, 1}, {2, 2, 3}, {2, 4, 4}, {2, 5, 6}, {2, 1, 2}, {2, 17, 2},
        {0, 3, 1}, {3, 5, 1}, {6, 4, 1}, {0xFFFFFFFF, 2, 1}, {2, 0xFFFFFFFF, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstStoreGetLocale(c.region, c.language), c.locale) << c.region << " " << c.language;
}
