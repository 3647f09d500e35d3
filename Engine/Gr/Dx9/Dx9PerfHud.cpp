#include "Engine/Gr/Dx9/Dx9PerfHud.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Dx9/Dx9Context.h"

// No overlay is ever made yet, so every hook meets a null one.
void Dx9PerfHudDestroy(CDx9PerfHud* hud) {
    ASSERT(!hud);
}

void Dx9PerfHudFreeGraph(Dx9Context*, uint32_t) {}

void Dx9PerfHudCycle(CDx9PerfHud* hud, bool) {
    ASSERT(!hud);
}

void Dx9PerfHudChar(CDx9PerfHud* hud, uint32_t) {
    ASSERT(!hud);
}
