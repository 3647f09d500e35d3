#pragma once
// The Direct3D 9 driver's entry (interface 1): walks a buffer of command records, sends
// each to its handler with the context of the device id, and keeps the driver bound to the
// one thread that drives it while any context exists. Contexts are made and freed by the
// create and destroy commands.

#include <stdint.h>

struct Dx9Context;
struct IGrDdiServices;

// (device id, byte count, buffer) -> the DDI_RESULT_* of the last record; lost-device and
// skipped results count as success.
uint32_t Dx9DdiEntry(uint32_t deviceId, uint32_t bytes, const void* buffer);
// One record; advance receives the bytes it spans (a draw batch with all its items).
uint32_t Dx9DdiDispatch(uint32_t deviceId, Dx9Context* context, const void* record, uint32_t* advance);

// For tests: the context of a device id (null when none), the size of the context table,
// and whether a thread is bound.
Dx9Context* Dx9EntryGetContext(uint32_t deviceId);
unsigned Dx9EntryGetContextCount();
bool Dx9EntryIsBound();
// For tests that drive a module on a bare context: the services table the driver reads,
// as a context creation would copy it.
void Dx9EntrySetServices(const IGrDdiServices* services);
