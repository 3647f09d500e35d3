#pragma once
// The expansion of model files from the packed form the file server ships (chunks 3000 to
// 3009) into the expanded streams of the local data archive, once per file id: stream 2
// (chunks 4000 to 4014), the collision stream 11, and for a type-5 file its user-interface
// pictures in streams 1 and 12. The skeleton takes in the sequences of the animation files
// its packed list names (chunk 4008 lists those combined). Expansions of one file id take
// turns (the download thread and the loader may both start one); other ids run side by side.

#include "Base/Services/Riff.h"

#include <stdint.h>

// Expands data (stream 0 of fileId as downloaded, which must stay valid while a state
// lives). statePointer may be null; pointing to null, the call makes a state there; pointing
// to an earlier call's state, that work goes on: a type-5 file then writes streams 2 and 11
// on the first call and the pictures on the second. 0 when a chunk failed to convert or
// stream 2 or 11 could not be opened or written (logged), else 1 (also when the data are no
// model file, and nothing is written).
int ModelFileBloat(uint32_t fileId, uint32_t byteCount, const void* data, void** statePointer);

// Converts the packed chunks into the expanded and collision containers: 1 when every
// conversion succeeded, 0 when one failed (the others are still done). name prints the file
// in the failure report: an archive path as its file id.
int ModelFileExpand(const char16_t* name, HRiff packed, HRiff expanded, HRiff collision);

// The variable-length codes of the packed form. Each returns 1 and advances *cursor past
// what it read, or logs the parse error and returns 0.
//
// One signed delta: 6 magnitude bits and the sign (set: subtract) in the first byte, 7 more
// bits in the second, 3 in the third; *out is previous plus or minus the magnitude, mod 65536.
int ExpandSignedDeltaVLEToWord(const uint8_t** cursor, const uint8_t* end, uint16_t* out, uint16_t previous);
// count values as second differences (sign set: add) of up to five bytes each; every value is
// at least the one before it. They are written as little-endian words from *outCursor on,
// which advances by 4 × count.
int ExpandUnsignedDeltaDeltaVLEToDword(uint8_t** outCursor, const uint8_t** cursor, const uint8_t* end,
                                       uint32_t count);
