#pragma once
// The Direct3D 9 performance overlay. It is made by the debug-mode command, which is not
// built yet, so no context has one; these are the hooks the device and the dispatch call.

#include <stdint.h>

struct Dx9Context;
class CDx9PerfHud;

void Dx9PerfHudDestroy(CDx9PerfHud* hud);
// DDI_CMD_FREE_ID of a performance graph.
void Dx9PerfHudFreeGraph(Dx9Context* context, uint32_t graphId);
// Tab (backwards with Shift) and Alt characters from the device window.
void Dx9PerfHudCycle(CDx9PerfHud* hud, bool backwards);
void Dx9PerfHudChar(CDx9PerfHud* hud, uint32_t character);
