#include "Engine/Frame/FrFont.h"

#include "Base/Rtl/Math.h"
#include "Base/Rtl/Str.h"
#include "Engine/Frame/FrFrame.h"

#include <math.h>

namespace {

struct FontCacheEntry {
    HGrFont font;  // null: not resolved since the last flush
    int32_t flags;
    int32_t height;    // pixels, scaled
    float lineOffset;  // frame units, scaled, not snapped
};

typedef TArray<FrameFontData> FontNumbers;
typedef TArray<FontNumbers> SizeLevels;

}  // namespace

// By language group, then size level, then font number.
static TArray<SizeLevels> s_fontData;
// Each definition's file names, each terminated (an empty one for a range without file).
static TArray<char16_t> s_namePool;
static TArray<FrameFontRange> s_rangePool;
static TArray<FontCacheEntry> s_fontCache;

static int32_t s_group;
static int32_t s_sizeClass;
static int32_t s_sizeOffset;
static int32_t s_scaleLevel;

static TArray<TextStyleData> s_styleData(16);

static constexpr TextStyleData STYLE_UNSET = {0, 0, 0xFFFFFFFF, nullptr};

// Font data.

void FrameFontRegister(uint32_t group, uint32_t sizeLevel, uint32_t fontNumber, int32_t flags, Coord2u extents,
                       uint32_t fileCount, const char16_t* const* fileNames, const FrameFontRange* ranges,
                       int32_t lineOffset) {
    FRAME_CHECK(extents.y != 0, "extents.y");
    FRAME_CHECK(!fileCount || fileNames, "!fileCount || filenames");
    FRAME_CHECK(!fileCount || ranges, "!fileCount || charRange");
    if (group >= s_fontData.Count())
        s_fontData.SetCount(group + 1);
    SizeLevels& levels = s_fontData[group];
    if (sizeLevel >= levels.Count())
        levels.SetCount(sizeLevel + 1);
    FontNumbers& fonts = levels[sizeLevel];
    if (fontNumber >= fonts.Count())
        fonts.SetCountZero(fontNumber + 1);
    FrameFontData* data = &fonts[fontNumber];
    // A definition without files is registered too once its cell is set.
    FRAME_CHECK(data->fileCount == 0 && data->extents.y == 0, "data->fileCount == 0");

    data->flags = flags;
    data->extents = extents;
    data->fileCount = fileCount;
    data->nameOffset = s_namePool.Count();
    data->rangeIndex = s_rangePool.Count();
    data->lineOffset = lineOffset;
    for (uint32_t i = 0; i < fileCount; ++i) {
        const char16_t* name = fileNames[i] ? fileNames[i] : u"";
        s_namePool.Add(name, StrLen(name) + 1);
        s_rangePool.Add(ranges[i]);
    }
}

static const SizeLevels* FontLevelsOfGroup(int32_t group) {
    // A negative group is as unknown as one beyond the table.
    if ((uint32_t)group < s_fontData.Count() && s_fontData[group].Count())
        return &s_fontData[group];
    if (s_fontData.Count() && s_fontData[0].Count())
        return &s_fontData[0];
    return nullptr;
}

const TArray<FrameFontData>* FrameFontDataGet(int32_t group, int32_t sizeLevel, float* scale) {
    float levelScale = 1;
    const FontNumbers* fonts = nullptr;
    if (const SizeLevels* levels = FontLevelsOfGroup(group)) {
        int32_t last = (int32_t)levels->Count() - 1;
        if (sizeLevel < 0)
            sizeLevel = 0;
        if (sizeLevel > last) {
            levelScale = 1 + 0.15f * (float)(sizeLevel - last);
            sizeLevel = last;
        }
        fonts = &(*levels)[sizeLevel];
    }
    if (scale)
        *scale = levelScale;
    return fonts;
}

// The cell height of font 0 in an array, 0 when it has none.
static uint32_t FontZeroHeight(const FontNumbers* fonts) {
    return fonts && fonts->Count() ? (*fonts)[0].extents.y : 0;
}

static const FontNumbers* FontBaseLevel() {
    return s_fontData.Count() && s_fontData[0].Count() ? &s_fontData[0][0] : nullptr;
}

// Font cache.

static void FontCacheCreate(uint32_t index, const FrameFontData& data, float scale) {
    HGrFont font;
    uint32_t height;
    if (data.fileCount) {
        font = GrFontCreate(0, data.extents);
        const char16_t* name = &s_namePool[data.nameOffset];
        for (uint32_t i = 0; i < data.fileCount; ++i) {
            const FrameFontRange& range = s_rangePool[data.rangeIndex + i];
            if (*name)
                GrFontAddRange(font, (uint16_t)range.first, (uint16_t)range.termChar, name);
            name += StrLen(name) + 1;
        }
        height = GrFontGetCellSize(font).y;
    } else {
        font = GrFontCreateDefault();
        height = data.extents.y;
    }
    // The scale of a missing size level is applied once, here.
    s_fontCache[index] = {font, data.flags, (int32_t)(scale * (float)height), (float)data.lineOffset * scale};
}

