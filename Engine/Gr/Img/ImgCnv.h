#pragma once
// The hub converters: every unblocked format into ARGB 8888 and out of it with flags 0,
// and the plain copy of the 32-bit formats. They register on the first use of the
// converter registry.

// Constructs the converters, which enter the registry; called once, by the registry.
void ImgCnvRegister();

// Luminance of an ARGB 8888 colour; the weights add up to 65793, so white gives 255.
constexpr unsigned IMG_CNV_LUM_RED = 14443;
constexpr unsigned IMG_CNV_LUM_GREEN = 46649;
constexpr unsigned IMG_CNV_LUM_BLUE = 4701;
