#pragma once
// The block blends that stay out of ARGB 8888: DXT1 to DXT5 blended onto themselves (flags 1
// and 3, DXT5 also 5), DXT2 onto DXT3 (1, 3), DXT2 and DXT3 onto DXT1 (1), DXT5 onto DXT1 (3)
// and ARGB 4444 onto DXT5 (1). Fully opaque and fully transparent source blocks are taken
// without decoding. They register on the first use of the converter registry.

// Constructs the converters, which enter the registry; called once, by the registry.
void ImgCnvBlendBlockRegister();
