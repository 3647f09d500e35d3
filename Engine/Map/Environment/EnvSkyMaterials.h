#pragma once
// The sky's materials for a programmable device, as serialised material blocks ("MMAT" with
// properties, layers and a "DX9S" chunk) written at build time by EnvSkyMaterialGen from
// shader assembly and compiled into the program.
//
// The dome's vertex shader takes the position through grWorldViewProj and passes the
// texture coordinate on twice per layer, the second time moved by skyCloudScroll1 (the
// cloud layer's scroll). The pixel shaders:
// - one layer (textures sky, cloud): the sky by its own alpha, the cloud over it by its alpha;
// - two layers (sky 0, cloud 0, sky 1, cloud 1): each texture by its own alpha, the skies and
//   the clouds cross-faded by skyBlendWeights0.w (layer 0's share), the clouds over the skies.
// The haze dome's shaders take the haze textures (one or two) the same way over the haze
// colour skyHazeColor, its alpha the haze texture's.

#include <stdint.h>

enum : uint32_t {
    ENV_SKY_BLOCK_SKY_1 = 0,
    ENV_SKY_BLOCK_SKY_2 = 1,
    ENV_SKY_BLOCK_HAZE_1 = 2,
    ENV_SKY_BLOCK_HAZE_2 = 3,
    ENV_SKY_BLOCKS = 4,
};

// The block of one of the sky's materials below ENV_SKY_BLOCKS.
const uint8_t* EnvSkyMaterialGetBlock(uint32_t block, uint32_t* bytes);
