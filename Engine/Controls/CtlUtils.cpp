#include "Engine/Controls/CtlUtils.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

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
