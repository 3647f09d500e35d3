#pragma once
// Trail streak classes.

#include <stdint.h>

constexpr unsigned CONST_STREAK_CLASSES = 22;
// The colour of the plain texture a class without a texture file draws with.
constexpr uint32_t CONST_STREAK_PLAIN_COLOR = 0xffc04040;

struct ConstStreakClass {
    uint32_t length;
    float fadeTime;    // seconds over which the streak loses its start opacity
    uint32_t texture;  // file id, 0: a plain texture of CONST_STREAK_PLAIN_COLOR
    int8_t hue;        // colour shift, see ConstColorShiftToAdjust
    int8_t saturation;
    int8_t lightness;
    uint8_t opacity;   // at the start
};

const ConstStreakClass* ConstStreakGet(unsigned streakClass);
// For a class from outside (the servers): null when it names no class.
const ConstStreakClass* ConstStreakFind(uint32_t streakClass);
