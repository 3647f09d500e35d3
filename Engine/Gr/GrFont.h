#pragma once
// Fonts and text models. A font holds the glyph records of its character ranges (a file of
// the data archive per range, read when one of its characters is first needed and dropped
// after idling, or a block the program gives) and turns a run of UTF-16 text into a model:
// the whole line is rasterised into coverage bands, coloured with the effect asked for and
// uploaded into the shared glyph cache, one quad per band. Also the device's per-frame step.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Gr/Fnt/FntConvert.h"  // the GR_FONT_* effects word
#include "Engine/Gr/Fnt/FntGeo.h"
#include "Engine/Gr/Fnt/FntHash.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <stdint.h>

typedef HandleRec* HGrFont;

constexpr uint32_t GR_FONT_ACCESS_KEY = HandleKey("grfo");

// Creation flags: what is worked out from the glyphs while a font's levels are recomputed.
enum : uint32_t {
    GR_FONT_AUTO_TRANSPARENT = 0x01,  // transparent level 0
    GR_FONT_AUTO_OPAQUE = 0x02,       // 90th percentile below the colour level
    GR_FONT_AUTO_COLOR = 0x04,        // most frequent level above the median
    GR_FONT_AUTO_HIGHLIGHT = 0x08,    // 95th percentile above the colour level
    GR_FONT_AUTO_SPACING = 0x10,      // letter spacing (cell height + 23) / 24
    GR_FONT_AUTO_SPACE = 0x20,        // space width (cell height + 3) / 4
    GR_FONT_AUTO_LEVELS = 0x0F,
    GR_FONT_AUTO_ALL = 0xFFFFFFFF,
};

enum : int32_t {
    FONT_RANGE_LOADED = 0,
    FONT_RANGE_FAILED = 1,    // never read again
    FONT_RANGE_UNLOADED = 2,  // file not read yet
    FONT_RANGE_MEMORY = 3,    // glyph data given by the program
    FONT_RANGE_EVICTED = 4,   // was loaded, data dropped after idling
};

// Ranges loaded but unused this long (ms) lose their glyph data.
constexpr uint32_t GR_FONT_RANGE_IDLE_MS = 300000;

// One character range: serves first <= c < termChar.
struct FontRange {
    int32_t m_state;
    TArray<char16_t> m_fileName{16};  // terminated; empty for a memory range
    uint16_t m_firstChar;
    uint32_t m_lastUse;  // ms, the frame time stamp of the last request
    uint16_t m_termChar;
    TArray<uint8_t> m_glyphData;  // consecutive records, one per code from m_firstChar
    FntHash m_hash;
};

class CGrFont : public CRefObject {
public:
    CGrFont(uint32_t autoFlags, Coord2u cellSize);
    ~CGrFont() override;

    bool m_dirty = true;  // levels and kerning zones must be recomputed before layout
    uint32_t m_serial;
    FontRange* m_currentRange = nullptr;
    FontRange* m_previousRange = nullptr;
    Coord2u m_cellSize;  // largest glyph width, cell height (pixels)
    uint32_t m_autoFlags;
    uint8_t m_transparentLevel = 0;
    uint8_t m_opaqueLevel = 255;
    uint8_t m_colorLevel = 255;
    uint8_t m_highlightLevel = 255;
    int32_t m_letterSpacing = 0;
    int32_t m_spaceWidth = 0;
    uint8_t m_kernThreshold = 127;
    TArray<FontRange> m_ranges{4};
    TLink m_link;  // in the module's list of fonts
};

// analyse != 0: every level is worked out from the glyphs; 0 (what every caller passes):
// fixed levels and only spacing and space width follow the cell height.
HGrFont GrFontCreate(uint32_t analyse, Coord2u cellSize);
// The built-in glyph set, characters from 33 up in a cell of 18 x 21.
HGrFont GrFontCreateDefault();
// A range read from fileName (a data-archive path) when first needed.
void GrFontAddRange(HGrFont font, uint16_t firstChar, uint16_t termChar, const char16_t* fileName);
// A range of records copied from data, one per code from firstChar; its end is the code
// after the last record.
void GrFontAddMemoryRange(HGrFont font, uint16_t firstChar, const void* data, uint32_t bytes);
Coord2u GrFontGetCellSize(HGrFont font);

// How many of text[0, count) fit into maxWidth when drawn height units high, and their
// width in the same units. Either output may be null, not both.
void GrFontMeasure(HGrFont font, const char16_t* text, uint32_t count, float maxWidth, float height,
                   uint32_t effects, uint32_t* outChars, float* outWidth);
// The text model of text[0, count) with its lower-left corner at pos, a cell height units
// high, clipped to clip {x0, y0, x1, y1}, in *color (ARGB) with the effects. The model is
// independent of the font afterwards.
HGrModel GrFontBuildModel(HGrFont font, const char16_t* text, uint32_t count, float height, const float pos[3],
                          const float clip[4], const uint32_t* color, uint32_t effects);

// The idle step: drops the glyph data of file ranges unused for GR_FONT_RANGE_IDLE_MS.
void GrFontReleaseIdleRanges();
// Called at the end of every frame and when a device goes.
void GrFontEndFrame();

// Internal interface.

// The font of a handle (null for a null handle).
CGrFont* IGrFontGet(HGrFont font);
// Sheets in the glyph cache (0 while no font exists).
unsigned IGrFontGetSheetCount();

// A text rasterised into its page images (ARGB 4444), before they go to the glyph cache.
struct GrFontPage {
    FntDims m_dims;
    FntDims m_uploadDims;  // the rows a single-band text touched, else m_dims
    TArray<uint16_t> m_pixels;  // m_dims.x x m_dims.y
};

struct GrFontText {
    FntDims m_textExtents;  // pixel width, cell height
    uint32_t m_bandCount;
    TArray<GrFontPage> m_pages{4};
    TArray<FntVertex> m_vertices;  // texture coordinates relative to each page
    TArray<uint16_t> m_indices;
    TArray<uint32_t> m_pageVertexEnds;  // page count + 1, the first 0
};

// What GrFontBuildModel draws, without the glyph cache and the model.
void IGrFontRasterise(CGrFont* font, const char16_t* text, uint32_t count, float height, const float pos[3],
                      const float clip[4], uint32_t color, uint32_t effects, GrFontText* out);

// The debug warning of text built too often; by default it goes nowhere.
using GrFontWarnProc = void (*)(const char* file, int line, const char* format, unsigned sheets);
void IGrFontSetWarnProc(GrFontWarnProc proc);  // null: the default
