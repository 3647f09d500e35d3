#pragma once
// The broadcasts the game view listens to: the frame system's per-frame messages and the
// state modules' UI messages it turns into windows, texts and effects. Registered afresh at
// every build; the agents' speech only while no cinematic runs.

#include <stdint.h>

void GmViewRegisterMessages(uint32_t frameId, bool observer, bool cinematicRunning);
