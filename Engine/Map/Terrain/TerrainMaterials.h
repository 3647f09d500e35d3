#pragma once
// The terrain's plain shading for devices without program-built materials, as serialised
// material blocks ("MMAT" with properties, layers and a "DX9S" chunk) written at build time by
// TerrainMaterialGen from shader assembly and compiled into the program.
//
// The vertex shader takes the position through grWorldViewProj, passes the texture
// coordinates on, and gives the lit colour as two inputs: col0 the diffuse share
// (lightDiffusePlusAmbient less lightAmbient) and col1 the ambient one (lightAmbient). The
// pixel shaders build the colour c (high detail: the atlas's three layers, each over the one
// below by its alpha; otherwise the low-resolution texture) and light it by the light map's
// alpha a (the amount of shadow): variant 0 c x min(1, (1 - a) col0 + col1), variant 1
// 2 x c x ((1 - a) col0 + col1).

#include <stdint.h>

enum : uint32_t {
    TERRAIN_BLOCK_HIGH = 0,          // textures atlas x 3, light; coordinate sets 0 to 3
    TERRAIN_BLOCK_HIGH_DOUBLED = 1,  // the same, variant 1
    TERRAIN_BLOCK_LOW = 2,           // textures low, light; both on coordinate set 0
    TERRAIN_BLOCK_LOW_DOUBLED = 3,
    // Display mode 4: the same four, then a pass of constant grey 0.5.
    TERRAIN_BLOCK_HIGH_GREY = 4,
    TERRAIN_BLOCK_HIGH_DOUBLED_GREY = 5,
    TERRAIN_BLOCK_LOW_GREY = 6,
    TERRAIN_BLOCK_LOW_DOUBLED_GREY = 7,
    // The shiny look: the plain shading (variant 0), then the cube map's reflection added by
    // the pass colour (the shiny strength, faded out above the shiny height). Bump: textures
    // atlas x 3, light, normal map, cube (low: low, light, normal map, cube), the reflection
    // turned by the normal map; reflect: without the normal map.
    TERRAIN_BLOCK_HIGH_BUMP = 8,
    TERRAIN_BLOCK_HIGH_REFLECT = 9,
    TERRAIN_BLOCK_LOW_BUMP = 10,
    TERRAIN_BLOCK_LOW_REFLECT = 11,
    TERRAIN_BLOCKS = 12,
};

// The block below TERRAIN_BLOCKS.
const uint8_t* TerrainMaterialGetBlock(uint32_t block, uint32_t* bytes);

// The programs of the program-built materials. The layer and low pixel programs (version 1.1
// tokens): result = lerp(c x col0, c x col1, a) with col0 and col1 the device's colour inputs.
// The shiny look's second pass: the reflection and bump-reflection vertex programs (version
// 1.1) give the pass colour and the reflection's inputs, and their pixel programs (version 2.0,
// which declares the cube sampler) give cube texel x pass colour.
enum : uint32_t {
    TERRAIN_PROGRAM_LAYERS = 0,          // textures atlas x 3, light
    TERRAIN_PROGRAM_LOW = 1,             // textures low, light
    TERRAIN_PROGRAM_REFLECT = 2,         // texture cube
    TERRAIN_PROGRAM_BUMP = 3,            // textures normal map x 3, cube
    TERRAIN_PROGRAM_REFLECT_VERTEX = 4,  // vertex program of the reflection pass
    TERRAIN_PROGRAM_BUMP_VERTEX = 5,     // vertex program of the bump-reflection pass
    TERRAIN_PROGRAMS = 6,
};
const uint8_t* TerrainProgramGet(uint32_t program, uint32_t* bytes);
