#include "Client/Composite/CpsTex.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsTexture.h"
#include "Client/Const/Programmer/ConstGuild.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Model/ModelQuery.h"

#include <string.h>
#include <vector>

// The layers' shapes go into the tabard's alpha before their colour is blended in. The
// texture operations have no converter for a blended alpha-only copy, so the alpha is copied.
constexpr uint32_t COMPOSITE_BLT_SHAPE_ALPHA = COMPOSITE_BLT_ALPHA_ONLY;

static const unsigned s_scaleR[COMPOSITE_RESOLUTIONS] = {1, 2};

void CompositeColor::Apply(HGrTexture texture) const {
    GrTextureAdjustColor(texture, adjust.brightness, adjust.contrast, adjust.hue, adjust.saturation,
                         adjust.lightness);
}

HGrTexture CompositeTexCreateBlank(unsigned blitId, unsigned resolution, uint32_t textureFlags) {
    ASSERT(blitId < COMPOSITE_BLIT_IDS && resolution < COMPOSITE_RESOLUTIONS);
    Coord2u dims;
    unsigned format;
    CompositeTexGetDims(blitId, &dims, &format);
    if (!dims.x || !dims.y || format >= GR_FORMATS)
        return nullptr;
    uint32_t flags = textureFlags | GR_TEXTURE_ENABLE_MODIFICATION;
    if (resolution)
        flags |= GR_TEXTURE_REDUCE_LESS;
    const Coord2u size = {dims.x / s_scaleR[resolution], dims.y / s_scaleR[resolution]};
    return GrTextureCreateEmpty(format, size, 0, flags);
}

HGrTexture CompositeCreateTabardTexture(unsigned resolution) {
    return CompositeTexCreateBlank(COMPOSITE_BLIT_TABARD, resolution, GR_TEXTURE_ENABLE_MODIFICATION);
}

void CompositeTexBlit(HModel model, unsigned blitId, HGrTexture source, unsigned profession, unsigned sex,
                      unsigned component, unsigned resolution, uint32_t bltMode) {
    ASSERT(model && source);
    CompositeBlitRects rects;
    if (!CompositeTexGetRects(profession, sex, blitId, component, resolution, &rects))
        return;
    HGrTexture blit = nullptr;
    ModelGetBlitTexture(model, blitId, &blit, nullptr);
    if (!blit)
        return;
    for (unsigned i = 0; i < rects.count; ++i) {
        uint32_t rect[4];
        Coord2u position;
        rects.Get(i, rect, &position);
        GrTextureBlt(blit, position, source, rect, 0, bltMode);
    }
    HandleClose(blit);
}

// Dyed copies are made in work textures kept per size, so repainting allocates nothing once
// each size has been seen.
namespace {
struct WorkTexture {
    Coord2u dims;
    HGrTexture texture;
};
}  // namespace
static std::vector<WorkTexture> s_work;

static HGrTexture Work(const Coord2u& dims) {
    for (const WorkTexture& work : s_work) {
        if (work.dims.x == dims.x && work.dims.y == dims.y)
            return work.texture;
    }
    HGrTexture texture = GrTextureCreateEmpty(GR_FORMAT_DXT5, dims, 0, GR_TEXTURE_ENABLE_MODIFICATION);
    ASSERT(texture);
    s_work.push_back({dims, texture});
    return texture;
}

unsigned ICompositeTexGetWorkCount() {
    return (unsigned)s_work.size();
}

void ICompositeTexClearWork() {
    for (const WorkTexture& work : s_work)
        HandleClose(work.texture);
    s_work.clear();
}

static uint32_t PowerOfTwo(uint32_t value) {
    uint32_t p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}

