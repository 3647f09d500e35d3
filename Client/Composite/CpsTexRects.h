#pragma once
// The composite textures' constant tables as the painting reads them: each blit id's size
// and format, each component's rectangles per profession and sex, and the component a
// composite type fills.

#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

constexpr unsigned COMPOSITE_PLAYER_COMPONENTS = 8;
constexpr unsigned COMPOSITE_PLAYER_COMPONENT_NONE = COMPOSITE_PLAYER_COMPONENTS;
constexpr unsigned COMPOSITE_BLIT_IDS = 6;

struct ConstCompositeRect;

// The rectangles of the component's part of the blit texture, and their bounding box, both
// scaled for the resolution; false when the component has none there.
struct CompositeBlitRects {
    unsigned count = 0;
    const ConstCompositeRect* rects = nullptr;  // full size
    unsigned scale = 1;
    uint32_t box[4] = {};  // left, top, right, bottom, scaled
    // Rectangle i scaled: its source rectangle in the component's texture and its position.
    void Get(unsigned i, uint32_t source[4], Coord2u* position) const;
};
bool CompositeTexGetRects(unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned resolution,
                          CompositeBlitRects* out);

// Size {0, 0} and a format of GR_FORMATS for a blit id without a texture.
void CompositeTexGetDims(unsigned blitId, Coord2u* dims, unsigned* format);
// COMPOSITE_PLAYER_COMPONENT_NONE for a type (any value) that fills none.
unsigned CompositeTexGetComponent(unsigned type);
