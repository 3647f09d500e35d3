#pragma once
// Trail streak classes.

#include <stdint.h>

constexpr unsigned CONST_STREAK_CLASSES = 22;

struct ConstStreakClass {
    uint32_t length;
    float fadeTime;    // seconds over which the streak loses its start opacity
    uint32_t texture;  // file id, 0: a plain texture of colour 0xffc04040
    int8_t hue;        // colour shift, see ConstColorShiftToAdjust
    int8_t saturation;
    int8_t lightness;
    uint8_t opacity;   // at the start
};

const ConstStreakClass* ConstStreakGet(unsigned streakClass);
// For a class from outside (the servers): null when it names no class.
const ConstStreakClass* ConstStreakFind(uint32_t streakClass);
