#pragma once
// Selection and auto-targeting over the agent views; at its start here: the suspension while
// the agent interface is off, the agent notices it follows and the selection rings.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HAvMark;  // a ground overlay of the current map

// The ring art: dashed and turning, pulsing, plain.
constexpr uint32_t SELECT_ART_DASHED = 0;
constexpr uint32_t SELECT_ART_PULSE = 1;
constexpr uint32_t SELECT_ART_PLAIN = 2;
constexpr uint32_t SELECT_ART = 3;
// Archive file ids of the ring textures.
constexpr uint32_t SELECT_TEXTURE_FILE = 9089;
constexpr uint32_t SELECT_TEXTURE_DASHED_FILE = 9091;

// After the map is loaded (the rings are its ground overlays), and before it goes.
void AvSelectInit();
void AvSelectShutdown();
void AvSelectFrame(float dt);
// Nested like the agent interface switch: true while the interface is off.
void AvSelectSuspend(bool suspend);
bool AvSelectIsSuspended();
void AvSelectOnAgentRestored(uint32_t agent);
void AvSelectOnAgentRemoved(uint32_t agent, bool isChar);
// The view must show its marks again (its colours changed).
void AvSelectRefreshAgent(uint32_t agent);

// The ring drawn under a view, in the art given; null (logged) for an art past the table or
// while its texture is missing.
HAvMark AvSelectCreateMark(float radius, uint32_t art, const Vec2& position, uint32_t plane, const Vec2& facing);
void AvSelectMarkUpdate(HAvMark mark, const Vec2& position, uint32_t plane, const Vec2& facing);
// colour: ARGB.
void AvSelectMarkSetColor(HAvMark mark, uint32_t colour);
void AvSelectMarkClose(HAvMark mark);
