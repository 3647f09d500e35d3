#pragma once
// The composite textures of a character: the size and pixel format of each blit id's
// texture, the rectangles each equipped component is drawn into per profession and sex, and
// the component of each component type.

#include <stdint.h>

#include "Engine/Gr/Img/ImgFmt.h"

constexpr unsigned MODEL_NUM_TEX_BLITIDS = 6;
constexpr unsigned COMPOSITE_COMPONENTS = 8;
constexpr unsigned COMPOSITE_COMPONENT_NONE = COMPOSITE_COMPONENTS;
constexpr unsigned COMPOSITE_COMPONENT_TYPES = 20;

struct ConstCompositeRect {
    int32_t left, top, right, bottom;
};

// The component's rectangles, *count of them (possibly none); profession 0 to 10.
const ConstCompositeRect* ConstCompositeGetBlit(unsigned profession, unsigned sex, unsigned blitId, unsigned component,
                                                unsigned* count);
// COMPOSITE_COMPONENT_NONE when the type is drawn on no composite texture.
unsigned ConstCompositeGetComponent(unsigned type);
// {0, 0} and GR_FORMATS for a blit id without a texture.
const Coord2u* ConstCompositeGetDims(unsigned blitId);
unsigned ConstCompositeGetFormat(unsigned blitId);
