#pragma once
// The user-interface pictures of type-5 model files: chunks 4003 and 4010 of the shipped file,
// copied as they are into streams 1 and 12 of its file id, which the picture reader opens.

#include "Base/Services/Riff.h"

#include <stdint.h>

// Reads stream 0 of fileId and writes its pictures. 0 when stream 0 cannot be opened or is
// empty (logged), or holds no chunk 4003; else 1.
int IMdlDecompUnpackUiImpostor(uint32_t fileId);

// Writes chunk 4003 of packed into stream 1 of fileId and, when it has one, chunk 4010 into
// stream 12. False when there is no chunk 4003; a stream that cannot be written is logged.
bool ModelFileUnpackUiPictures(uint32_t fileId, HRiff packed);
