#pragma once
// Point sampling of the alpha of a DXT5 level at a texture position.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/Img/ImgFmt.h"

// The alpha (0 to 255) of the texel nearest to uv, both within 0 to 1, in the DXT5 level
// whose bits and dimensions are given.
unsigned ImgSampleAlpha(const void* bits, unsigned format, const Coord2u& dims, const Vec2& uv);
