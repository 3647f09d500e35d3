#include "Engine/Gr/GrStateDefaults.h"

namespace {

// Direct3D 9 state numbers that have defaults.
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
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_MIPMAPLODBIAS = 8,
    SAMP_MAXANISOTROPY = 10,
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
};

constexpr GrStateDefaults Make() {
    GrStateDefaults d{};
    for (uint32_t& v : d.render)
        v = GR_STATE_NO_DEFAULT;
    for (uint32_t& v : d.sampler)
        v = GR_STATE_NO_DEFAULT;
    for (uint32_t i = 0; i < 32; ++i)
        d.firstStage[i] = d.laterStage[i] = GR_STATE_NO_DEFAULT;
    d.render[RS_FILLMODE] = 3;
    d.render[RS_ALPHATESTENABLE] = 0;
    d.render[RS_SRCBLEND] = 2;
    d.render[RS_DESTBLEND] = 1;
    d.render[RS_CULLMODE] = 3;
    d.render[RS_ALPHAREF] = 0;
    d.render[RS_ALPHAFUNC] = 8;
    d.render[RS_ALPHABLENDENABLE] = 0;
    d.render[RS_FOGCOLOR] = 0;
    d.render[RS_STENCILPASS] = 1;
    d.render[RS_STENCILFUNC] = 8;
    d.sampler[SAMP_ADDRESSU] = 1;
    d.sampler[SAMP_ADDRESSV] = 1;
    d.sampler[SAMP_MAGFILTER] = 1;
    d.sampler[SAMP_MINFILTER] = 1;
    d.sampler[SAMP_MIPFILTER] = 0;
    d.sampler[SAMP_MIPMAPLODBIAS] = 0;
    d.sampler[SAMP_MAXANISOTROPY] = 1;
    d.firstStage[TSS_COLOROP] = 4;
    d.laterStage[TSS_COLOROP] = 1;
    d.firstStage[TSS_ALPHAOP] = 2;
    d.laterStage[TSS_ALPHAOP] = 1;
    d.firstStage[TSS_COLORARG1] = d.laterStage[TSS_COLORARG1] = 2;
    d.firstStage[TSS_COLORARG2] = d.laterStage[TSS_COLORARG2] = 1;
    d.firstStage[TSS_ALPHAARG1] = d.laterStage[TSS_ALPHAARG1] = 2;
    d.firstStage[TSS_ALPHAARG2] = d.laterStage[TSS_ALPHAARG2] = 1;
    for (uint32_t i = TSS_BUMPENVMAT00; i <= TSS_BUMPENVMAT11; ++i)
        d.firstStage[i] = d.laterStage[i] = 0;
    d.firstStage[TSS_TEXCOORDINDEX] = 0;
    d.firstStage[TSS_TEXTURETRANSFORMFLAGS] = d.laterStage[TSS_TEXTURETRANSFORMFLAGS] = 0;
    return d;
}

}  // namespace

extern const GrStateDefaults GR_STATE_DEFAULTS = Make();

uint32_t GrStageStateDefault(uint32_t stage, uint32_t state) {
    if (stage == 0)
        return GR_STATE_DEFAULTS.firstStage[state];
    return state == TSS_TEXCOORDINDEX ? stage : GR_STATE_DEFAULTS.laterStage[state];
}
