#include "Client/Mission/Cli/MsCliClock.h"

#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

static std::unique_ptr<MissionClock>& Clock() {
    return IMissionCliGetContext()->clock;
}

static uint32_t Elapsed(const MissionClock& clock) {
    return clock.flags & MISSION_CLOCK_FLAG_RUNNING ? TimeGetMs() - clock.time : clock.time;
}

bool MissionCliGetClockTime(uint32_t* ms) {
    const MissionClock* clock = Clock().get();
    if (!clock) {
        *ms = 0;
        return false;
    }
    uint32_t elapsed = Elapsed(*clock);
    if (!clock->limit)
        *ms = elapsed;
    else
        *ms = elapsed >= clock->limit ? 0 : clock->limit - elapsed;
    return true;
}

static void BroadcastSet(const MissionClock& clock) {
    MissionUiClock payload = {clock.flags & MISSION_CLOCK_FLAG_SHOW_0 ? 1u : 0u,
                              clock.flags & MISSION_CLOCK_FLAG_SHOW_1 ? 1u : 0u, clock.text.c_str()};
    FrameBroadcastMessage(UI_MSG_MISSION_CLOCK_SET, (uintptr_t)&payload, 0);
}

void MsCliClockOnSet(const char16_t* text, uint32_t flags, uint32_t elapsed, uint32_t limit) {
    std::unique_ptr<MissionClock>& slot = Clock();
    if (slot) {
        FrameBroadcastMessage(UI_MSG_MISSION_CLOCK_REMOVED, 0, 0);
        slot.reset();
    }
    slot = std::make_unique<MissionClock>();
    slot->limit = limit;
    slot->flags = flags | MISSION_CLOCK_FLAG_RUNNING;
    slot->time = TimeGetMs() - elapsed;
    slot->text = text;
    BroadcastSet(*slot);
}

void MsCliClockOnRemoved() {
    std::unique_ptr<MissionClock>& slot = Clock();
    if (!slot)
        return;
    slot.reset();
    FrameBroadcastMessage(UI_MSG_MISSION_CLOCK_REMOVED, 0, 0);
}

void MsCliClockOnTime(uint32_t elapsed) {
    MissionClock* clock = Clock().get();
    if (!clock)
        return;
    if (clock->flags & MISSION_CLOCK_FLAG_RUNNING) {
        // The clock never jumps forward: only a later start is taken.
        uint32_t start = TimeGetMs() - elapsed;
        if ((int32_t)(start - clock->time) > 0)
            clock->time = start;
    } else {
        clock->time = elapsed;
    }
    BroadcastSet(*clock);
}

void MsCliClockOnStopped(uint32_t elapsed) {
    MissionClock* clock = Clock().get();
    if (!clock)
        return;
    clock->flags &= ~MISSION_CLOCK_FLAG_RUNNING;
    clock->time = elapsed;
}

void MsCliClockOnText(const char16_t* text, uint32_t flag) {
    MissionClock* clock = Clock().get();
    if (!clock)
        return;
    clock->flags = (clock->flags & ~MISSION_CLOCK_FLAG_SHOW_0) | (flag ? (uint32_t)MISSION_CLOCK_FLAG_SHOW_0 : 0u);
    clock->text = text;
    BroadcastSet(*clock);
}

void MsCliClockFree(std::unique_ptr<MissionClock>* clock) {
    clock->reset();
}
