#pragma once
// The material blocks of the model materials' program path and the glow pixel program,
// written into the program at build time (Tool/ModelMtlBlockGen).

#include <stdint.h>

enum : uint32_t {
    MODEL_MTL_BLOCK_BLEND = 0,        // two layers, blended into the buffer
    MODEL_MTL_BLOCK_BLEND_MODE = 1,   // the same under a nonzero material mode
    MODEL_MTL_BLOCK_OPAQUE = 2,       // two layers, opaque (sort order 2)
    MODEL_MTL_BLOCK_OPAQUE_MODE = 3,  // the same under a nonzero material mode
    MODEL_MTL_BLOCK_THREE = 4,        // three layers, the third modulating twice over
    MODEL_MTL_BLOCKS = 5,
};

// A block's bytes (a serialised material).
const uint8_t* ModelMtlGetBlock(uint32_t block, uint32_t* bytes);
// The glow program's shader tokens; its constants are MODEL_MTL_GLOW_CONSTANTS in register order.
const uint8_t* ModelMtlGetGlowProgram(uint32_t* bytes);

constexpr uint32_t MODEL_MTL_GLOW_CONSTANT_COUNT = 12;
constexpr const char* MODEL_MTL_GLOW_CONSTANTS[MODEL_MTL_GLOW_CONSTANT_COUNT] = {
    "grConstColor", "mdlGlowExtrude", "grCamera",     "mdlGlowAnim",  "mdlGlowColor", "grZhot",
    "grViewProjT0", "grViewProjT1",   "grViewProjT2", "grViewProjT3", "grOne",        "grHalf"};
