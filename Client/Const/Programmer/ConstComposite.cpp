#include "Client/Const/Programmer/ConstComposite.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Programmer/ConstCharAppearance.h"

namespace {

// Component c covers rects[bounds[c]] up to rects[bounds[c + 1]].
struct ConstCompositeBlit {
    uint32_t bounds[COMPOSITE_COMPONENTS + 1];
    uint32_t rectCount;
    const ConstCompositeRect* rects;
};

}  // namespace

#include "Client/Const/Gen/ConstComposite.inc"

static const Coord2u (&s_dims)[MODEL_NUM_TEX_BLITIDS] = s_compositeDims;
static const uint32_t (&s_format)[MODEL_NUM_TEX_BLITIDS] = s_compositeFormat;
static const uint32_t (&s_components)[COMPOSITE_COMPONENT_TYPES] = s_compositeComponents;
static_assert(arrsize(s_compositeBlit) == CHAR_PROFESSIONS * CHAR_APPEARANCE_SEXES * MODEL_NUM_TEX_BLITIDS);

const ConstCompositeRect* ConstCompositeGetBlit(unsigned profession, unsigned sex, unsigned blitId, unsigned component,
                                                unsigned* count) {
    ASSERT(profession < CHAR_PROFESSIONS);
    ASSERT(sex < CHAR_APPEARANCE_SEXES);
    ASSERT(blitId < MODEL_NUM_TEX_BLITIDS);
    ASSERT(component < COMPOSITE_COMPONENTS);
    ASSERT(count);
    const ConstCompositeBlit& blit = s_compositeBlit[(profession * CHAR_APPEARANCE_SEXES + sex) * MODEL_NUM_TEX_BLITIDS + blitId];
    *count = blit.bounds[component + 1] - blit.bounds[component];
    return blit.rects ? blit.rects + blit.bounds[component] : nullptr;
}

unsigned ConstCompositeGetComponent(unsigned type) {
    ASSERT(type < arrsize(s_components));
    return s_components[type];
}

const Coord2u* ConstCompositeGetDims(unsigned blitId) {
    ASSERT(blitId < arrsize(s_dims));
    return &s_dims[blitId];
}

unsigned ConstCompositeGetFormat(unsigned blitId) {
    ASSERT(blitId < arrsize(s_format));
    return s_format[blitId];
}
