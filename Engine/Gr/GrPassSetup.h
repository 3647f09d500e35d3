#pragma once
// What a shader's pass hands both drivers' draws: the pass's constant bindings, samplers,
// texture coordinates and flags, and what chooses its vertex shader. Both drivers' binary
// and stage shaders fill these records, and both draws read them.

#include <stdint.h>

// One pair of a constant binding list: the constant id (engine constant 0-53, or 54 + a
// material constant id) and its register word (first register | register count << 16).
struct DxShaderBinding {
    uint32_t constantId;
    uint32_t registerWord;
};

// What BeginPass hands out; every pointer stays valid until the shader object is destroyed.
struct DxPassSetup {
    const DxShaderBinding* bindings;  // the pixel shader's constants
    uint32_t bindingCount;
    uint32_t samplerCount;
    const uint32_t* samplerLayers;  // samplerCount material layer indices
    uint32_t texCoordCount;
    const uint32_t* texCoords;   // texCoordCount coordinate words
    const uint32_t* transforms;  // texCoordCount transform references
    uint32_t passFlags;
};

// What GetPassInfo hands out for choosing the pass's vertex shader.
struct DxPassInfo {
    int32_t vertexShaderId;  // a shader cache id, or -1: generate one
    uint32_t shaderFlags;
    uint32_t texCoordCount;
    const uint32_t* texCoords;
};
