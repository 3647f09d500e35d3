#pragma once
// The mission clock the server shows during a mission: counting up, or down to a limit, with a
// label; at most one at a time.

#include <stdint.h>
#include <memory>
#include <string>

enum : uint32_t {
    MISSION_CLOCK_FLAG_SHOW_0 = 0x1,
    MISSION_CLOCK_FLAG_SHOW_1 = 0x2,
    MISSION_CLOCK_FLAG_RUNNING = 0x4,
};

struct MissionClock {
    uint32_t limit = 0;  // ms; 0 counts up
    uint32_t time = 0;   // running: start in TimeGetMs; stopped: elapsed ms
    uint32_t flags = 0;
    std::u16string text;
};

// UI_MSG_MISSION_CLOCK_SET's payload.
struct MissionUiClock {
    uint32_t flag0;
    uint32_t flag1;
    const char16_t* text;
};

// False and 0 without a clock; else the shown time in ms (the elapsed time, or what is left of
// the limit, floored at 0).
bool MissionCliGetClockTime(uint32_t* ms);

// Message bodies (the context's clock).
void MsCliClockOnSet(const char16_t* text, uint32_t flags, uint32_t elapsed, uint32_t limit);
void MsCliClockOnRemoved();
void MsCliClockOnTime(uint32_t elapsed);
void MsCliClockOnStopped(uint32_t elapsed);
void MsCliClockOnText(const char16_t* text, uint32_t flag);
// The reset and the context's end: no broadcast.
void MsCliClockFree(std::unique_ptr<MissionClock>* clock);
