#include "Engine/Gr/GrFont.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/NoOp.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/Fnt/FntBand.h"
#include "Engine/Gr/Fnt/FntDefaultSet.h"
#include "Engine/Gr/Fnt/FntGlyph.h"
#include "Engine/Gr/Fnt/FntHist.h"
#include "Engine/Gr/Fnt/FntPen.h"
#include "Engine/Gr/Fnt/FntRamp.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureSheet.h"

#include <string.h>

// Text builds beyond this many in one frame start a streak of heavy frames.
constexpr uint32_t GR_FONT_BUSY_BUILDS = 50;
constexpr uint32_t GR_FONT_PRESSURE_LIMIT = 800;
constexpr uint32_t GR_FONT_PRESSURE_IDLE_MS = 100;

constexpr uint32_t GR_FONT_NO_LIMIT = 0xFFFFFFFF;
constexpr uint32_t GR_FONT_SHEET_SIZE = 256;
constexpr uint32_t GR_FONT_SHEET_FLAGS = GR_TEXTURE_ONE_LEVEL;
constexpr uint32_t GR_FONT_MODEL_CATEGORY = 6;
// The page blended over what lies below, times the constant colour (the model's), clamped.
constexpr uint32_t GR_FONT_TEXOP = GR_TEXOP_BLEND;
constexpr uint32_t GR_FONT_TEXFLAGS = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT |
                                      GR_TEXFLAG_ARG_ALPHA_CONSTANT | GR_TEXFLAG_CLAMP_U | GR_TEXFLAG_CLAMP_V;
static_assert(GR_FONT_TEXFLAGS == 410);
constexpr uint32_t GR_FONT_MATERIAL_FLAGS = 0x20003E0;
constexpr uint32_t GR_FONT_FVF = 0x101;

static const uint16_t CHAR_SPACE = 32;
static const uint16_t CHAR_UNDERSCORE = 95;

// One per process while fonts exist: 256 x 256 sheets, only ever added.
struct GrFontCache {
    TArray<CIGrRectangleSheet*> m_sheets{64};
    uint32_t m_refCount = 0;
};

static TList<CGrFont> s_fonts(&CGrFont::m_link);
static uint32_t s_serial;
static GrFontCache* s_cache;
static uint32_t s_builds;  // text builds since the last frame end
static uint32_t s_streak;
static uint32_t s_pressure;
static uint32_t s_frameTime;  // ms at the last frame end, 0 before the first

static void WarnSilently(const char* file, int line, const char* format, unsigned sheets) {
    NoOpFunction(file, line, format, sheets);
}

static GrFontWarnProc s_warn = WarnSilently;

// Font object, glyph cache.

CGrFont::CGrFont(uint32_t autoFlags, Coord2u cellSize)
    : m_serial(s_serial++), m_cellSize(cellSize), m_autoFlags(autoFlags) {
    if (!s_cache)
        s_cache = new GrFontCache;
    ++s_cache->m_refCount;
    s_fonts.Link(this);
}

CGrFont::~CGrFont() {
    FntRampAge(true);
    ASSERT(s_cache && s_cache->m_refCount);
    if (!--s_cache->m_refCount) {
        for (unsigned i = 0; i < s_cache->m_sheets.Count(); ++i)
            IGrTextureSheetDestroy(s_cache->m_sheets[i]);
        delete s_cache;
        s_cache = nullptr;
    }
    s_fonts.Unlink(this);
}

CGrFont* IGrFontGet(HGrFont font) {
    return static_cast<CGrFont*>(HandleGetObject(font, GR_FONT_ACCESS_KEY));
}

static CGrFont* GetFont(HGrFont font) {
    CGrFont* ptr = IGrFontGet(font);
    if (!ptr)
        AssertFail("fontPtr", ASSERT_FILE, __LINE__);
    return ptr;
}

unsigned IGrFontGetSheetCount() {
    return s_cache ? s_cache->m_sheets.Count() : 0;
}

