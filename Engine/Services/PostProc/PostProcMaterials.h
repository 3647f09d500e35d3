#pragma once
// The pass materials of post-processing: serialised material blocks ("MMAT" with properties,
// layers and a "DX9S" chunk) written at build time by PostProcMaterialGen from shader
// assembly and compiled into the program.
//
// Every pass draws a unit quad (the distortion pass a grid) whose vertex shader puts
// position (x, y) at clip (2x - 1, 2y - 1) and texture coordinate (x, 1 - y); depth, culling
// and fog are off. Inputs are sampled clamped and bilinear (the depth input unfiltered), half
// a texel of each input on from the coordinate (the constants with its reciprocal size) as
// render targets are read 1 : 1; the motion blur, which has no such constant, reads as it is.

#include <stdint.h>

enum : uint32_t {
    POST_MATERIAL_BLOOM = 0,              // scene + bloom × BloomAmount
    POST_MATERIAL_BLOOM_SMOOTH_ADD = 1,   // scene + bloom × BloomAmount × (1 − scene)
    POST_MATERIAL_BLOOM_SATURATION = 2,   // the bloom composite, then lerp(grey, c, saturation)
    POST_MATERIAL_BLOOM_SATURATION_TINT = 3,  // then lerp(c, c × tint colour, tint amount)
    POST_MATERIAL_DISTORTION = 4,  // as the tint composite at u + A sin(F π v + phase)
    POST_MATERIAL_BLUR_H = 5,      // (1 4 6 4 1) / 16 across, times the amount
    POST_MATERIAL_BLUR_V = 6,      // the same down
    POST_MATERIAL_DOWNSAMPLE = 7,  // the 4 × 4 box of the source under a quarter-size pixel
    POST_MATERIAL_PYRAMID_DOWN_FIRST = 8,  // shader model 3, as are the other pyramid passes,
    POST_MATERIAL_PYRAMID_DOWN = 9,        // the ambient occlusion and the final pass
    POST_MATERIAL_PYRAMID_UP = 10,
    POST_MATERIAL_TRANSFER = 11,     // destination × lerp(1, source, TransferAmount)
    POST_MATERIAL_COPY = 12,         // the source as it is
    POST_MATERIAL_MOTION_BLUR = 13,  // source at uv (2 − b) + (b − 1) / 2, blended with alpha a
    POST_MATERIAL_SSAO = 14,
    POST_MATERIAL_FINAL = 15,
    POST_MATERIALS = 16,
};

// Whether the material's pixel shader is of shader model 3 (only the Direct3D 9 driver runs it).
inline bool PostProcMaterialNeedsModel3(uint32_t material) {
    return material == POST_MATERIAL_PYRAMID_DOWN_FIRST || material == POST_MATERIAL_PYRAMID_DOWN ||
           material == POST_MATERIAL_PYRAMID_UP || material == POST_MATERIAL_SSAO || material == POST_MATERIAL_FINAL;
}

// The block of a material below POST_MATERIALS.
const uint8_t* PostProcMaterialGetBlock(uint32_t material, uint32_t* bytes);
