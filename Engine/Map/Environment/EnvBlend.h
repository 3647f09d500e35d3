#pragma once
// How local environments weigh at a ground point, and fades of one environment's settings
// into another's by tag.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct Environment;
struct EnvRecord;

// Whether the record's area holds the point, and its weight there: for a circle linear in the
// squared distance, 0 on the outer circle; for a polygon rising from 0 at the border to 1 at
// its fade distance inside (1 everywhere inside without one).
bool EnvGetWeight(const Vec2& point, const EnvRecord* record, float* weight);

// Copies the settings (all but position, radii and flags) of the environment tagged toTag
// into the one tagged fromTag; an unknown fromTag, or one naming the global environment,
// fades the global one. seconds is not used: the next update's blend shows the change.
void EnvFade(Environment* environment, uint32_t fromTag, uint32_t toTag, float seconds);

// The wind's gust clock: advanced by the update's seconds only while the wind is recomputed.
float EnvGetWindClock();