void CompositeTexBlitDyed(HModel model, unsigned blitId, HGrTexture source, HGrTexture mask,
                          const CompositeColor& color, unsigned profession, unsigned sex, unsigned component,
                          unsigned resolution, uint32_t bltMode) {
    ASSERT(model && source);
    CompositeBlitRects rects;
    if (!CompositeTexGetRects(profession, sex, blitId, component, resolution, &rects))
        return;
    HGrTexture blit = nullptr;
    ModelGetBlitTexture(model, blitId, &blit, nullptr);
    if (!blit) {
        LogWrite(LOG_TYPE_ERROR, "Composite::ITextureBlit(): ModelGetTexture() with blit id %u failed", blitId);
        return;
    }
    HGrTexture work;
    HGrTexture duplicate = nullptr;
    if (!mask) {
        work = duplicate = GrTextureDuplicate(source);
    } else {
        // The constant rectangles always give a box; a bad one would be the table's fault.
        ASSERT(rects.box[2] >= rects.box[0] && rects.box[3] >= rects.box[1]);
        Coord2u dims = {PowerOfTwo(rects.box[2] - rects.box[0]), PowerOfTwo(rects.box[3] - rects.box[1])};
        if (dims.x < dims.y)
            dims.x = dims.y;
        work = Work(dims);
        GrTextureBltWhole(work, {0, 0}, source, COMPOSITE_BLT_COPY);
        GrTextureBltWhole(work, {0, 0}, mask, COMPOSITE_BLT_ALPHA_ONLY);
    }
    color.Apply(work);
    for (unsigned i = 0; i < rects.count; ++i) {
        uint32_t rect[4];
        Coord2u position;
        rects.Get(i, rect, &position);
        if (!mask) {
            GrTextureBlt(blit, position, work, rect, 0, bltMode);
        } else {
            GrTextureBlt(blit, position, source, rect, 0, bltMode);
            GrTextureBlt(blit, position, work, rect, 0, COMPOSITE_BLT_BLEND_KEEP_ALPHA);
        }
    }
    HandleCloseOptional(duplicate);
    HandleClose(blit);
}

// The colour adjustments of the tabard styles 1 to 13.
static const ColorAdjust s_style[COMPOSITE_TABARD_STYLES - 1] = {
    {0.15f, 0.6f, 0.0f, 0.0f, 1.0f},  {0.15f, 1.0f, 0.8f, 0.65f, 1.0f}, {0.15f, 1.0f, 0.6f, 0.9f, 0.4f},
    {0.15f, 0.9f, 0.0f, 0.9f, 0.35f}, {0.15f, 1.0f, 3.8f, 0.8f, 0.5f},  {0.15f, 0.8f, 2.2f, 0.6f, 0.7f},
    {0.15f, 0.5f, 5.0f, 1.0f, 0.2f},  {0.15f, 1.0f, 0.5f, 0.8f, 0.7f},  {0.15f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.3f, 0.8f, 0.0f, 0.0f, 1.0f},   {0.15f, 1.0f, 5.8f, 0.7f, 0.6f},  {0.3f, 1.0f, 0.0f, 0.0f, 1.0f},
    {0.9f, 1.0f, 2.8f, 0.9f, 1.0f},
};

static Coord2u Dims(HGrTexture texture) {
    CIGrTexture* instance = IGrTextureGet(texture);
    IGrTexturePrepare(instance);
    return {instance->m_data->m_dims[0], instance->m_data->m_dims[1]};
}

// A copy of the art to colour on its own, in the tabard's compressed format whatever the art
// file's is (the texture operations dye and mask only that way), at the size of the
// destination (null: of the art). The work texture stays the module's.
static HGrTexture Layer(HGrTexture dest, HGrTexture art) {
    const Coord2u dims = Dims(dest ? dest : art);
    // The art is a downloaded file: one not loaded yet, or of a size no texture takes, is
    // left out of the painting rather than made a work texture of.
    if (CIGrTexture2dData::CheckDimsError(dims)) {
        LogWrite(LOG_TYPE_ERROR, "Composite: tabard art of %ux%u: left out", dims.x, dims.y);
        return nullptr;
    }
    HGrTexture layer = Work(dims);
    GrTextureBltWhole(layer, {0, 0}, art, COMPOSITE_BLT_COPY);
    return layer;
}

static void Adjust(HGrTexture texture, const ColorAdjust& adjust) {
    GrTextureAdjustColor(texture, adjust.brightness, adjust.contrast, adjust.hue, adjust.saturation,
                         adjust.lightness);
}

// A piece of guild art from the cache, or null for none. The art is downloaded: a file not
// loaded yet has no image, and painting with it would spoil the whole tabard, so it is left
// out (logged) and the tabard painted without it.
static HGrTexture Art(uint32_t fileId, unsigned mode) {
    if (!fileId)
        return nullptr;
    HGrTexture art = CompositeCacheGetTexture(fileId, mode, nullptr);
    if (CIGrTexture2dData::CheckDimsError(Dims(art))) {
        LogWrite(LOG_TYPE_ERROR, "Composite: tabard art %#x has no image: left out", fileId);
        HandleClose(art);
        return nullptr;
    }
    return art;
}

