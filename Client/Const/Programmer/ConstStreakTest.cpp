#include "Client/Const/Programmer/ConstStreak.h"

#include "Tests/Support/TestSupport.h"

TEST(ConstStreak, ClassesAreGivenInFull) {
    const ConstStreakClass want[CONST_STREAK_CLASSES] = {
        {0, 0.0f, 0, 0, 0, 0, 0},
        {128, 0.1f, 0, 0, -100, 100, 32},
        {128, 0.1f, 0, 0, -100, 100, 64},
        {128, 0.3f, 0, 19, 0, -10, 128},
        {128, 0.3f, 0, 6, 50, 10, 128},
        {128, 0.2f, 9192, 35, 10, 30, 192},
        {128, 0.2f, 9192, 0, 0, 0, 192},
        {128, 0.2f, 85014, 91, 4, -7, 192},
        {128, 0.2f, 85014, 39, 98, 0, 192},
        {128, 1.5f, 9192, -120, -120, -120, 200},
        {128, 0.5f, 0, 46, 20, 125, 100},
        {128, 1.0f, 9192, -2, 120, 120, 128},
        {128, 1.0f, 9192, 83, 100, 50, 128},
        {128, 1.0f, 9192, 33, 100, 50, 128},
        {128, 1.0f, 9192, 65, 100, 75, 128},
        {128, 1.0f, 9192, 0, 100, 75, 128},
        {128, 1.0f, 9192, 10, 100, 58, 128},
        {128, 1.0f, 9192, 40, 100, 58, 128},
        {128, 1.0f, 9192, 72, 42, 91, 128},
        {128, 1.0f, 9192, 50, 100, 78, 128},
        {128, 1.0f, 9192, 17, 43, 97, 128},
        {128, 1.0f, 9192, 3, 27, 71, 128},
    };
    for (unsigned k = 0; k < CONST_STREAK_CLASSES; ++k) {
        const ConstStreakClass* row = ConstStreakGet(k);
        const ConstStreakClass& w = want[k];
        EXPECT_EQ(row->length, w.length) << k;
        EXPECT_EQ(row->fadeTime, w.fadeTime) << k;
        EXPECT_EQ(row->texture, w.texture) << k;
        EXPECT_EQ(row->hue, w.hue) << k;
        EXPECT_EQ(row->saturation, w.saturation) << k;
        EXPECT_EQ(row->lightness, w.lightness) << k;
        EXPECT_EQ(row->opacity, w.opacity) << k;
        EXPECT_EQ(ConstStreakFind(k), row);
    }
    EXPECT_EQ(ConstStreakFind(CONST_STREAK_CLASSES), nullptr);
    EXPECT_ASSERT(ConstStreakGet(CONST_STREAK_CLASSES), "index < arrsize(s_streakClass)");
}
