#pragma once
// The material shader data chunk ("DX9S") of a serialised material block, as both drivers
// read it: its layout, its validation, the choice of one technique for a device, and the
// pass records built from that technique's passes. Nothing here calls a graphics API; the
// drivers register the shader entries in their own caches through a callback.
//
// The chunk is read in place. Offsets are self-relative 32-bit values: the target of an
// offset field is the field's own position plus the value; a table of N entries is N such
// offsets in a row. The chunk comes from a data file, so it is untrusted until
// IDxShaderBinaryValidate has passed it; the readers below assume a validated chunk.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrPassSetup.h"
#include "Engine/Gr/GrShaderEntry.h"

#include <stdint.h>

constexpr uint32_t DX_SHADER_DATA_CHUNK = 0x53395844;       // "DX9S"
constexpr uint32_t MMAT_DATA_CHUNK_TECHNIQUE = 0x48434554;  // "TECH"
constexpr uint32_t MMAT_DATA_CHUNK_PASS = 0x53534150;       // "PASS"
constexpr uint32_t DX_SHADER_NO_TECHNIQUE = 0xFFFFFFFFu;
constexpr uint32_t DX_SHADER_NONE = 0xFFFFFFFFu;  // no texture, no coordinate, no transform
// Sampler and texture stages a pass may use: the state caches hold seven.
constexpr uint32_t DX_SHADER_MAX_SAMPLERS = 7;
// Coordinate words of a pass: the generated vertex shader's key holds seven.
constexpr uint32_t DX_SHADER_MAX_TEXCOORDS = 7;

// Byte sizes of the fixed parts.
enum : uint32_t {
    DX_DATA_HEADER_BYTES = 32,
    DX_DATA_SAMPLER_BYTES = 12,
    DX_DATA_SHADER_BYTES = 28,
    DX_DATA_TECHNIQUE_BYTES = 28,
    DX_DATA_PASS_BYTES = 52,
};

// Sampler-state bits the anisotropic override adds.
enum : uint32_t {
    DX_SAMP_MINFILTER = 6,
    DX_SAMP_MIPFILTER = 7,
    DX_SAMP_MAXANISOTROPY = 10,
};

// Pass flags read here and by BeginPass.
enum : uint32_t {
    DX_PASS_CULL_CCW = 0x1,
    DX_PASS_CULL_CW = 0x2,
    DX_PASS_HAZE_BLACK = 0x80,
    DX_PASS_HAZE_GREY = 0x100,
    DX_PASS_HAZE_WHITE = 0x200,
};

// The chunk's records, read out of a validated chunk. Pointers point into the chunk.
struct DxDataSampler {
    uint32_t layer;        // material layer of the texture, or DX_SHADER_NONE
    uint32_t blockLength;  // words; 0 for no states
    const uint32_t* block;
};

struct DxDataShader {
    uint32_t tokenCount;
    const uint32_t* tokens;
    uint32_t constantCount;
    const uint32_t* registerWords;
    const uint8_t* nameTable;
};

struct DxDataTechnique {
    uint32_t id;
    const char* name;
    uint32_t passCount;
    const uint8_t* passTable;
    uint32_t psVersion;  // major << 8 | minor
    uint32_t vsVersion;
};

struct DxDataPass {
    uint32_t id;
    uint32_t renderStateLength;  // words; 0 for no states
    const uint32_t* renderStates;
    uint32_t samplerCount;
    const uint32_t* samplerIndices;
    uint32_t pixelShader;   // shader entry index
    uint32_t vertexShader;  // shader entry index, or at least the shader count: none
    uint32_t texCoordCount;
    const uint32_t* texCoords;   // generator descriptors of the pass's coordinates
    const uint32_t* transforms;  // transform references
    uint32_t shaderFlags;
    uint32_t passFlags;
};

uint32_t DxDataSamplerCount(const uint8_t* chunk);
uint32_t DxDataShaderCount(const uint8_t* chunk);
uint32_t DxDataTechniqueCount(const uint8_t* chunk);
DxDataSampler DxDataGetSampler(const uint8_t* chunk, uint32_t index);
DxDataShader DxDataGetShader(const uint8_t* chunk, uint32_t index);
const char* DxDataShaderName(const DxDataShader& shader, uint32_t constant);
DxDataTechnique DxDataGetTechnique(const uint8_t* chunk, uint32_t index);
DxDataPass DxDataGetPass(const DxDataTechnique& technique, uint32_t index);

