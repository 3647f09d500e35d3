#include "Engine/Map/MapVis.h"

#include "Base/Rtl/MathTypes.h"

// Set after a reset: the next update reports a change.
static bool s_reset = true;

void MapVisReset() {
    s_reset = true;
}

void MapVisUpdate(const Vec3&, float, bool* changed, bool* waterSeen) {
    *changed = s_reset;
    *waterSeen = false;
    s_reset = false;
}

void MapVisSetAllVisible() {}

void MapVisDebugFree() {}

void MapVisDebugDraw() {}
