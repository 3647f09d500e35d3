#pragma once
// The OpenGL ES buffers: the vertex and index allocations of geosets and geometry providers
// and the vertex arrays over them. Nothing is uploaded yet (the draw batch that fills them
// comes later); the device's life already calls these at their places.

#include <stdint.h>

struct GlContext;

// Drops every buffer and vertex array; never inside a batch.
void GlBufferDestroyAll(GlContext* context);
// Once a frame, after the swap.
void GlBufferFrameStep(GlContext* context);
// The geoset's cached allocations go (DDI_CMD_FREE_ID of a geoset).
void GlBufferFreeGeoset(GlContext* context, uint32_t geosetId);