void FrameGetFont(uint32_t fontNumber, HGrFont* font, float* height, int32_t* flags, float* lineOffset) {
    float scale;
    const FontNumbers* fonts = FrameFontDataGet(s_group, s_sizeClass + s_sizeOffset + s_scaleLevel, &scale);
    // Every number past the last definition answers alike (the last one's font, flags 0),
    // so they share one slot: the cache stays as small as the definitions.
    uint32_t limit = fonts ? fonts->Count() : 1;
    uint32_t slot = fontNumber < limit ? fontNumber : limit;
    if (slot >= s_fontCache.Count())
        s_fontCache.SetCountZero(slot + 1);

    if (!s_fontCache[slot].font) {
        uint32_t resolved = 0;
        if (!fonts) {
            if (!s_fontCache[0].font)
                s_fontCache[0] = {GrFontCreateDefault(), 0, FRAME_FONT_DEFAULT_HEIGHT, 0};
        } else {
            FRAME_CHECK(fonts->Count(), "(*fontDataArray)[fontDataIndex].height != 0");
            resolved = slot < fonts->Count() ? slot : fonts->Count() - 1;
            while (resolved && !(*fonts)[resolved].extents.y)
                --resolved;
            FRAME_CHECK((*fonts)[resolved].extents.y != 0, "(*fontDataArray)[fontDataIndex].height != 0");
            if (!s_fontCache[resolved].font)
                FontCacheCreate(resolved, (*fonts)[resolved], scale);
        }
        if (slot != resolved) {
            const FontCacheEntry& source = s_fontCache[resolved];
            s_fontCache[slot] = {HandleDuplicate(source.font), 0, source.height, source.lineOffset};
        }
    }

    const FontCacheEntry& entry = s_fontCache[slot];
    float unitsPerPixel = FrameGetUnitsPerPixel();
    if (font)
        *font = HandleDuplicate(entry.font);
    if (height)
        *height = (float)entry.height * unitsPerPixel;
    if (flags)
        *flags = entry.flags;
    if (lineOffset)
        *lineOffset = (float)MathRound(entry.lineOffset / unitsPerPixel) * unitsPerPixel;
}

void FrameFontCacheFlush() {
    for (unsigned i = 0; i < s_fontCache.Count(); ++i)
        HandleCloseOptional(s_fontCache[i].font);
    s_fontCache.Clear();
}

void FrameFontShutdown() {
    FrameFontCacheFlush();
}

// Selection.

void FrameFontSetGroup(int32_t group) {
    s_group = group;
    FrameFontCacheFlush();
}

void FrameFontSetSizeClass(int32_t sizeClass) {
    s_sizeClass = sizeClass;
    FrameFontCacheFlush();
}

void FrameFontSetSizeOffset(int32_t offset) {
    if (offset == s_sizeOffset)
        return;
    s_sizeOffset = offset;
    FrameFontCacheFlush();
}

void FrameFontSetScale(float scale) {
    int32_t best = 0;
    uint32_t base = FontZeroHeight(FontBaseLevel());
    if (base) {
        const SizeLevels& levels = s_fontData[0];
        float bestDistance = fabsf(1 - scale);
        for (unsigned i = 1; i < levels.Count(); ++i) {
            if (!levels[i].Count())
                continue;
            float ratio = (float)levels[i][0].extents.y / (float)base;
            if (fabsf(ratio - scale) < bestDistance) {
                best = (int32_t)i;
                bestDistance = fabsf(ratio - scale);
            }
            if (ratio > scale)
                break;
        }
    }
    if (best == s_scaleLevel)
        return;
    s_scaleLevel = best;
    FrameFontCacheFlush();
}

float FrameGetTextScale() {
    int32_t level = s_sizeClass + s_scaleLevel;
    FRAME_CHECK(level > -10, "scale > -10");
    if (level < 0)
        return 1 + 0.1f * (float)level;
    float scale;
    const FontNumbers* current = FrameFontDataGet(s_group, level, &scale);
    const FontNumbers* base = FontBaseLevel();
    uint32_t baseHeight = FontZeroHeight(base);
    if (base == current || !baseHeight || !current)
        return scale;
    return (float)(int32_t)(scale * (float)FontZeroHeight(current)) / (float)baseHeight;
}

// Text styles.

void FrameRegisterTextStyle(uint32_t style, uint32_t fontNumber, uint32_t effects, uint32_t color,
                            const char16_t* tag) {
    FRAME_CHECK(color >> 24, "color.a != 0");
    unsigned count = s_styleData.Count();
    if (style >= count) {
        s_styleData.SetCount(style + 1);
        for (unsigned i = count; i < style; ++i)
            s_styleData[i] = STYLE_UNSET;
    }
    s_styleData[style] = {fontNumber, effects, color, tag && *tag ? tag : nullptr};
}

TextStyleData FrameGetTextStyleData(int32_t style) {
    if (!s_styleData.Count())
        return STYLE_UNSET;
    uint32_t index = (uint32_t)style;
    if (index >= s_styleData.Count())
        index = s_styleData.Count() - 1;
    while (index && !(s_styleData[index].color >> 24))
        --index;
    FRAME_CHECK(s_styleData[index].color >> 24, "s_styleData[style].color.a != 0");
    return s_styleData[index];
}

int32_t FrameGetTextStyleByTag(const char16_t* tag) {
    FRAME_CHECK(tag, "textMlFontTag");
    for (unsigned i = 0; i < s_styleData.Count(); ++i) {
        if (s_styleData[i].tag && !StrCmpI(s_styleData[i].tag, tag))
            return (int32_t)i;
    }
    return -1;
}

float FrameGetTextStyleHeight(int32_t style) {
    FRAME_CHECK(style != FRAME_TEXT_STYLE_DEFAULT, "style != FRAME_TEXT_STYLE_DEFAULT");
    float height;
    FrameGetFont(FrameGetTextStyleData(style).fontNumber, nullptr, &height, nullptr, nullptr);
    return height;
}

void IFrameFontReset() {
    FrameFontCacheFlush();
    s_fontData.Clear();
    s_namePool.Clear();
    s_rangePool.Clear();
    s_styleData.Clear();
    s_group = 0;
    s_sizeClass = 0;
    s_sizeOffset = 0;
    s_scaleLevel = 0;
}