// The region's texture with one reference; the page goes to the first sheet with room.
static CIGrTexture* CacheUpload(GrFontPage* page, uint32_t rect[4]) {
    ASSERT(s_cache);
    void* bits = page->m_pixels.Ptr();
    Coord2u upload = {page->m_uploadDims.x, page->m_uploadDims.y};
    Coord2u dims = {page->m_dims.x, page->m_dims.y};
    for (unsigned i = 0; i < s_cache->m_sheets.Count(); ++i) {
        CIGrTexture* texture =
            IGrTextureSheetAddImage(s_cache->m_sheets[i], upload, &bits, GR_FORMAT_ARGB_4444, dims, 1, rect);
        if (texture)
            return texture;
    }
    const Coord2u sheetDims = {GR_FONT_SHEET_SIZE, GR_FONT_SHEET_SIZE};
    CIGrRectangleSheet* sheet = IGrTextureSheetCreate(sheetDims, GR_FORMAT_ARGB_4444, GR_FONT_SHEET_FLAGS);
    s_cache->m_sheets.Add(sheet);
    CIGrTexture* texture = IGrTextureSheetAddImage(sheet, upload, &bits, GR_FORMAT_ARGB_4444, dims, 1, rect);
    ASSERT(texture);
    return texture;
}

// Creation and ranges.

static HGrFont CreateFont(uint32_t autoFlags, Coord2u cellSize) {
    ASSERT(PropIsInteractive());
    CGrFont* font = new CGrFont(autoFlags, cellSize);
    font->m_kernThreshold = (uint8_t)((font->m_transparentLevel + font->m_opaqueLevel) / 2);
    return HandleCreate(font, "HGrFont", GR_FONT_ACCESS_KEY);
}

HGrFont GrFontCreate(uint32_t analyse, Coord2u cellSize) {
    return CreateFont(analyse ? GR_FONT_AUTO_ALL : GR_FONT_AUTO_SPACING | GR_FONT_AUTO_SPACE, cellSize);
}

HGrFont GrFontCreateDefault() {
    HGrFont font = CreateFont(GR_FONT_AUTO_SPACING | GR_FONT_AUTO_SPACE,
                              Coord2u{FNT_DEFAULT_SET_CELL_X, FNT_DEFAULT_SET_CELL_Y});
    GrFontAddMemoryRange(font, FNT_DEFAULT_SET_FIRST_CHAR, FNT_DEFAULT_SET, FNT_DEFAULT_SET_BYTES);
    return font;
}

static uint32_t SlotMaskFor(uint32_t codes) {
    uint32_t size = 1;
    while (size < codes)
        size <<= 1;
    return size - 1;
}

static FontRange* AppendRange(CGrFont* font, int32_t state, uint16_t firstChar) {
    // The array may move.
    font->m_currentRange = nullptr;
    font->m_previousRange = nullptr;
    unsigned index = font->m_ranges.Add(FontRange());
    FontRange* range = &font->m_ranges[index];
    range->m_state = state;
    range->m_firstChar = firstChar;
    range->m_termChar = firstChar;
    range->m_lastUse = s_frameTime;
    return range;
}

void GrFontAddRange(HGrFont font, uint16_t firstChar, uint16_t termChar, const char16_t* fileName) {
    CGrFont* ptr = GetFont(font);
    ASSERT(fileName);
    FontRange* range = AppendRange(ptr, FONT_RANGE_UNLOADED, firstChar);
    range->m_termChar = termChar;
    range->m_hash.m_slotMask = SlotMaskFor(termChar > firstChar ? termChar - firstChar + 1u : 1u);
    unsigned length = 0;
    while (fileName[length])
        ++length;
    range->m_fileName.Add(fileName, length + 1);
}

static void LogRangeFailed(const FontRange* range, uint32_t termChar) {
    LogWrite(LOG_TYPE_ERROR, "Failed to load font range 0x%x - 0x%x", (unsigned)range->m_firstChar,
             (unsigned)termChar);
}

static void DropGlyphs(FontRange* range) {
    FntHashClear(&range->m_hash);
    range->m_glyphData.Clear();
}

// Offsets of the records from firstChar up to (not including) termChar, each checked to be
// well formed and to end inside the data. Bytes after the last record asked for are ignored.
// False at the first malformed record; *badChar is then its code.
static bool WalkRecords(const uint8_t* data, uint32_t bytes, uint32_t firstChar, uint32_t termChar,
                        TArray<uint32_t>* offsets, uint32_t* badChar) {
    const uint8_t* cursor = data;
    const uint8_t* term = data + bytes;
    for (uint32_t ch = firstChar; ch < termChar && cursor < term; ++ch) {
        FntGlyphHeader header;
        const uint8_t* next;
        if (!FntGlyphCheck(cursor, term, &header, &next)) {
            *badChar = ch;
            return false;
        }
        offsets->Add((uint32_t)(cursor - data));
        cursor = next;
    }
    return true;
}

