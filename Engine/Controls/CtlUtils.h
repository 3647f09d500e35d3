#pragma once
// Small utilities shared by the controls: drag and hold detection on a tracked pointer, and
// the program-wide drag settings of the scroll view's touch drags.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

// Drag and hold: a tracked touch becomes either a drag (moved far enough) or a hold (held
// long enough), whichever fires first; a fired record stays fired until CtlDragInit.
enum : uint32_t {
    CTL_DRAG_IDLE = 0,
    CTL_DRAG_WAITING = 1,
    CTL_DRAG_FIRED = 2,
};

struct CtlDragRecord {
    uint32_t value;  // the caller's
    Vec2 start;
    Vec2 current;
    float elapsed;   // seconds
    uint32_t state;  // CTL_DRAG_*
};

// The hold time in seconds and the drag distance in frame units, both >= 0; 0.2 and 3
// until the interface sets its own. The distance is kept squared.
void CtlSetDragThresholds(float holdTime, float dragDistance);
float CtlGetHoldTime();
float CtlGetDragDistanceSquared();

// Value and both points set, elapsed 0, waiting.
void CtlDragInit(CtlDragRecord* record, uint32_t value, const Vec2& point);
// Stores the point; true once, when a waiting record has moved at least the drag distance.
bool CtlDragUpdate(CtlDragRecord* record, const Vec2& point);
// Adds the seconds; true once, when a waiting record has been held at least the hold time.
bool CtlHoldUpdate(CtlDragRecord* record, float seconds);
// Idle: nothing fires until CtlDragInit.
void CtlDragReset(CtlDragRecord* record);

// The scroll view's touch-drag settings. With physicalSize the start distance is measured
// in inches, scaled from scaleLow to scaleHigh as the window's smaller side in inches goes
// from bandLow to bandHigh; without it, in frame units.
struct CtlViewSettings {
    float startDistance;
    float bandLow;
    float scaleLow;
    float bandHigh;
    float scaleHigh;
    uint32_t physicalSize;
};

// Replaces the program-wide record and marks it set, so that the scroll view keeps it
// instead of installing its defaults.
void CtlViewSetSettings(const CtlViewSettings& settings);
// The record, and whether CtlViewSetSettings has set it.
const CtlViewSettings& CtlViewGetSettings();
bool CtlViewHasSettings();

// The wheel accumulator: gathers wheel movement into whole notches. With
// CTL_WHEEL_RESTART_AT_TURN a delta against the remainder's sign drops the remainder first.
constexpr uint32_t CTL_WHEEL_RESTART_AT_TURN = 0x1;

struct CtlWheelAccumulator {
    float remainder;
    float notch;  // > 0
    uint32_t flags;
};

// The notch's absolute value is kept; it must not be 0.
void CtlWheelInit(CtlWheelAccumulator* wheel, float notch, uint32_t flags);
// The whole notches the delta completes, as a signed multiple of the notch; 0 for none.
float CtlWheelFeed(CtlWheelAccumulator* wheel, float delta);

// The touch-drag tracker: a touch becomes a drag once it has moved the start distance of a
// drag settings record from where it went down.
enum : uint32_t {
    CTL_TOUCH_DRAG_IDLE = 0,
    CTL_TOUCH_DRAG_STARTED = 1,  // down, not yet moved far enough
    CTL_TOUCH_DRAG_DRAGGING = 2,
};

struct CtlTouchDrag {
    uint32_t state;  // CTL_TOUCH_DRAG_*
    Vec2 start;
    Vec2 last;
    Vec2 lastDelta;    // frame units
    Vec2 scaledDelta;  // the last delta in the settings' measure (inches with physicalSize)
};

void CtlTouchDragStart(CtlTouchDrag* drag, const Vec2& point);
// Records the move; true once, on the move that makes a started touch a drag.
bool CtlTouchDragFeed(CtlTouchDrag* drag, const Vec2& point, const CtlViewSettings& settings);

// Control message 90 with an integer wparam: the text effects of a label, the percent of a
// progress bar, the colour words of the window classes that take one there.
uint32_t FrameSendMsg90Int(uint32_t frameId, uint32_t value);
