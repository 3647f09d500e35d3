#pragma once
// The water's fresnel technique for a programmable device without program-built materials,
// as a serialised material block ("MMAT" with properties, layers and a "DX9S" chunk) written
// at build time by MapWaterMaterialGen from shader assembly and compiled into the program.
//
// Textures: perturbation, reflection target, fresnel lookup, pattern; the coordinates come
// from the camera-space position through the rows (0 to 2) of the water's texture transforms
// 2 (waves), 1 (the reflection target's screen mapping, projective) and 0 (pattern), given as
// the submodel constants waterWaveRow0..2, waterReflectRow0..2 and waterPatternRow0..2. The reflection is looked
// up moved by the perturbation, its colour and the fresnel lookup's alpha taken by
// waterAbsorption, the pattern by waterPattern laid over it; waterFresnel scales the view
// ray's height into the fresnel lookup.

#include <stdint.h>

const uint8_t* MapWaterMaterialGetBlock(uint32_t* bytes);
