#include "Client/AgentView/AvApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static int s_drawDisabled;

void AvDisableDraw() {
    ++s_drawDisabled;
}

void AvEnableDraw() {
    ASSERT(s_drawDisabled > 0);
    --s_drawDisabled;
}

bool AvIsDrawEnabled() {
    return s_drawDisabled == 0;
}
