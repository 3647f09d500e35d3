#pragma once
// Preloading: warms the model file cache before a model is needed. The file's expanded data
// are read in the background; once they are there a hidden instance keeps the model's data
// cached for the real creation. At most MODEL_PRELOAD_KEEP finished preloads are kept, the
// least recently asked for going first.

#include <stdint.h>

constexpr uint32_t MODEL_PRELOAD_KEEP = 32;

// 1 when the file is ready or there is nothing to preload, 0 while the read is under way;
// callers ask again (once a frame) until it answers 1.
int ModelPreload(const char16_t* fileName);

// Steps the pending reads and trims the finished records; on every model clock step.
void IModelPreloadUpdate();
// Destroys every record, whatever its state.
void IModelPreloadShutdown();
// The number of records, and whether the file id has one (for tests).
uint32_t IModelPreloadGetCount();
bool IModelPreloadHas(uint32_t fileId);
