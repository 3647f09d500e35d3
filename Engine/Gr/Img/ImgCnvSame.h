#pragma once
// The same-format copies of the formats below 32 bits and of the block formats, with
// flags 0, and with GR_BLT_BLEND where a format has no alpha to blend by (and DXTA). They
// register on the first use of the converter registry.

// Constructs the converters, which enter the registry; called once, by the registry.
void ImgCnvSameRegister();
