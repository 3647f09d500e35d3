#include "Client/Char/CharPool.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

void CharPoolInit(CharPool* pool) {
    *pool = {1.0f, 1.0f, 0.0f, 0};
}

// A pool at or below zero does not fall further by its rate; one above zero stops at zero.
static float Advanced(const CharPool* pool, uint32_t time) {
    uint32_t elapsed = time - pool->time;
    float v = pool->value + pool->rate * ((float)elapsed * 0.001f);
    if (v > pool->range)
        return pool->range;
    float floor = pool->value > 0 ? 0.0f : pool->value;
    return v < floor ? floor : v;
}

float CharPoolAdvance(CharPool* pool, uint32_t time) {
    pool->value = Advanced(pool, time);
    pool->time = time;
    return pool->value;
}

float CharPoolGetValue(const CharPool* pool, uint32_t time) {
    return Advanced(pool, time);
}

float CharPoolApplyChange(CharPool* pool, uint32_t time, float base, float delta, bool clampLow) {
    pool->time = time;
    float v = base + delta;
    if (v > pool->range) {
        pool->value = pool->range;
    } else {
        float floor = base > 0 ? 0.0f : base;
        pool->value = clampLow && v < floor ? floor : v;
    }
    return pool->value;
}

void CharPoolSetFraction(CharPool* pool, uint32_t time, float fraction) {
    ASSERT_MSG(fraction <= 1.0f, "fraction <= 1.0f");
    pool->value = fraction * pool->range;
    pool->time = time;
}

void CharPoolSetValue(CharPool* pool, uint32_t time, float value) {
    pool->value = value < pool->range ? value : pool->range;
    pool->time = time;
}

bool CharPoolSetRange(CharPool* pool, uint32_t time, uint32_t range, bool keepDistance) {
    ASSERT_MSG(range > 0, "range > 0");
    float newRange = (float)range;
    if (newRange == pool->range)
        return false;
    CharPoolAdvance(pool, time);
    float change = newRange - pool->range;
    pool->range = newRange;
    if (keepDistance) {
        if (change > 0) {
            float room = newRange - pool->value;
            pool->value += change < room ? change : room;
        } else {
            pool->value += change;
        }
    }
    return true;
}

bool CharPoolSetRate(CharPool* pool, uint32_t time, float rate) {
    if (rate == pool->rate)
        return false;
    CharPoolAdvance(pool, time);
    pool->rate = rate;
    return true;
}
