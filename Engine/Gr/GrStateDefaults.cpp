#include "Engine/Gr/GrStateDefaults.h"

namespace {

using namespace GrStates;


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