static void IndexRecords(CGrFont* font, FontRange* range, const TArray<uint32_t>& offsets) {
    uint32_t rangeIndex = (uint32_t)(range - font->m_ranges.Ptr());
    FntGlyphEntry entry = {};
    entry.m_rangeIndex = rangeIndex;
    for (unsigned i = 0; i < offsets.Count(); ++i) {
        uint16_t ch = (uint16_t)(range->m_firstChar + i);
        // Code 0 ends every text, so it never needs a glyph.
        if (!ch)
            continue;
        entry.m_dataOffset = offsets[i];
        FntHashAdd(&range->m_hash, ch, entry);
    }
    font->m_dirty = true;
}

void GrFontAddMemoryRange(HGrFont font, uint16_t firstChar, const void* data, uint32_t bytes) {
    CGrFont* ptr = GetFont(font);
    ASSERT(data || !bytes);
    FontRange* range = AppendRange(ptr, FONT_RANGE_MEMORY, firstChar);
    if (bytes)
        range->m_glyphData.Add((const uint8_t*)data, bytes);
    TArray<uint32_t> offsets;
    uint32_t badChar = 0;
    // Codes stop below 0xFFFF so that the end code fits.
    if (!WalkRecords(range->m_glyphData.Ptr(), bytes, firstChar, 0xFFFF, &offsets, &badChar)) {
        LogRangeFailed(range, badChar);
        range->m_glyphData.Clear();
        range->m_state = FONT_RANGE_FAILED;
        ptr->m_dirty = true;
        return;
    }
    range->m_termChar = (uint16_t)(firstChar + offsets.Count());
    range->m_hash.m_slotMask = SlotMaskFor(offsets.Count() + 1);
    IndexRecords(ptr, range, offsets);
}

