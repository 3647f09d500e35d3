#include "Engine/Gr/GrFont.h"

#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrPerf.h"

// Text builds beyond this many in one frame start a streak of heavy frames.
constexpr uint32_t GR_FONT_BUSY_BUILDS = 50;
constexpr uint32_t GR_FONT_PRESSURE_LIMIT = 800;
constexpr uint32_t GR_FONT_PRESSURE_IDLE_MS = 100;

static uint32_t s_sheetCount;  // glyph-cache sheets; no cache exists yet
static uint32_t s_builds;      // text builds since the last frame end
static uint32_t s_streak;
static uint32_t s_pressure;
static uint32_t s_frameTime;  // ms, 0 before the first frame end

void GrFontEndFrame() {
    IGrPerfCount(GR_COUNTER_FONT_CHECKS, s_sheetCount);
    uint32_t builds = s_builds;
    if (builds > GR_FONT_BUSY_BUILDS) {
        // The first heavy frame only starts the streak.
        if (!s_streak++)
            builds = 0;
    } else if (s_streak) {
        --s_streak;
    }
    s_pressure += builds;
    s_builds = 0;
    uint32_t now = TimeGetMs();
    if (s_pressure >= GR_FONT_PRESSURE_LIMIT)
        s_pressure = 0;  // the warning it raises is for debug builds only
    else if (s_frameTime && now - s_frameTime > GR_FONT_PRESSURE_IDLE_MS)
        s_pressure = 0;
    else if (s_pressure)
        --s_pressure;
    s_frameTime = now;
}
