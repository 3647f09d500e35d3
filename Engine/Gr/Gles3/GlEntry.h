#pragma once
// The OpenGL ES driver's entry (interface 2): walks a buffer of command records, sends each
// to its handler with the context of the device id, and keeps the driver bound to the one
// thread that drives it while any context exists. Contexts are made and freed by the create
// and destroy commands; every context shares the process's one EGL display (GlBind.h).

#include <stdint.h>

struct GlContext;

// (device id, byte count, buffer) -> the DDI_RESULT_* of the last record; lost-device and
// skipped results count as success.
uint32_t GlDdiEntry(uint32_t deviceId, uint32_t bytes, const void* buffer);
// One record; advance receives the bytes it spans (a draw batch with all its items).
uint32_t GlDdiDispatch(uint32_t deviceId, GlContext* context, const void* record, uint32_t* advance);

// For tests: the context of a device id (null when none), the size of the context table,
// and whether a thread is bound.
GlContext* GlEntryGetContext(uint32_t deviceId);
unsigned GlEntryGetContextCount();
bool GlEntryIsBound();
// For tests that answer some services themselves: the services table the driver reads, as a
// context creation would copy it.
struct IGrDdiServices;
void GlEntrySetServices(const IGrDdiServices* services);