// Reads the file of a range not loaded yet (or evicted); a file that cannot be read, or
// holds a malformed record, fails the range for good.
static void LoadRange(CGrFont* font, FontRange* range) {
    range->m_lastUse = s_frameTime;
    if (range->m_state != FONT_RANGE_UNLOADED && range->m_state != FONT_RANGE_EVICTED)
        return;
    HFile file = FileOpenPath(range->m_fileName.Ptr(), FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
    if (file) {
        uint32_t bytes = 0;
        void* data = FileReadAll(file, &bytes);
        if (data && bytes)
            range->m_glyphData.Add((const uint8_t*)data, bytes);
        FileReleaseData(file, data);
        HandleClose(file);
    }
    TArray<uint32_t> offsets;
    uint32_t badChar = 0;
    if (!range->m_glyphData.Count() ||
        !WalkRecords(range->m_glyphData.Ptr(), range->m_glyphData.Count(), range->m_firstChar, range->m_termChar,
                     &offsets, &badChar)) {
        LogRangeFailed(range, range->m_termChar);
        DropGlyphs(range);
        range->m_state = FONT_RANGE_FAILED;
        return;
    }
    IndexRecords(font, range, offsets);
    range->m_state = FONT_RANGE_LOADED;
}

static bool Serves(const FontRange* range, uint16_t ch) {
    return range->m_firstChar <= ch && ch < range->m_termChar;
}

// The glyph of ch and its range, or null for a space and for a character no range has.
static const FntGlyphEntry* FindGlyph(CGrFont* font, uint16_t ch, const FontRange** rangeOut) {
    if (ch == CHAR_SPACE)
        return nullptr;
    FontRange* range = nullptr;
    if (font->m_currentRange && Serves(font->m_currentRange, ch)) {
        range = font->m_currentRange;
    } else if (font->m_previousRange && Serves(font->m_previousRange, ch)) {
        range = font->m_previousRange;
        font->m_previousRange = font->m_currentRange;
        font->m_currentRange = range;
    } else {
        for (unsigned i = 0; i < font->m_ranges.Count(); ++i) {
            if (Serves(&font->m_ranges[i], ch)) {
                range = &font->m_ranges[i];
                font->m_previousRange = font->m_currentRange;
                font->m_currentRange = range;
                break;
            }
        }
    }
    if (!range)
        return nullptr;
    LoadRange(font, range);
    *rangeOut = range;
    return FntHashFind(&range->m_hash, ch);
}

// Levels and kerning zones.

static bool IsKernable(uint32_t ch) {
    // Latin letters of Basic Latin, Latin-1 and Latin Extended-A.
    return ch >= 65 && ch <= 383 && !(ch >= 91 && ch <= 96) && !(ch >= 123 && ch <= 191);
}

static uint32_t Max(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

static uint32_t Min(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

static void RecomputeLevels(CGrFont* font) {
    uint32_t flags = font->m_autoFlags;
    uint32_t transparent = font->m_transparentLevel;
    uint32_t opaque = font->m_opaqueLevel;
    uint32_t color = font->m_colorLevel;
    uint32_t highlight = font->m_highlightLevel;
    if (flags & GR_FONT_AUTO_LEVELS) {
        if (flags & GR_FONT_AUTO_TRANSPARENT)
            transparent = 0;
        if (flags & GR_FONT_AUTO_OPAQUE)
            opaque = 0;
        if (flags & GR_FONT_AUTO_COLOR)
            color = 255;
        if (flags & GR_FONT_AUTO_HIGHLIGHT)
            highlight = 0;
        for (unsigned i = 0; i < font->m_ranges.Count(); ++i) {
            const FontRange& range = font->m_ranges[i];
            uint32_t histogram[FNT_HIST_LEVELS];
            const uint8_t* data = range.m_glyphData.Ptr();
            FntHistBuild(histogram, data, data + range.m_glyphData.Count());
            if (flags & GR_FONT_AUTO_COLOR) {
                uint32_t median = FntHistPercentile(histogram, 1, 254, 50);
                color = Min(color, FntHistMode(histogram, median, 254));
            }
            uint32_t lo = color > 1 ? color - 1 : 1;
            uint32_t hi = color < 255 ? color + 1 : color;
            if (flags & GR_FONT_AUTO_TRANSPARENT)
                transparent = 0;
            if (flags & GR_FONT_AUTO_OPAQUE)
                opaque = Max(opaque, FntHistPercentile(histogram, 1, lo, 90));
            if (flags & GR_FONT_AUTO_HIGHLIGHT)
                highlight = Max(highlight, FntHistPercentile(histogram, hi, 255, 95));
        }
    }
    font->m_kernThreshold = (uint8_t)((opaque + transparent) / 2);
    font->m_transparentLevel = (uint8_t)transparent;
    font->m_opaqueLevel = (uint8_t)Max(opaque, transparent);
    font->m_colorLevel = (uint8_t)color;
    font->m_highlightLevel = (uint8_t)Max(highlight, color);
}

static void Recompute(CGrFont* font) {
    font->m_dirty = false;
    RecomputeLevels(font);
    for (unsigned i = 0; i < font->m_ranges.Count(); ++i) {
        FontRange& range = font->m_ranges[i];
        for (FntGlyphEntry* entry = FntHashNext(&range.m_hash, nullptr); entry;
             entry = FntHashNext(&range.m_hash, entry))
            FntKernZonesCompute(entry, range.m_glyphData.Ptr(), range.m_glyphData.Count(), font->m_cellSize.y,
                                font->m_kernThreshold, IsKernable(entry->m_code));
    }
    if (font->m_autoFlags & GR_FONT_AUTO_SPACING)
        font->m_letterSpacing = (int32_t)((font->m_cellSize.y + 23) / 24);
    if (font->m_autoFlags & GR_FONT_AUTO_SPACE)
        font->m_spaceWidth = (int32_t)((font->m_cellSize.y + 3) / 4);
}

// Layout.

// Where a walk over the text stands before a character; bands resume from one.
struct PenState {
    const char16_t* m_text;
    FontPen m_pen;
    bool m_previousKernable;
    bool m_skippedUnderscore;  // the previous character was an underscore taken as a mark
    bool m_underlineNext;
};

static PenState PenStart(const char16_t* text) {
    PenState state;
    state.m_text = text;
    FontPenReset(&state.m_pen, 0);
    state.m_previousKernable = true;
    state.m_skippedUnderscore = false;
    state.m_underlineNext = false;
    return state;
}

// What one character did.
struct PenStep {
    const FntGlyphEntry* m_entry;  // null: laid out as a space
    const FontRange* m_range;
    uint32_t m_origin;
    uint32_t m_edge;  // the width of the text up to here
    bool m_underlined;
};

// Moves the pen over *state->m_text. False for an underscore taken as an accelerator mark,
// which adds no width.
static bool PenAdvance(CGrFont* font, PenState* state, uint32_t effects, PenStep* step) {
    uint16_t ch = *state->m_text++;
    if ((effects & GR_FONT_ACCEL) && ch == CHAR_UNDERSCORE && !state->m_skippedUnderscore) {
        state->m_skippedUnderscore = true;
        state->m_underlineNext = true;
        return false;
    }
    // An underscore right after the mark is the visible one and takes the mark with it.
    step->m_underlined = state->m_underlineNext && ch != CHAR_UNDERSCORE;
    state->m_skippedUnderscore = false;
    state->m_underlineNext = false;
    uint32_t bold = (effects & GR_FONT_BOLD) ? 1 : 0;
    uint32_t spacing = (uint32_t)font->m_letterSpacing + bold;
    step->m_range = nullptr;
    step->m_entry = FindGlyph(font, ch, &step->m_range);
    if (step->m_entry) {
        const FontKernZones* zones = &step->m_entry->m_zones;
        bool kernable = zones->m_kernable != 0;
        step->m_origin = FontPenPlace(&state->m_pen, zones, kernable && !state->m_previousKernable ? spacing : 0,
                                      state->m_previousKernable);
        step->m_edge = FontPenAdvance(&state->m_pen, zones, kernable ? spacing : bold);
        state->m_previousKernable = kernable;
    } else {
        uint32_t space = (uint32_t)font->m_spaceWidth;
        step->m_origin = FontPenSpace(&state->m_pen, space);
        step->m_edge = step->m_origin + space;
        state->m_previousKernable = true;
    }
    return true;
}

// Pixel width of text[begin, end) up to limit pixels; *taken gets the characters that fit.
static uint32_t LayoutPass(CGrFont* font, const char16_t* begin, const char16_t* end, uint32_t limit,
                           uint32_t effects, uint32_t* taken) {
    PenState state = PenStart(begin);
    uint32_t width = 0;
    while (state.m_text < end && *state.m_text) {
        PenStep step;
        if (PenAdvance(font, &state, effects, &step)) {
            if (step.m_edge > limit) {
                --state.m_text;
                break;
            }
            width = step.m_edge;
        }
    }
    *taken = (uint32_t)(state.m_text - begin);
    return width;
}

// Ranges a text needs are read during its layout; zones of freshly read glyphs only exist
// after the recomputation, so such a layout is run again rather than measured on glyphs
// without width.
static uint32_t Layout(CGrFont* font, const char16_t* begin, const char16_t* end, uint32_t limit, uint32_t effects,
                       uint32_t* taken) {
    if (font->m_dirty)
        Recompute(font);
    uint32_t width = LayoutPass(font, begin, end, limit, effects, taken);
    if (font->m_dirty) {
        Recompute(font);
        width = LayoutPass(font, begin, end, limit, effects, taken);
    }
    return width;
}

Coord2u GrFontGetCellSize(HGrFont font) {
    return GetFont(font)->m_cellSize;
}

void GrFontMeasure(HGrFont font, const char16_t* text, uint32_t count, float maxWidth, float height,
                   uint32_t effects, uint32_t* outChars, float* outWidth) {
    CGrFont* ptr = GetFont(font);
    if (!text)
        AssertFail("text", ASSERT_FILE, __LINE__);
    if (!outChars && !outWidth)
        AssertFail("chars || width", ASSERT_FILE, __LINE__);
    if (!(height > 0))
        AssertFail("height > 0", ASSERT_FILE, __LINE__);
    float cellHeight = (float)ptr->m_cellSize.y;
    // round(maxWidth x cellHeight / height), in pixels of the font.
    float limit = (cellHeight * maxWidth + height / 2) / height;
    uint32_t pixelLimit = !(limit > 0) ? 0 : limit >= 4294967296.0f ? GR_FONT_NO_LIMIT : (uint32_t)limit;
    uint32_t taken = 0;
    uint32_t width = Layout(ptr, text, text + count, pixelLimit, effects & 0xFF, &taken);
    if (outChars)
        *outChars = taken;
    if (outWidth)
        *outWidth = ptr->m_cellSize.y ? (float)width * height / cellHeight : 0;
}

// Text models.

struct BandResult {
    FntDims m_dims;
    int32_t m_top;
    int32_t m_bottom;
};

static void FillRow(uint8_t* row, uint32_t count) {
    memset(row, 255, count);
}

// Rasterises band index into band->m_coverage (pitch: the band's width), resuming the walk
// over the text at *resume and leaving there the last character that reaches the next band.
static bool RenderBand(CGrFont* font, FntBand* band, uint32_t index, const char16_t* end, uint32_t effects,
                       PenState* resume, BandResult* result) {
    FntWindow window;
    int32_t nextThreshold;
    if (!FntBandGet(band, index, &result->m_dims, &window, &nextThreshold))
        return false;
    FntDims dims = result->m_dims;
    uint8_t* coverage = band->m_coverage.Ptr();
    ASSERT((size_t)dims.x * dims.y <= band->m_coverage.Count());
    memset(coverage, 0, (size_t)dims.x * dims.y);
    int64_t left = window.m_left;
    int64_t right = window.m_right;
    uint32_t top = (uint32_t)(window.m_top > 0 ? window.m_top : 0);
    uint32_t visibleBottom = (uint32_t)(window.m_bottom > 0 ? window.m_bottom : 0);
    visibleBottom = Min(visibleBottom, top + dims.y);
    int64_t maxGlyphWidth = font->m_cellSize.x;
    bool underline = false;
    uint32_t underlineStart = 0;
    uint32_t underlineLength = 0;
    PenState state = *resume;
    while (state.m_text < end && *state.m_text) {
        PenState before = state;
        PenStep step;
        if (!PenAdvance(font, &state, effects, &step))
            continue;
        int64_t origin = step.m_origin;
        if (step.m_entry && origin + maxGlyphWidth - left > 0 && origin < right) {
            int64_t column = origin - left;
            FntGlyphWindow glyphWindow;
            glyphWindow.m_leftCut = column < 0 ? (uint32_t)-column : 0;
            glyphWindow.m_bandTop = top;
            glyphWindow.m_available = (uint32_t)((int64_t)dims.x - column);
            glyphWindow.m_visibleBottom = visibleBottom;
            uint32_t start = column < 0 ? 0 : (uint32_t)column;
            const TArray<uint8_t>& data = step.m_range->m_glyphData;
            FntBlitGlyph(step.m_entry, data.Ptr(), data.Count(), coverage + start, dims.x, glyphWindow);
            if (step.m_underlined && !underline) {
                FntRle rle;
                if (rle.Open(data.Ptr() + step.m_entry->m_dataOffset, data.Ptr() + data.Count())) {
                    underline = true;
                    underlineStart = start;
                    underlineLength = rle.Width();
                }
            }
        }
        if (origin <= nextThreshold)
            *resume = before;
        if (origin >= right)
            break;
    }
    int32_t v = (int32_t)Min((uint32_t)(window.m_bottom > 0 ? window.m_bottom : 0), font->m_cellSize.y);
    uint32_t w = Min(dims.x, (uint32_t)(window.m_right > 0 ? window.m_right : 0));
    int32_t bottomRow = v - (int32_t)top - 1;
    if (v > 0 && bottomRow >= 0 && (uint32_t)bottomRow < dims.y) {
        uint8_t* row = coverage + (size_t)bottomRow * dims.x;
        if (effects & GR_FONT_UNDERLINE) {
            FillRow(row, w);
        } else if (underline && underlineStart < dims.x) {
            int64_t length = Min(underlineLength, dims.x - underlineStart);
            if ((int64_t)window.m_right - underlineStart < length)
                length = (int64_t)window.m_right - underlineStart;
            if (length > 0)
                FillRow(row + underlineStart, (uint32_t)length);
        }
    }
    if (effects & GR_FONT_STRIKE) {
        int32_t middle = (v - (int32_t)top) / 2;
        if (middle >= 0 && (uint32_t)middle < dims.y)
            FillRow(coverage + (size_t)middle * dims.x, w);
    }
    result->m_top = (int32_t)top;
    result->m_bottom = v;
    return true;
}

static uint32_t ConvertRampPixel(int32_t format, uint32_t argb) {
    return ImgFmtConvertPixel((unsigned)format, GR_FORMAT_ARGB_8888, argb);
}

void IGrFontRasterise(CGrFont* font, const char16_t* text, uint32_t count, float height, const float pos[3],
                      const float clip[4], uint32_t color, uint32_t effects, GrFontText* out) {
    const char16_t* end = text + count;
    uint32_t taken;
    uint32_t width = Layout(font, text, end, GR_FONT_NO_LIMIT, effects, &taken);
    FntDims extents = {width, font->m_cellSize.y};
    out->m_textExtents = extents;

    FntBand band;
    FntBandSetup(&band, height, pos, clip, extents);
    uint32_t pageCount;
    FntDims fullPage, lastPage;
    FntBandPageLayout(&band, &pageCount, &fullPage, &lastPage);
    out->m_pages.Clear();
    for (uint32_t k = 0; k < pageCount; ++k) {
        GrFontPage page;
        page.m_dims = k + 1 == pageCount ? lastPage : fullPage;
        page.m_uploadDims = page.m_dims;
        page.m_pixels.SetCountZero(page.m_dims.x * page.m_dims.y);
        out->m_pages.Add(std::move(page));
    }

    FntRampSetConverter(ConvertRampPixel);
    const CFontRamp* ramp = FntRampGet(GR_FORMAT_ARGB_4444, color, font->m_transparentLevel, font->m_opaqueLevel,
                                       font->m_colorLevel, font->m_highlightLevel);
    PenState resume = PenStart(text);
    int32_t top = 0x7FFFFFFF;
    int32_t bottom = 0;
    uint32_t bandCount = 0;
    BandResult result;
    while (RenderBand(font, &band, bandCount, end, effects, &resume, &result)) {
        uint32_t pageIndex;
        FntDims position;
        FntBandPlace(&band, bandCount, &pageIndex, &position);
        ASSERT(pageIndex < pageCount);
        GrFontPage& page = out->m_pages[pageIndex];
        uint8_t* pageLevel = (uint8_t*)page.m_pixels.Ptr();
        const uint8_t* bandLevel = band.m_coverage.Ptr();
        FontConvert(&pageLevel, position, page.m_dims.x, &bandLevel, result.m_dims, 1, effects, ramp, 2);
        if (result.m_top < top)
            top = result.m_top;
        if (result.m_bottom > bottom)
            bottom = result.m_bottom;
        ++bandCount;
    }
    out->m_bandCount = bandCount;
    if (bandCount <= 1 && pageCount) {
        // A single band uploads only the rows it touched.
        uint32_t rows = bottom > top ? (uint32_t)(bottom - top) : 0;
        GrFontPage& page = out->m_pages[0];
        page.m_uploadDims.y = Min(page.m_dims.y, rows / 4 * 4 + 4);
    }

    out->m_vertices.SetCount(bandCount * FNT_GEO_VERTICES_PER_BAND);
    out->m_indices.SetCount(bandCount * FNT_GEO_INDICES_PER_BAND);
    out->m_pageVertexEnds.SetCountZero(pageCount + 1);
    FntGeoBuild(height, pos, clip, extents, &band, bandCount, out->m_vertices.Ptr(), out->m_indices.Ptr(),
                out->m_pageVertexEnds.Ptr());
}

HGrModel GrFontBuildModel(HGrFont font, const char16_t* text, uint32_t count, float height, const float pos[3],
                          const float clip[4], const uint32_t* color, uint32_t effects) {
    CGrFont* ptr = GetFont(font);
    if (!text)
        AssertFail("text", ASSERT_FILE, __LINE__);
    if (!(height > 0))
        AssertFail("height > 0", ASSERT_FILE, __LINE__);
    ASSERT(pos && clip && color);
    ASSERT(PropIsInteractive());
    ++s_builds;
    GrFontText built;
    IGrFontRasterise(ptr, text, count, height, pos, clip, *color, effects, &built);

    uint32_t pageCount = built.m_pages.Count();
    TArray<CGrIdObject*> geosets;
    TArray<GrMaterial*> materials;
    TArray<CIGrTexture*> textures;
    for (uint32_t k = 0; k < pageCount; ++k) {
        GrFontPage& page = built.m_pages[k];
        uint32_t rect[4];
        CIGrTexture* texture = CacheUpload(&page, rect);
        textures.Add(texture);
        page.m_pixels.Clear();
        uint32_t first = built.m_pageVertexEnds[k];
        uint32_t vertexCount = built.m_pageVertexEnds[k + 1] - first;
        // Into the sheet, each quad from texel centre to texel centre.
        const float half = 1.0f / (2 * GR_FONT_SHEET_SIZE);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            FntVertex& vertex = built.m_vertices[first + i];
            vertex.u = (vertex.u * page.m_dims.x + rect[0]) / GR_FONT_SHEET_SIZE + ((i & 1) ? -half : half);
            vertex.v = (vertex.v * page.m_dims.y + rect[1]) / GR_FONT_SHEET_SIZE + half;
        }
        uint32_t texOp = GR_FONT_TEXOP;
        uint32_t texFlags = GR_FONT_TEXFLAGS;
        GrMaterial* material =
            IGrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, GR_FONT_MATERIAL_FLAGS, 0);
        ASSERT(material);
        materials.Add(material);
        uint32_t indexCount = vertexCount * 3 / 2;
        CIGrGeoset* geoset = IGrGeosetCreate(vertexCount, GR_FONT_FVF, &built.m_vertices[first], indexCount,
                                             indexCount ? &built.m_indices[first * 3 / 2] : nullptr, 0);
        ASSERT(geoset);
        geosets.Add(geoset);
    }
    CGrModel* model = IGrModelCreate(pageCount, geosets.Ptr(), materials.Ptr(), nullptr, nullptr);
    ASSERT(model);
    IGrModelSetCategory(model, GR_FONT_MODEL_CATEGORY);
    if (pageCount)
        IGrModelResetTransform(model, 0);
    // The model holds the only references from here on.
    for (uint32_t k = 0; k < pageCount; ++k) {
        textures[k]->DecRef();
        materials[k]->DecRef();
        geosets[k]->DecRef();
    }
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY);
    model->DecRef();
    return handle;
}

