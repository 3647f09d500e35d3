#pragma once
// The model instance calls the props need that the model system does not offer yet, at
// their least: the blit textures an instance was made with, read, replaced and refreshed.
// The display and material modes are kept on the prop (Props.h) until the model system
// draws them.

#include "Engine/Gr/GrTexture.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Model/ModelApi.h"

// A new reference to the slot's blit texture, or null.
HGrTexture PropsModelGetBlitTexture(HModel model, unsigned blitSlot);
// The instance keeps its own reference to the texture (null clears the slot).
void PropsModelSetBlitTexture(HModel model, unsigned blitSlot, HGrTexture texture);
// Copies the slot's blit texture again from its source: the instance's slots are their own
// sources, so there is nothing to copy until a slot has a separate source.
void PropsModelUpdateBlitTexture(HModel model, unsigned blitSlot);
// The height (z) of the model's surface under the point, from a ray cast down through its
// graphics models as they stand; the layer and value are not told apart yet. *hitModel
// receives a new reference to the model when it is hit, else null; 0 without a hit.
float PropsModelQueryHeight(HModel model, const Vec2& point, unsigned layer, float value, HModel* hitModel);
