#pragma once
// The painting of player composites: the blit textures of a composite model (skin, armour,
// tabard), the copies of a part's textures into their rectangles, plain or dyed through a
// mask, and the tabard and team colour painted into a tabard texture. Everything runs on the
// CPU through the texture modifications, on the interactive context's thread.

#include "Client/Const/Programmer/ConstColor.h"
#include "Engine/Gr/GrTexture.h"
#include "Client/Composite/CpsTexRects.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

enum : unsigned {
    COMPOSITE_BLIT_SKIN = 0,
    COMPOSITE_BLIT_ARMOUR = 1,
    COMPOSITE_BLIT_TABARD = 2,
};
// Resolution 0 paints full-size textures, 1 half-size ones from the low-resolution files.
constexpr unsigned COMPOSITE_RESOLUTIONS = 2;
constexpr unsigned COMPOSITE_TABARD_STYLES = 14;

// Texture blit modes of the painting.
enum : uint32_t {
    COMPOSITE_BLT_COPY = 0,
    COMPOSITE_BLT_BLEND = 1,
    COMPOSITE_BLT_BLEND_KEEP_ALPHA = 3,
    COMPOSITE_BLT_ALPHA_ONLY = 4,
};

// The five arguments of a colour adjustment.
struct CompositeColor {
    ColorAdjust adjust = {0, 1, 0, 1, 1};
    void Apply(HGrTexture texture) const;
};

// A guild's tabard as the server describes it: colours are packed guild colour bytes; the
// shape is below 9, the pattern below 32, the emblem below 174 and the style 0 to 13, all
// unchecked until painted.
struct CompositeTabard {
    uint32_t background, patternColor, emblemColor;
    uint32_t shape, pattern, emblem, style;
};
static_assert(sizeof(CompositeTabard) == 28, "the server's tabard description");

// A modifiable texture of the blit's format at its size for the resolution; texture flag
// GR_TEXTURE_REDUCE_LESS is added at half size. Null for a blit id without a texture.
HGrTexture CompositeTexCreateBlank(unsigned blitId, unsigned resolution, uint32_t textureFlags);
HGrTexture CompositeCreateTabardTexture(unsigned resolution);

// Copies the component's texture (its bounding box's image) into the model's blit texture.
void CompositeTexBlit(HModel model, unsigned blitId, HGrTexture source, unsigned profession, unsigned sex,
                      unsigned component, unsigned resolution, uint32_t bltMode);
// The same, dyed: through the mask where there is one, else the whole rectangles.
void CompositeTexBlitDyed(HModel model, unsigned blitId, HGrTexture source, HGrTexture mask,
                          const CompositeColor& color, unsigned profession, unsigned sex, unsigned component,
                          unsigned resolution, uint32_t bltMode);

// Paints a team colour (1 to 7; 0 none) or a tabard (null: none) into the destination; at
// least one must be given. A style or colour from outside that names nothing is logged and
// painted as none.
void CompositeTexMakeTabard(HGrTexture dest, unsigned resolution, uint32_t teamColor, const CompositeTabard* tabard);

// For tests and the benchmark: dyed blits keep their work textures, one per size.
unsigned ICompositeTexGetWorkCount();
void ICompositeTexClearWork();
