#include "Client/Composite/CpsTexture.h"

#include "Client/Const/Programmer/ConstColor.h"
#include "Engine/Gr/GrTextureMod.h"

void CompositeMakeTexture(HGrTexture texture, uint32_t, const uint32_t*, uint32_t colour) {
    if (!texture || colour < 1 || colour > 7)
        return;
    const ColorAdjust* adjust = ConstColorGetInfo(colour);
    GrTextureAdjustColor(texture, adjust->brightness, adjust->contrast, adjust->hue, adjust->saturation,
                         adjust->lightness);
}
