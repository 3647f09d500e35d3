#include "Engine/Map/Props/PropsModel.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Model/ModelInstance.h"

#include <math.h>

HGrTexture PropsModelGetBlitTexture(HModel model, unsigned blitSlot) {
    ASSERT(blitSlot < MODEL_NUM_TEX_BLITIDS);
    HGrTexture texture = IModelGet(model)->m_blitTexs[blitSlot];
    return texture ? HandleDuplicate(texture) : nullptr;
}

void PropsModelSetBlitTexture(HModel model, unsigned blitSlot, HGrTexture texture) {
    ASSERT(blitSlot < MODEL_NUM_TEX_BLITIDS);
    HGrTexture& slot = IModelGet(model)->m_blitTexs[blitSlot];
    if (slot == texture)
        return;
    HGrTexture previous = slot;
    slot = texture ? HandleDuplicate(texture) : nullptr;
    if (previous)
        HandleClose(previous);
}

void PropsModelUpdateBlitTexture(HModel model, unsigned blitSlot) {
    ASSERT(blitSlot < MODEL_NUM_TEX_BLITIDS);
    IModelGet(model);
}

float PropsModelQueryHeight(HModel model, const Vec2& point, unsigned, float, HModel* hitModel) {
    // Far above anything a map holds; z grows downward.
    constexpr float FROM = -1e5f, REACH = 2e5f;
    *hitModel = nullptr;
    TArray<HGrModel> drawn(16);
    ModelAnimate(model, 0, &drawn, 0);
    float distance = REACH;
    bool hit = false;
    for (unsigned i = 0; i < drawn.Count(); ++i)
        if (GrModelIntersectRay(drawn[i], Vec3{point.x, point.y, FROM}, Vec3{0, 0, 1}, 0, &distance, 0))
            hit = true;
    if (!hit)
        return 0;
    *hitModel = HandleDuplicate(model);
    return FROM + distance;
}
