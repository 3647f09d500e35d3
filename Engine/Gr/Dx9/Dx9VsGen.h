#pragma once
// The fixed-function vertex shader generator shared by both drivers: from a state word, the
// answers of a vertex format and the texture-coordinate descriptors it writes a vertex shader
// in shader-model 1.1 tokens with the list of engine constants it reads. The Direct3D 9
// driver hands the tokens to the device; the OpenGL ES driver translates them into GLSL.

#include <stdint.h>

#include <vector>

// The six answers the generator needs from a vertex format word.
struct VsGenFormat {
    bool skinned;
    bool normal;
    bool tangent;
    bool bitangent;
    bool packedFrame;
    bool color;
    uint32_t texCoordSets;
};

VsGenFormat VsGenFormatFromD3dFvf(uint32_t fvf);  // Direct3D FVF code
VsGenFormat VsGenFormatFromGrFvf(uint32_t fvf);   // GR_FVF word

// Clears tokens, fills it with shader-model 1.1 vertex shader tokens, appends the constant
// binding list (id, first register | count << 16) to bindings. false (tokens cleared, bindings
// as they were) when the key yields no program: engine constants or literals that would not
// fit below the bone palette, an invalid descriptor, or an unknown haze mode; the caller then
// retries with a reduced key.
bool GenerateFixedVertexShader(std::vector<uint32_t>* tokens, std::vector<uint32_t>* bindings,
                               uint32_t state, const VsGenFormat& format, uint32_t texGenCount,
                               const uint32_t* texGen, uint32_t boneCount);
// The next simpler state word after a key yielded no program: one point light fewer, else one
// directional light fewer, else no haze; false when there is nothing left to drop.
bool VsGenReduceState(uint32_t* state);
