#pragma once
// Direct conversions between unblocked formats that spare the pass through ARGB 8888:
// channel reorders (ABGR 8888, BGR 888, UV 88), byte swaps, widening of XRGB 8888 and
// ARGB 4444, A 8 and L 8 into 16 bits, and the palette expansions of P 8, all with flags 0.
// They register on the first use of the converter registry.

// Constructs the converters, which enter the registry; called once, by the registry.
void ImgCnvDirectRegister();
