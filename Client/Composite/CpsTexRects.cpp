#include "Client/Composite/CpsTexRects.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Programmer/ConstComposite.h"

static_assert(COMPOSITE_PLAYER_COMPONENTS == COMPOSITE_COMPONENTS && COMPOSITE_BLIT_IDS == MODEL_NUM_TEX_BLITIDS);

static const unsigned s_scaleR[2] = {1, 2};

bool CompositeTexGetRects(unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned resolution,
                          CompositeBlitRects* out) {
    ASSERT(blitId < MODEL_NUM_TEX_BLITIDS && component < COMPOSITE_COMPONENTS && profession < 11 &&
           resolution < 2 && sex < 2);
    unsigned count = 0;
    const ConstCompositeRect* rects = ConstCompositeGetBlit(profession, sex, blitId, component, &count);
    out->count = rects ? count : 0;
    out->rects = rects;
    out->scale = s_scaleR[resolution];
    if (!out->count)
        return false;
    const Coord2u dims = *ConstCompositeGetDims(blitId);
    int32_t left = (int32_t)dims.x, top = (int32_t)dims.y, right = 0, bottom = 0;
    for (unsigned i = 0; i < count; ++i) {
        left = rects[i].left < left ? rects[i].left : left;
        top = rects[i].top < top ? rects[i].top : top;
        right = rects[i].right > right ? rects[i].right : right;
        bottom = rects[i].bottom > bottom ? rects[i].bottom : bottom;
    }
    const unsigned scale = out->scale;
    out->box[0] = (uint32_t)left / scale;
    out->box[1] = (uint32_t)top / scale;
    out->box[2] = (uint32_t)right / scale;
    out->box[3] = (uint32_t)bottom / scale;
    return true;
}

void CompositeBlitRects::Get(unsigned i, uint32_t source[4], Coord2u* position) const {
    ASSERT(i < count);
    const ConstCompositeRect& r = rects[i];
    const uint32_t left = (uint32_t)r.left / scale, top = (uint32_t)r.top / scale;
    source[0] = left - box[0];
    source[1] = top - box[1];
    source[2] = (uint32_t)r.right / scale - box[0];
    source[3] = (uint32_t)r.bottom / scale - box[1];
    *position = {left, top};
}

void CompositeTexGetDims(unsigned blitId, Coord2u* dims, unsigned* format) {
    *dims = *ConstCompositeGetDims(blitId);
    *format = ConstCompositeGetFormat(blitId);
}

unsigned CompositeTexGetComponent(unsigned type) {
    return type < COMPOSITE_COMPONENT_TYPES ? ConstCompositeGetComponent(type) : COMPOSITE_COMPONENT_NONE;
}
