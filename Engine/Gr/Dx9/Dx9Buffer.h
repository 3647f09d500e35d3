#pragma once
// The Direct3D 9 vertex and index buffers of a context: the buffer allocator and the
// per-geoset caches. Only the hooks the device's life needs exist so far: no buffer is made
// yet, so there is nothing to draw from.

#include <stdint.h>

struct Dx9Context;

// Before every reset and at destruction: drops the allocator and both caches.
void Dx9BufferDestroyAll(Dx9Context* context);
// At every present.
void Dx9BufferFrameStep(Dx9Context* context);
// DDI_CMD_FREE_ID of a geoset: its index cache entry, then its vertex cache entry.
void Dx9BufferFreeGeoset(Dx9Context* context, uint32_t geosetId);