// Idle release and the frame step.

void GrFontReleaseIdleRanges() {
    for (CGrFont* font = s_fonts.Head(); font; font = s_fonts.Next(font)) {
        for (unsigned i = 0; i < font->m_ranges.Count(); ++i) {
            FontRange& range = font->m_ranges[i];
            int32_t idle = (int32_t)(s_frameTime - range.m_lastUse);
            if (range.m_state == FONT_RANGE_LOADED && idle > (int32_t)GR_FONT_RANGE_IDLE_MS) {
                DropGlyphs(&range);
                range.m_state = FONT_RANGE_EVICTED;
            }
        }
    }
}

void IGrFontSetWarnProc(GrFontWarnProc proc) {
    s_warn = proc ? proc : WarnSilently;
}

void GrFontEndFrame() {
    unsigned sheets = IGrFontGetSheetCount();
    IGrPerfCount(GR_COUNTER_FONT_CHECKS, sheets);
    uint32_t builds = s_builds;
    if (builds > GR_FONT_BUSY_BUILDS) {
        // The first heavy frame only starts the streak.
        if (!s_streak++)
            builds = 0;
    } else if (s_streak) {
        --s_streak;
    }
    s_pressure += builds;
    s_builds = 0;
    uint32_t now = TimeGetMs();
    if (s_pressure >= GR_FONT_PRESSURE_LIMIT) {
        s_warn(ASSERT_FILE, __LINE__, "GrFontBuildModel(): Extremely frequent calls. %u pages allocated.", sheets);
        s_pressure = 0;
    } else if (s_frameTime && now - s_frameTime > GR_FONT_PRESSURE_IDLE_MS) {
        s_pressure = 0;
    } else if (s_pressure) {
        --s_pressure;
    }
    s_frameTime = now;
}
