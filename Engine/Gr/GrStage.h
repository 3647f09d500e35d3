#pragma once
// The stage record: how every material pass reaches the drivers. A pass is a run of stage
// records followed by one end record; drivers index the records with a stride of 36 bytes.

#include <stdint.h>

struct GrStageRecord {
    uint32_t argMask;        // input bits; the end record: 0 folded, 0x7FFFFFFF for pass and program shaders
    uint32_t colorOp;        // texture op; the end record: the pass's buffer op
    uint32_t alphaOp;        // 16 keeps the alpha; the end record: 24
    uint32_t texFlags;
    int32_t texLayer;        // index in the material's texture set, -1 without texture
    int32_t texArray;        // UV set, negative for generated coordinates, 0x7FFFFFFF without texture
    int32_t texTransform;    // -1 when none
    int32_t pixelProgram;    // driver ids on program shaders' end records, else -1
    int32_t vertexProgram;
};
static_assert(sizeof(GrStageRecord) == 36);

// Input bits of argMask.
enum : uint32_t {
    GR_STAGE_ARG_TEXTURE = 0x1,
    GR_STAGE_ARG_TEXTURE_ALPHA = 0x2,
    GR_STAGE_ARG_CONSTANT = 0x4,
    GR_STAGE_ARG_CONSTANT_ALPHA = 0x8,
    GR_STAGE_ARG_DIFFUSE = 0x10,
    GR_STAGE_ARG_DIFFUSE_ALPHA = 0x20,
    GR_STAGE_ARG_INVERT = 0x40,
    GR_STAGE_ARG_INVERT_ALPHA = 0x80,
    GR_STAGE_ARG2_CONSTANT = 0x100,
    GR_STAGE_ARG2_CONSTANT_ALPHA = 0x200,
    GR_STAGE_ARG2_DIFFUSE = 0x400,
    GR_STAGE_ARG2_DIFFUSE_ALPHA = 0x800,
    GR_STAGE_ARG2_INVERT = 0x1000,
    GR_STAGE_ARG2_INVERT_ALPHA = 0x2000,
};
