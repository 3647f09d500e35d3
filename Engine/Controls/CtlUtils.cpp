#include "Engine/Controls/CtlUtils.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"

#include <algorithm>
#include <math.h>

// Program-wide: the interface sets its own thresholds at start-up.
static float s_holdTime = 0.2f;
static float s_dragDistanceSquared = 9.0f;

static CtlViewSettings s_viewSettings;
static bool s_viewSettingsSet = false;

void CtlSetDragThresholds(float holdTime, float dragDistance) {
    ASSERT(holdTime >= 0.0f);
    ASSERT(dragDistance >= 0.0f);
    s_holdTime = holdTime;
    s_dragDistanceSquared = dragDistance * dragDistance;
}

float CtlGetHoldTime() {
    return s_holdTime;
}

float CtlGetDragDistanceSquared() {
    return s_dragDistanceSquared;
}

void CtlDragInit(CtlDragRecord* record, uint32_t value, const Vec2& point) {
    ASSERT(record);
    record->value = value;
    record->start = point;
    record->current = point;
    record->elapsed = 0;
    record->state = CTL_DRAG_WAITING;
}

bool CtlDragUpdate(CtlDragRecord* record, const Vec2& point) {
    ASSERT(record);
    record->current = point;
    if (record->state != CTL_DRAG_WAITING)
        return false;
    const float dx = point.x - record->start.x, dy = point.y - record->start.y;
    if (!(dx * dx + dy * dy >= s_dragDistanceSquared))
        return false;
    record->state = CTL_DRAG_FIRED;
    return true;
}

bool CtlHoldUpdate(CtlDragRecord* record, float seconds) {
    ASSERT(record);
    record->elapsed += seconds;
    if (record->state != CTL_DRAG_WAITING || !(record->elapsed >= s_holdTime))
        return false;
    record->state = CTL_DRAG_FIRED;
    return true;
}

void CtlDragReset(CtlDragRecord* record) {
    ASSERT(record);
    record->state = CTL_DRAG_IDLE;
}

void CtlViewSetSettings(const CtlViewSettings& settings) {
    s_viewSettings = settings;
    s_viewSettingsSet = true;
}

const CtlViewSettings& CtlViewGetSettings() {
    return s_viewSettings;
}

bool CtlViewHasSettings() {
    return s_viewSettingsSet;
}

void CtlWheelInit(CtlWheelAccumulator* wheel, float notch, uint32_t flags) {
    ASSERT(wheel);
    ASSERT(notch != 0.0f);
    wheel->remainder = 0;
    wheel->notch = fabsf(notch);
    wheel->flags = flags;
}

float CtlWheelFeed(CtlWheelAccumulator* wheel, float delta) {
    ASSERT(wheel);
    // Deltas come from input events, recorded ones too: one that is not finite would poison
    // the remainder, so it counts as no movement.
    if (delta == 0.0f || !isfinite(delta))
        return 0;
    if (wheel->flags & CTL_WHEEL_RESTART_AT_TURN && (delta < 0) != (wheel->remainder < 0))
        wheel->remainder = 0;
    const float sum = wheel->remainder + delta;
    if (!isfinite(sum))
        return 0;
    // The whole notches in one step (a huge delta would take forever notch by notch); fmod is
    // exact and keeps the sum's sign.
    wheel->remainder = fmodf(sum, wheel->notch);
    return sum - wheel->remainder;
}

void CtlTouchDragStart(CtlTouchDrag* drag, const Vec2& point) {
    ASSERT(drag);
    drag->state = CTL_TOUCH_DRAG_STARTED;
    drag->start = point;
    drag->last = point;
    drag->lastDelta = {0, 0};
    drag->scaledDelta = {0, 0};
}

// Frame units to the settings' inches: screen fractions times the window's size in inches,
// over the start scale that the window's smaller side picks.
static Vec2 ToPhysical(const Vec2& units, const CtlViewSettings& settings) {
    uint32_t size[2], dpi[2];
    EventOsGetClientSize(size);
    EventOsGetDpi(dpi);
    const float wx = (float)size[0] / (float)dpi[0], wy = (float)size[1] / (float)dpi[1];
    float k = (std::min(wx, wy) - settings.bandLow) / (settings.bandHigh - settings.bandLow);
    k = std::clamp(k, 0.0f, 1.0f);
    const float scale = settings.scaleLow + (settings.scaleHigh - settings.scaleLow) * k;
    const Vec2 fraction = FramePointToScreenFraction(units);
    return {fraction.x * wx / scale, fraction.y * wy / scale};
}

bool CtlTouchDragFeed(CtlTouchDrag* drag, const Vec2& point, const CtlViewSettings& settings) {
    ASSERT(drag);
    drag->lastDelta = {point.x - drag->last.x, point.y - drag->last.y};
    drag->last = point;
    if (drag->state != CTL_TOUCH_DRAG_STARTED)
        return false;
    Vec2 offset = {point.x - drag->start.x, point.y - drag->start.y};
    if (settings.physicalSize) {
        offset = ToPhysical(offset, settings);
        drag->scaledDelta = ToPhysical(drag->lastDelta, settings);
    } else {
        drag->scaledDelta = drag->lastDelta;
    }
    if (!(settings.startDistance * settings.startDistance <= offset.x * offset.x + offset.y * offset.y))
        return false;
    drag->state = CTL_TOUCH_DRAG_DRAGGING;
    return true;
}

uint32_t FrameSendMsg90Int(uint32_t frameId, uint32_t value) {
    return FrameSendMessage(frameId, FRAME_MSG_EX + 5, value, 0);
}
