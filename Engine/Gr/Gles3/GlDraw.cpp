#include "Engine/Gr/Gles3/GlDraw.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Gles3/GlContext.h"

void GlDrawStateReset(GlContext* context) {
    context->drawSelected = {0xFFFFFFFF, 0xFFFFFFFF, 0.0f, GL_LESS, 1, 0, DDI_INVALID_ID};
}

uint32_t GlSetLight(GlContext* context, const void* record) {
    DdiCmdSetLight cmd = DdiRead<DdiCmdSetLight>(record);
    // The slot comes from the light module, which binds at most GL_LIGHT_SLOTS.
    ASSERT(cmd.slot < GL_LIGHT_SLOTS);
    GlLightSlot& slot = context->lights[cmd.slot];
    slot.type = cmd.lightType;
    for (int i = 0; i < 3; ++i) {
        slot.vector[i] = cmd.vector[i];
        slot.color[i] = cmd.color[i];
        slot.color2[i] = cmd.color2[i];
    }
    slot.color[3] = slot.color2[3] = 0.0f;
    slot.inverseRange = 32.0f / cmd.range;
    slot.range = cmd.range < 1e19f ? cmd.range : 1e19f;
    return DDI_RESULT_OK;
}

uint32_t GlDrawBatch(GlContext*, const void*) {
    LogWrite(LOG_TYPE_DEBUG, "GlES DDI command not implemented: %d", (int)DDI_CMD_DRAW_BATCH);
    return DDI_RESULT_NOT_IMPLEMENTED;
}
