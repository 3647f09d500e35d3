#pragma once
// The OpenGL ES draw: the light slots, the draw state (a cache of the GL state the draw
// changes) and the draw batch. A batch's items become a draw list, regrouped by vertex
// format within each run of equal sequence numbers; the list is walked once per pass of
// each shader run: textures, lights, the program, uniforms, depth, colour-mask and fog
// states, the buffers, and one draw call per entry and pass.

#include "Engine/Gr/GrDdi.h"

#include <stdint.h>

struct GlContext;

// Back to the defaults, which are GL's own: at every surface re-creation.
void GlDrawStateReset(GlContext* context);
uint32_t GlSetLight(GlContext* context, const void* record);
// A DDI_CMD_DRAW_BATCH record with its items, as the stream holds it.
uint32_t GlDrawBatch(GlContext* context, const void* record);
// grTime of a TimeGet64 value: the seconds of an eight-hour cycle.
float GlDrawTimeSeconds(uint64_t ticks);
// The draw calls of the latest batch.
uint32_t GlDrawCallCount();
