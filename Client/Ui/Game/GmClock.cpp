#include "Client/Ui/Game/GmClock.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/MathRect.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>

namespace {

constexpr uint32_t CLOCK_FVF = 0x109;
constexpr uint32_t CLOCK_MATERIAL_FLAGS = 0x20003e0;
constexpr uint32_t CLOCK_MODEL_CATEGORY = 6;
constexpr float PI = 3.14159265358979f;

struct ClockVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ClockVertex) == 24);

// The sweep, a quarter turn around each corner: {end angle, slope, side}. Sides: 0 left,
// 1 top, 2 right, 3 bottom.
struct ClockSide {
    float endAngle;
    float slope;
    unsigned side;
};
const ClockSide s_clockSides[] = {
    {PI / 4, 1, 3}, {3 * PI / 4, -1, 2}, {5 * PI / 4, 1, 1}, {7 * PI / 4, -1, 0}, {2 * PI, 0, 3},
};

HandleRec* s_material;
unsigned s_count;

Vec3 Edge(const float r[4], unsigned side, float t) {
    ASSERT_MSG(MathRectIsValid(r), "MathRectIsValid(rect)");
    float cx = (r[0] + r[2]) * 0.5f, cy = (r[1] + r[3]) * 0.5f;
    float hw = (r[2] - r[0]) * 0.5f, hh = (r[3] - r[1]) * 0.5f;
    switch (side) {
    case 0: return {r[0], cy - hw / t, 0};
    case 1: return {cx - hh * t, r[1], 0};
    case 2: return {r[2], cy + hw / t, 0};
    case 3: return {cx + hh * t, r[3], 0};
    default: AssertFail("No valid case for switch variable 'side'", ASSERT_FILE, __LINE__); return {};
    }
}

void Rebuild(GmClock* clock) {
    Vec3 corners[GM_CLOCK_MAX_VERTICES];
    unsigned count = GmClockBuildFan(clock->rect, clock->elapsed, clock->total, corners);
    ClockVertex* out = static_cast<ClockVertex*>(GrDynasetLockVertices(clock->vertices, count));
    for (unsigned i = 0; i < count; ++i)
        out[i] = {corners[i].x, corners[i].y, 0, 0xffffffff, 0.5f, 0.5f};
    GrDynasetUnlockVertices(clock->vertices, {clock->rect[0], clock->rect[1], 0}, {clock->rect[2], clock->rect[3], 0});
}

}  // namespace

unsigned GmClockBuildFan(const float rect[4], float elapsed, float total, Vec3 out[GM_CLOCK_MAX_VERTICES]) {
    float a = elapsed / total * 2 * PI;
    unsigned row = 0;
    // A NaN angle (no total) finds no row, like a finished clock.
    while (row < 5 && !(s_clockSides[row].endAngle > a))
        ++row;
    if (row == 5)
        return 0;
    float cx = (rect[0] + rect[2]) * 0.5f, cy = (rect[1] + rect[3]) * 0.5f;
    Vec3 centre = {cx, cy, 0};
    Vec3 previous = Edge(rect, s_clockSides[row].side, tanf(a));
    unsigned count = 0;
    for (; row < 5; ++row) {
        Vec3 next = Edge(rect, s_clockSides[row].side, s_clockSides[row].slope);
        out[count++] = centre;
        out[count++] = previous;
        out[count++] = next;
        previous = next;
    }
    return count;
}

void GmClockInit(GmClock* clock, float totalSeconds) {
    clock->elapsed = 0;
    for (float& r : clock->rect)
        r = 0;
    clock->total = totalSeconds;
    clock->vertices = GrDynasetCreate(CLOCK_FVF);
    if (s_count++ == 0)
        s_material = GrBuildColorMaterialEx(GM_CLOCK_COLOR, CLOCK_MATERIAL_FLAGS, 0);
}

void GmClockRelease(GmClock* clock) {
    HandleClose(clock->vertices);
    clock->vertices = nullptr;
    ASSERT(s_count);
    if (--s_count == 0) {
        HandleClose(s_material);
        s_material = nullptr;
    }
}

bool GmClockAdvance(GmClock* clock, float dt) {
    float elapsed = clock->elapsed + dt;
    clock->elapsed = elapsed < clock->total ? elapsed : clock->total;
    Rebuild(clock);
    return clock->total > clock->elapsed;
}

void GmClockSet(GmClock* clock, float elapsed, float total) {
    if (!(elapsed <= total)) {
        LogWrite(LOG_TYPE_ERROR, "GmClockSet: elapsed %f past the total %f, clamped", elapsed, total);
        elapsed = total;
    }
    clock->elapsed = elapsed;
    clock->total = total;
    Rebuild(clock);
}

HandleRec* GmClockSetRect(GmClock* clock, const float rect[4]) {
    for (unsigned i = 0; i < 4; ++i)
        clock->rect[i] = rect[i];
    Rebuild(clock);
    HandleRec* geoset = clock->vertices;
    HandleRec* material = s_material;
    HandleRec* model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrModelSetCategory(model, CLOCK_MODEL_CATEGORY);
    return model;
}
