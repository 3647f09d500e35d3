#pragma once
// Textures the model library makes on its own, standing in where a file gives none.

#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// A white 4 x 4 DXT1 texture of three levels (one block shared by all three), with flags
// (GR_TEXTURE_TRANSFER_OWNERSHIP is ignored: the block is the library's).
HGrTexture MdlTexCreateWhiteCompressed(uint32_t flags);
