#pragma once
// A radial clock overlay: a darkened fan over the part of a rectangle that matches the time
// still to run (the skill controls draw it over an icon while the skill recharges). Each
// clock owns a dynamic vertex set; every clock shares one material. The caller owns the
// clock record and the models it asks for.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

constexpr unsigned GM_CLOCK_MAX_TRIANGLES = 5;
constexpr unsigned GM_CLOCK_MAX_VERTICES = GM_CLOCK_MAX_TRIANGLES * 3;
constexpr uint32_t GM_CLOCK_COLOR = 0xa0000000;

struct GmClock {
    HandleRec* vertices;  // dynamic vertex set, position, colour and one texture pair
    float elapsed;
    float rect[4];        // x0, y0, x1, y1
    float total;
};

void GmClockInit(GmClock* clock, float totalSeconds);
void GmClockRelease(GmClock* clock);
// Answers whether time is still left.
bool GmClockAdvance(GmClock* clock, float dt);
// A new model that draws the clock over rect; the caller closes it.
HandleRec* GmClockSetRect(GmClock* clock, const float rect[4]);
// Times come from the server: an elapsed time past the total is clamped to it (logged).
void GmClockSet(GmClock* clock, float elapsed, float total);

// The fan of the time still to run, as triangle corners (z 0): answers the corner count, a
// multiple of 3 and at most GM_CLOCK_MAX_VERTICES.
unsigned GmClockBuildFan(const float rect[4], float elapsed, float total, Vec3 out[GM_CLOCK_MAX_VERTICES]);
