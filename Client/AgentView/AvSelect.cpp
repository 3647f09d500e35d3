#include "Client/AgentView/AvSelect.h"

static bool s_suspended;

void AvSelectInit() {
    s_suspended = false;
}

void AvSelectShutdown() {
    s_suspended = false;
}

void AvSelectFrame(float) {}

void AvSelectSuspend(bool suspend) {
    s_suspended = suspend;
}

bool AvSelectIsSuspended() {
    return s_suspended;
}

void AvSelectOnAgentRestored(uint32_t) {}

void AvSelectOnAgentRemoved(uint32_t, bool) {}

HAvMark AvSelectCreateMark(float, uint32_t, const Vec2&, uint32_t, const Vec2&) {
    return nullptr;
}

void AvSelectMarkUpdate(HAvMark, const Vec2&, uint32_t, const Vec2&) {}

void AvSelectMarkSetColor(HAvMark, uint32_t) {}

void AvSelectMarkClose(HAvMark) {}
