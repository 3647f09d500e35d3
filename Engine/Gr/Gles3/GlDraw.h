#pragma once
// The OpenGL ES draw: the light slots, the draw state (a cache of the GL state the draw
// changes) and the draw batch. Batches are not drawn yet: they are consumed whole and
// answered as not implemented.

#include "Engine/Gr/GrDdi.h"

#include <stdint.h>

struct GlContext;

// Back to the defaults, which are GL's own: at every surface re-creation.
void GlDrawStateReset(GlContext* context);
uint32_t GlSetLight(GlContext* context, const void* record);
uint32_t GlDrawBatch(GlContext* context, const void* record);
