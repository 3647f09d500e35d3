#pragma once
// The DXT hub converters: each block format (DXT1 to DXTN) into ARGB 8888 and out of it with
// flags 0, ARGB 8888 into DXT1 keeping the destination's alpha (flags 2), and into DXT1, DXT3
// and DXT5 keeping the destination's colour (flags 4). They register on the first use of the
// converter registry.

// Constructs the converters, which enter the registry; called once, by the registry.
void ImgCnvDxtRegister();

// The block codec's alpha coding and colour variant for a block format (ImgDxt.h).
void ImgCnvDxtGetCoding(unsigned format, unsigned* alphaEnc, unsigned* variant);
