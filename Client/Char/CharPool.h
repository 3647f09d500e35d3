#pragma once
// A value that runs toward its maximum (or down) at a constant rate over time and stays inside
// it: a character's health, energy and third pool. Times are the 32-bit millisecond clock.

#include <stdint.h>

struct CharPool {
    float value;
    float range;
    float rate;  // change per second
    uint32_t time;
};

void CharPoolInit(CharPool* pool);
// Brings the value to time and stores it.
float CharPoolAdvance(CharPool* pool, uint32_t time);
// The value at time; nothing stored.
float CharPoolGetValue(const CharPool* pool, uint32_t time);
float CharPoolApplyChange(CharPool* pool, uint32_t time, float base, float delta, bool clampLow);
// fraction at most 1.
void CharPoolSetFraction(CharPool* pool, uint32_t time, float fraction);
void CharPoolSetValue(CharPool* pool, uint32_t time, float value);
// False when the maximum was already range. With keepDistance the value follows the change.
bool CharPoolSetRange(CharPool* pool, uint32_t time, uint32_t range, bool keepDistance);
// False when the rate is already rate.
bool CharPoolSetRate(CharPool* pool, uint32_t time, float rate);
