#pragma once
// The defaults of the fixed-function states a material carries, in Direct3D 9's numbers:
// render states (0-63), sampler states (0-31) and texture-stage states (0-31). Both
// drivers keep materials' states in these numbers, and a state block that leaves a state
// out sends it back to its default, so both read the same table.

#include <stdint.h>

namespace GrStates {

// The Direct3D 9 numbers of the render, texture-stage and sampler states that have defaults.
enum : uint32_t {
    RS_FILLMODE = 8,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGCOLOR = 34,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,

    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_BUMPENVMAT00 = 7,
    TSS_BUMPENVMAT11 = 10,
    TSS_TEXCOORDINDEX = 11,
    TSS_TEXTURETRANSFORMFLAGS = 24,

    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_MIPMAPLODBIAS = 8,
    SAMP_MAXANISOTROPY = 10,
};

}  // namespace GrStates

// A state with no default: a block must not leave it out once it set it.
constexpr uint32_t GR_STATE_NO_DEFAULT = 0xFFFFFFFFu;

struct GrStateDefaults {
    uint32_t render[64];
    uint32_t sampler[32];
    // Stage 0 modulates the texture; later stages are disabled. The coordinate index of a
    // later stage defaults to its own number (GrStageStateDefault).
    uint32_t firstStage[32];
    uint32_t laterStage[32];
};

extern const GrStateDefaults GR_STATE_DEFAULTS;

// Texture-stage state `state` of stage `stage`.
uint32_t GrStageStateDefault(uint32_t stage, uint32_t state);