// True when every position the readers follow lies wholly inside the chunk (word records
// on 4-byte boundaries, names ending inside it) and the chunk keeps the limits the pass
// building, the shader caches, the state appliers and the vertex shader generator rely on.
// Rejects the chunk whole at the first fault.
bool IDxShaderBinaryValidate(const void* chunk);

// Whether a pass without its own vertex shader can have one generated for these words.
bool DxShaderDataCoordsGenerate(uint32_t count, const uint32_t* texCoords);

// How a driver picks one technique for the device.
enum DxTechniqueRule : uint32_t {
    // Techniques beyond the device's shader versions are skipped; without a letter match
    // the last technique within the versions is used.
    DX_TECHNIQUE_RULE_VERSIONED,
    // No version check; without a letter match the last technique is used.
    DX_TECHNIQUE_RULE_LAST,
};

// The technique of quality q (0: none; "h" needs 3, "m" 2, "l" 1; a name with another
// first letter is taken at once and logged with shaderId), or DX_SHADER_NO_TECHNIQUE.
uint32_t DxShaderDataChooseTechnique(const uint8_t* chunk, DxTechniqueRule rule, uint32_t quality,
                                     uint32_t psVersion, uint32_t vsVersion, uint32_t shaderId);

// A shader entry as the shader caches take it; the names point into the chunk and the
// view lives as long as the chunk and this record.
struct DxShaderEntryView {
    GrShaderEntry entry;
    TArray<const char*> names;
};
void DxShaderDataGetEntry(const uint8_t* chunk, uint32_t index, DxShaderEntryView* out);

// Pass record of a chosen technique.
struct DxPass {
    uint32_t cullMode;      // D3DCULL_*: 1 none, 2 clockwise, 3 counter-clockwise
    int32_t pixelShader;    // shader cache id
    int32_t vertexShader;   // shader cache id, or -1: generated
    uint32_t shaderFlags;
    uint32_t* samplerLayers;  // one per pass sampler
    uint32_t* transforms;     // one per coordinate, resolved through the material's table
    // Word 0 the sampler count n, words 1..n the word position of sampler i's block, then
    // the blocks (mask, values), the anisotropic override applied.
    uint32_t* samplerWords;
};
using DxPassArray = TArray<DxPass>;

// Resizes the records: new ones zero-filled, records beyond the new count destroyed.
void DxPassArrayResize(DxPassArray* passes, uint32_t count);
// Frees the three arrays of count records and zeroes them.
void DxPassDestroyRun(DxPass* passes, uint32_t count);

// What a binary pass hands the draw but its constant bindings (the pixel shader's own).
void DxPassSetupFill(const DxDataPass& data, const DxPass& pass, DxPassSetup* out);
// The fog colour of a pass while haze is on: the haze's own, or the black, grey or white
// the pass asks for.
uint32_t DxPassFogColor(uint32_t passFlags, uint32_t hazeColorArgb);

// The anisotropy level of the override: 0 unless anisotropic filtering is chosen (device
// metric 12 is 1), then the highest of 16, 8 and 4 the capability bits offer.
uint32_t DxShaderDataAnisotropy(bool anisotropicChosen, uint32_t capabilityBits);

// The sampler words of one pass (layout in DxPass) with override level a (0: none).
uint32_t* DxShaderDataBuildSamplerWords(const uint8_t* chunk, const DxDataPass& pass, uint32_t a);

// Registers a shader entry in a driver's cache and returns its id.
using DxShaderRegisterFn = int32_t (*)(void* user, const GrShaderEntry* entry);

// Fills passes with one record per pass of the technique. shaderFlagWord is the material's
// shader flags, transforms its data shader's transform table.
void DxShaderDataBuildPasses(const uint8_t* chunk, uint32_t technique, uint32_t shaderFlagWord,
                             uint32_t transformCount, const uint32_t* transforms, uint32_t anisotropy,
                             DxShaderRegisterFn registerShader, void* user, DxPassArray* passes);
