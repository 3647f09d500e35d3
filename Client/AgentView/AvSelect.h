#pragma once
// Selection and auto-targeting over the agent views; at its start here: the suspension while
// the agent interface is off, the agent notices it follows and the selection marks.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

typedef struct AvMark* HAvMark;

void AvSelectInit();
void AvSelectShutdown();
void AvSelectFrame(float dt);
// Nested like the agent interface switch: true while the interface is off.
void AvSelectSuspend(bool suspend);
bool AvSelectIsSuspended();
void AvSelectOnAgentRestored(uint32_t agent);
void AvSelectOnAgentRemoved(uint32_t agent, bool isChar);

// The ring drawn under a view: null while the map has no ground overlays to draw it with.
HAvMark AvSelectCreateMark(float radius, uint32_t art, const Vec2& position, uint32_t plane, const Vec2& facing);
void AvSelectMarkUpdate(HAvMark mark, const Vec2& position, uint32_t plane, const Vec2& facing);
void AvSelectMarkSetColor(HAvMark mark, uint32_t colour);
void AvSelectMarkClose(HAvMark mark);
