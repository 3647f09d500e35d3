#pragma once
// Unpacking the user-interface impostor of a model file (stream 0 of its file id) into the
// picture streams 1 and 12 the interface reads. The model files that carry impostors come
// with the model loader: until then no file can be unpacked.

#include <stdint.h>

// Non-zero when streams 1 and 12 of fileId were written from the file's impostor.
int IMdlDecompUnpackUiImpostor(uint32_t fileId);
