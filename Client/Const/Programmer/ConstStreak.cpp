#include "Client/Const/Programmer/ConstStreak.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstStreak.inc"

static_assert(arrsize(s_streakClass) == CONST_STREAK_CLASSES && sizeof(ConstStreakClass) == 16);

const ConstStreakClass* ConstStreakGet(unsigned streakClass) {
    unsigned index = streakClass;
    ASSERT(index < arrsize(s_streakClass));
    return &s_streakClass[index];
}

const ConstStreakClass* ConstStreakFind(uint32_t streakClass) {
    return streakClass < arrsize(s_streakClass) ? &s_streakClass[streakClass] : nullptr;
}