void CompositeTexMakeTabard(HGrTexture dest, unsigned resolution, uint32_t teamColor, const CompositeTabard* tabard) {
    ASSERT(dest && resolution < COMPOSITE_RESOLUTIONS);
    // Team colours come from the servers: one that names no colour paints none.
    if (teamColor > COLOR_NUMBERED_LAST) {
        LogWrite(LOG_TYPE_ERROR, "Composite: team colour %u is not a colour: painted without", teamColor);
        teamColor = 0;
    }
    if (!teamColor && !tabard)
        return;
    const unsigned mode = resolution ? COMPOSITE_CACHE_HALF : COMPOSITE_CACHE_FULL;
    const unsigned scale = s_scaleR[resolution];
    const unsigned shape = tabard && tabard->shape < ConstGuildGetTabardBaseCount() ? tabard->shape : 0;
    const uint32_t* shapeFiles = ConstGuildGetTabardBaseFiles(shape);
    HGrTexture shapeTexture = Art(shapeFiles[0], mode);
    if (shapeTexture)
        GrTextureBltWhole(dest, {0, 0}, shapeTexture, COMPOSITE_BLT_COPY);
    ColorAdjust background;
    if (teamColor)
        background = *ConstColorGetInfo(teamColor);
    else
        ConstColorGuildGetAdjustPacked(tabard->background & 0xFF, &background);
    Adjust(dest, background);
    if (!tabard) {
        HandleCloseOptional(shapeTexture);
        return;
    }
    const uint32_t patternFile = *ConstGuildGetTabardPatternFile(tabard->pattern);
    HGrTexture pattern = shapeTexture ? Art(patternFile, mode) : nullptr;
    if (pattern) {
        HGrTexture layer = Layer(dest, shapeTexture);
        GrTextureBltWhole(layer, {0, 0}, pattern, COMPOSITE_BLT_ALPHA_ONLY);
        ColorAdjust colour;
        if (teamColor) {
            colour = *ConstColorGetInfo(teamColor);
            colour.brightness -= 0.25f;
        } else {
            ConstColorGuildGetAdjustPacked(tabard->patternColor & 0xFF, &colour);
        }
        Adjust(layer, colour);
        GrTextureBltWhole(dest, {0, 0}, layer, COMPOSITE_BLT_BLEND_KEEP_ALPHA);
        HandleClose(pattern);
    }
    HandleCloseOptional(shapeTexture);
    unsigned style = tabard->style;
    if (style >= COMPOSITE_TABARD_STYLES) {
        LogWrite(LOG_TYPE_ERROR, "Composite: tabard style %u is not a style: painted as none", style);
        style = 0;
    }
    HGrTexture second = style ? Art(shapeFiles[1], mode) : nullptr;
    if (second) {
        HGrTexture layer = Layer(dest, second);
        GrTextureBltWhole(dest, {0, 0}, layer, COMPOSITE_BLT_SHAPE_ALPHA);
        Adjust(layer, s_style[style - 1]);
        GrTextureUnpack(layer, 1);
        GrTextureBltWhole(dest, {0, 0}, layer, COMPOSITE_BLT_BLEND_KEEP_ALPHA);
        HandleClose(second);
    }
    const uint32_t emblemFile = *ConstGuildGetEmblemFile(tabard->emblem);
    // The emblem is the server's: one whose file the texture cache cannot key is left out.
    if (emblemFile & COMPOSITE_CACHE_HALF_KEY) {
        LogWrite(LOG_TYPE_ERROR, "Composite: tabard emblem %u (file %#x) cannot be painted: left out", tabard->emblem,
                 emblemFile);
    } else if (emblemFile) {
        Coord2u dims;
        unsigned format;
        CompositeTexGetDims(COMPOSITE_BLIT_TABARD, &dims, &format);
        const uint32_t width = dims.x;
        const Coord2u position = {((width * 2 / 3) / 4 * 4 - 64) / scale, 0};
        HGrTexture emblem = Art(emblemFile, mode);
        // Sized by the emblem's own file.
        if (HGrTexture layer = emblem ? Layer(nullptr, emblem) : nullptr) {
            GrTextureBltWhole(dest, position, layer, COMPOSITE_BLT_SHAPE_ALPHA);
            ColorAdjust colour;
            ConstColorGuildGetAdjustPacked(tabard->emblemColor & 0xFF, &colour);
            Adjust(layer, colour);
            GrTextureUnpack(layer, 1);
            GrTextureBltWhole(dest, position, layer, COMPOSITE_BLT_BLEND_KEEP_ALPHA);
        }
        HandleCloseOptional(emblem);
    }
}

void CompositeMakeTexture(HGrTexture texture, uint32_t resolution, const uint32_t* tabard, uint32_t colour) {
    if (!texture || (!tabard && !colour))
        return;
    if (resolution >= COMPOSITE_RESOLUTIONS)
        resolution = 0;
    CompositeTabard record;
    if (tabard)
        memcpy(&record, tabard, sizeof(record));
    CompositeTexMakeTabard(texture, resolution, colour, tabard ? &record : nullptr);
}
