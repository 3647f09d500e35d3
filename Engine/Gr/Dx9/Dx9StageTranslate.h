#pragma once
// The translation of one stage pass into state blocks: a pure function of the pass's stage
// records and a few device facts, shared by the Direct3D 9 stage shaders and the OpenGL ES
// stage programs, which map stage records the same way. Kept apart from both drivers'
// headers so either may include it.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrStage.h"

#include <stdint.h>

constexpr uint32_t SHADER_MAX_PASSES = 8;

// What the translation reads of the device.
struct DxStageEnv {
    uint32_t textureStages;  // stages the device combines in one pass
    uint32_t caps;           // DX9_CAP_* of the adapter
    uint32_t compatFlags;    // 0x400: no bump environment mapping
    uint32_t anisotropic;    // device metric 12: 1 filters every stage anisotropically
    uint32_t trilinear;      // the context's trilinear option
    // The value a texture-stage state left out of a stage block stands for (0xFFFFFFFF:
    // none, always recorded); null: the Direct3D 9 defaults.
    uint32_t (*stageDefault)(uint32_t stage, uint32_t state) = nullptr;
};

// Words of a translated pass, k = its record count, in stream order (blocks in the state
// blocks' encoding of Dx9Shader.h, Direct3D 9 numbering):
//   buffer op, pass flags, shader flags (1: the pass reads the diffuse colour),
//   k coordinate words, k texture layers, k transform words,
//   per stage 0 .. k-2 its texture-stage block then its sampler block,
//   the empty blocks {0} {0} of stage k-1, then the render-state block.
enum : uint32_t {
    DX_PASS_WORD_BUFFER_OP = 0,
    DX_PASS_WORD_FLAGS = 1,
    DX_PASS_WORD_SHADER_FLAGS = 2,
    DX_PASS_WORD_COORDS = 3,  // then layers at 3 + k, transforms at 3 + 2k, blocks at 3 + 3k
};

// Pass flags the draw batch reads.
enum : uint32_t {
    DX_PASS_FLAG_BLEND_ALPHA_WRITE = 0x4,
    DX_PASS_FLAG_BLEND_COLOR_WRITE = 0x8,
    DX_PASS_FLAG_LATER_PASS = 0x10,
    DX_PASS_FLAG_BUMP_TRANSFORM = 0x400,
    DX_PASS_FLAG_TRANSFORM = 0x800,
};

// Appends the words of pass passIndex, count records (the last the end record), to out;
// false, with out's extra words undefined, when the stages cannot express it. Records that
// break the pass service's own invariants stop.
bool DxStageTranslatePass(const GrStageRecord* records, uint32_t count, uint32_t passIndex, uint32_t shaderFlags,
                          const DxStageEnv& env, TArray<uint32_t>* out);
// The fog colour a pass drawn with buffer op op uses (the haze's own for most ops).
uint32_t DxStageHazeColor(uint32_t op, uint32_t hazeColor);
