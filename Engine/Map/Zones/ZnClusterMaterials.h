#pragma once
// The ground-cover clusters' light-mapped materials, written at build time by
// ZnClusterMaterialGen from shader assembly and compiled into the program.
//
// Textures (light map, atlas). The light map's alpha a is the amount of shadow; the atlas's
// colour c is lit as the terrain is: variant 0 c x min(1, (1 - a) col0 + col1), variant 1
// 2 x c x ((1 - a) col0 + col1), with col0 = lightDiffusePlusAmbient - lightAmbient and
// col1 = lightAmbient. The alpha is the atlas's times the cluster's model colour (its fade).
// The light map is addressed by texture transform 0 of the cluster model applied to the
// camera-space position.
//
// The swaying blocks and the vertex program move each vertex sideways by
// znAfs.x x w x sin(znAfs.w + znConst3.z x (X + Y)) in x and znAfs.y times that in y, where
// w is the vertex's second coordinate set (the model's sway weight, 0 when it has none) and
// (X, Y) its instance's position (the third set); the sine is the polynomial of znConst1 and
// znConst2 after a range reduction by znConst3.

#include <stdint.h>

enum : uint32_t {
    ZONE_CLUSTER_BLOCK_STATIC = 0,
    ZONE_CLUSTER_BLOCK_STATIC_DOUBLED = 1,
    ZONE_CLUSTER_BLOCK_ANIMATED = 2,
    ZONE_CLUSTER_BLOCK_ANIMATED_DOUBLED = 3,
    ZONE_CLUSTER_BLOCKS = 4,
};

// The block below ZONE_CLUSTER_BLOCKS.
const uint8_t* ZoneClusterMaterialGetBlock(uint32_t block, uint32_t* bytes);

// The programs of program-built materials (version 1.1 tokens), reading the constants of
// ZONE_CLUSTER_CONSTANTS in register order.
enum : uint32_t {
    ZONE_CLUSTER_PROGRAM_PIXEL = 0,
    ZONE_CLUSTER_PROGRAM_VERTEX = 1,
    ZONE_CLUSTER_PROGRAMS = 2,
};
const uint8_t* ZoneClusterProgramGet(uint32_t program, uint32_t* bytes);

constexpr uint32_t ZONE_CLUSTER_CONSTANTS = 17;
