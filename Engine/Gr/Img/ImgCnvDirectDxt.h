#pragma once
// Direct conversions with a block format on one side that spare the pass through ARGB 8888:
// block decoders into 16-bit, 8-bit, ABGR 8888 and BGR 888 formats, block-to-block
// transcodes and ARGB 4444 into DXT5 (flags 0), and the alpha-only transfers between block
// formats (GR_BLT_PRESERVE_DEST_RGB). They register on the first use of the converter registry.

// Constructs the converters, which enter the registry; called once, by the registry.
void ImgCnvDirectDxtRegister();
