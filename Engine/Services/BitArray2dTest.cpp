#include "Engine/Services/BitArray2d.h"

#include "Tests/Support/TestSupport.h"

#include <vector>

static std::vector<unsigned> RowWidths(BitArray2d* array) {
    std::vector<unsigned> widths;
    BitArray2dIter iter(array);
    while (TArray<uint32_t>* row = BitArray2dNextRow(&iter))
        widths.push_back(row->Count());
    return widths;
}

TEST(BitArray2d, RowsGrowToRowZerosWidthAndWidthGrowsEveryRow) {
    BitArray2d array;
    EXPECT_EQ(RowWidths(&array), std::vector<unsigned>{0});
    EXPECT_EQ(BitArray2dGetRow(&array, 0), &array.m_words);

    BitArray2dSetWidth(&array, 2);
    array.m_words[1] = 0xF0F0F0F0;
    BitArray2dSetRowCount(&array, 3);
    EXPECT_EQ(RowWidths(&array), (std::vector<unsigned>{3, 3, 3, 3}));
    for (unsigned n = 1; n <= 3; ++n) {
        TArray<uint32_t>* row = BitArray2dGetRow(&array, n);
        for (unsigned w = 0; w < 3; ++w)
            EXPECT_EQ((*row)[w], 0u) << n << " " << w;
    }

    // Narrower rows widen with clear words; wider rows and their bits stay.
    BitArray2dGetRow(&array, 2)->SetCountZero(6);
    (*BitArray2dGetRow(&array, 2))[5] = 7;
    BitArray2dSetWidth(&array, 4);
    EXPECT_EQ(RowWidths(&array), (std::vector<unsigned>{5, 5, 6, 5}));
    EXPECT_EQ(array.m_words[1], 0xF0F0F0F0u);
    EXPECT_EQ(array.m_words[4], 0u);
    EXPECT_EQ((*BitArray2dGetRow(&array, 2))[5], 7u);

    // Asking for fewer rows than exist changes nothing.
    BitArray2dSetRowCount(&array, 1);
    EXPECT_EQ(RowWidths(&array).size(), 4u);
}

static void GetMissingRow() {
    BitArray2d array;
    BitArray2dSetRowCount(&array, 2);
    BitArray2dGetRow(&array, 3);
}

TEST(BitArray2dDeathTest, AMissingRowStops) {
    EXPECT_ASSERT(GetMissingRow(), "array");
}
