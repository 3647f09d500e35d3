#pragma once
// Passes and stages: the stage record through which every material pass reaches the drivers,
// the texture ops and layer flags they carry, and the folding of a material's layers into
// passes of as many stages as the driver takes. A pass is a run of stage records followed by
// one end record; drivers index the records with a stride of 36 bytes.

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

constexpr int32_t GR_STAGE_NO_UV_SET = 0x7FFFFFFF;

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

// Texture ops: how a layer's value L combines with the value P below it.
enum : uint32_t {
    GR_TEXOP_LOAD = 0,
    GR_TEXOP_ALPHA_TEST = 1,
    GR_TEXOP_ALPHA_TEST_INVERSE = 2,
    GR_TEXOP_ADD = 3,
    GR_TEXOP_ADD_WEIGHTED = 4,
    GR_TEXOP_ADD_SCALED_PREVIOUS = 5,
    GR_TEXOP_SCREEN = 6,
    GR_TEXOP_BLEND = 7,
    GR_TEXOP_BLEND_INVERSE = 8,
    GR_TEXOP_BLEND_COLOR = 9,
    GR_TEXOP_BLEND_COLOR_INVERSE = 10,
    GR_TEXOP_BLEND_PREMULTIPLIED = 11,
    GR_TEXOP_ADD_INVERSE_WEIGHTED = 12,
    GR_TEXOP_MODULATE = 13,
    GR_TEXOP_MODULATE_2X = 14,
    GR_TEXOP_MODULATE_INVERSE = 15,
    GR_TEXOP_FIRST_EFFECT = 16,  // also: the stage keeps what lies below
    GR_TEXOP_ALPHA_TEST_REVERSED = 17,
    GR_TEXOP_ALPHA_TEST_INVERSE_REVERSED = 18,
    GR_TEXOP_ADD_SCALED_PREVIOUS_REVERSED = 19,
    GR_TEXOP_ADD_WEIGHTED_REVERSED = 20,
    GR_TEXOP_BLEND_INVERSE_REVERSED = 21,
    GR_TEXOP_BLEND_REVERSED = 22,
    GR_TEXOP_BUMP_ENV = 23,
    GR_TEXOPS = 24,  // also: no op
};

// Layer and stage flags.
enum : uint32_t {
    GR_TEXFLAG_ADD_ARG = 0x1,
    GR_TEXFLAG_MODULATE_ARG = 0x2,
    GR_TEXFLAG_MODULATE_2X_ARG = 0x4,
    GR_TEXFLAG_OP_ARG_MASK = 0x7,
    GR_TEXFLAG_ARG_COLOR_CONSTANT = 0x8,
    GR_TEXFLAG_ARG_ALPHA_CONSTANT = 0x10,
    GR_TEXFLAG_ARG_COLOR_DIFFUSE = 0x20,
    GR_TEXFLAG_ARG_ALPHA_DIFFUSE = 0x40,
    GR_TEXFLAG_ARG_COLOR_MASK = 0x28,
    GR_TEXFLAG_ARG_ALPHA_MASK = 0x50,
    GR_TEXFLAG_CLAMP_U = 0x80,
    GR_TEXFLAG_CLAMP_V = 0x100,
    GR_TEXFLAG_TRANSFORM = 0x800,
    GR_TEXFLAG_PROCEDURAL = 0x1000,
    GR_TEXFLAG_ANISOTROPIC = 0x2000,
    GR_TEXFLAG_LOD_BIAS_UP = 0x4000,
    GR_TEXFLAG_LOD_BIAS_DOWN = 0x8000,
    GR_TEXFLAG_MIP_POINT = 0x10000,
    GR_TEXFLAG_MIP_LINEAR = 0x20000,
    GR_TEXFLAG_CUTOUT_ALPHA = 0x40000,
    GR_TEXFLAG_CARRY_MARK = 0x80000,
    GR_TEXFLAG_DXTL = 0x100000,
    GR_TEXFLAG_TEXTURE_IDENTITY = 0x200000,
    GR_TEXFLAG_WIREFRAME = 0x400000,
    GR_TEXFLAG_BUMP_STAGE = 0x800000,
    DDI_TEXFLAG_PROCEDURAL_3D = 0x1000000,
};

// Layer sets are 32-bit masks, so a run folds at most this many layers.
constexpr uint32_t GR_STAGE_MAX_RUN = 32;

uint32_t GrTexOpReverse(uint32_t op);  // GR_TEXOPS when the op has none
// 3, 7, 13 or 14 by the layer's argument bits, else GR_TEXOPS.
uint32_t GrTexFlagsArgOp(uint32_t flags);
// A pass blended into the frame buffer with such an op needs the layer's alpha.
bool StageNeedsAlpha(uint32_t op);
// The loading ops replace what lies below.
bool CheckLoadOp(uint32_t op);

// Folds layers (ops below 16, one flag word each) and fills the records of the requested
// pass. stageCount[pass]: in, the records the driver takes in one pass; out, those written.
// Entries of earlier passes hold the counts returned for them. last becomes 1 when the pass
// ends the material. With strict, a layer set the folding cannot take is the caller's
// mistake and stops; otherwise (layers read from data) it returns false and writes nothing
// the caller may use.
bool IGrStageGetPass(uint32_t layerCount, const uint32_t* ops, const uint32_t* flags, uint32_t pass,
                     uint32_t* stageCount, GrStageRecord* records, uint32_t* last, bool strict = true);
// The inputs of a folded pass of count records (the last the end record): argMask and the
// ops a missing input changes. Coordinates are the shader's (IGrStageSetCoords).
void IGrStageCompleteInputs(GrStageRecord* records, uint32_t count);
// A textured record's UV set and transform; the procedural bits follow the UV set.
void IGrStageSetCoords(GrStageRecord* record, int32_t uvSet, int32_t transform);
