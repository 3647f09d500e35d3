#pragma once
// The defaults of the fixed-function states a material carries, in Direct3D 9's numbers:
// render states (0-63), sampler states (0-31) and texture-stage states (0-31). Both
// drivers keep materials' states in these numbers, and a state block that leaves a state
// out sends it back to its default, so both read the same table.

#include <stdint.h>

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
