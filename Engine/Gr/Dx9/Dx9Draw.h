#pragma once
// Direct3D 9 draw batches. The batch opens the scene when none is open; drawing its items
// is not built yet, so an executed batch answers DDI_RESULT_NOT_IMPLEMENTED.

#include <stdint.h>

struct Dx9Context;

// After every create or reset of the device.
void Dx9DrawStateInit(Dx9Context* context);
void Dx9DrawClearVertexFormat(Dx9Context* context);
// A DDI_CMD_DRAW_BATCH record with its items, as the stream holds it.
uint32_t Dx9DrawBatch(Dx9Context* context, const void* record);
