#pragma once
// The expansion of model files from the packed form the file server ships (chunks 3000 to
// 3009) into the expanded streams of the local data archive, once per file id: stream 2
// (chunks 4000 to 4014), the collision stream 11, and for a type-5 file its user-interface
// pictures in streams 1 and 12. The geometry and skeleton conversions (chunks 4000, 4001,
// 4007 and 4008) come with the model loader and are not built yet: until then stream 2 lacks
// them, and the loader takes such a file as one to expand again.

#include "Base/Services/Riff.h"

#include <stdint.h>

// Expands data (stream 0 of fileId as downloaded, which must stay valid while a state
// lives). statePointer may be null; pointing to null, the call makes a state there; pointing
// to an earlier call's state, that work goes on: a type-5 file then writes streams 2 and 11
// on the first call and the pictures on the second. 0 when a chunk failed to convert, else 1
// (also when the data are no model file or a stream cannot be opened, and nothing is written).
int ModelFileBloat(uint32_t fileId, uint32_t byteCount, const void* data, void** statePointer);

// Converts the packed chunks into the expanded and collision containers: 1 when every
// conversion succeeded, 0 when one failed (the others are still done). name prints the file
// in the failure report: an archive path as its file id.
int ModelFileExpand(const char16_t* name, HRiff packed, HRiff expanded, HRiff collision);
