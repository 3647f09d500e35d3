#include "Client/AgentView/AvSelectCursor.h"

#include "Base/Rtl/Math.h"

namespace {

struct Cursor {
    bool placed = false;
    Vec2 point = {0, 0};
    uint32_t plane = 0;
};

Cursor s_cursor;
Vec2 s_stick = {0, 0};

}  // namespace

void AvSelectPlaceTargetCursor(const Vec2& point, uint32_t plane) {
    s_cursor.placed = true;
    s_cursor.point = point;
    s_cursor.plane = plane;
}

bool AvSelectGetTargetCursor(Vec2* point, uint32_t* plane) {
    if (!s_cursor.placed)
        return false;
    *point = s_cursor.point;
    *plane = s_cursor.plane;
    return true;
}

void AvSelectClearTargetCursor() {
    s_cursor = Cursor();
}

void AvSelectSetStickDirection(const Vec2& direction) {
    // A stick barely off centre chooses nothing.
    s_stick = MathMagnitudeSq(direction) < 0.04f ? Vec2{0, 0} : direction;
}

Vec2 AvSelectGetStickDirection() {
    return s_stick;
}
