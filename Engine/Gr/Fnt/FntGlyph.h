#pragma once
// Glyph records: nibble-packed run-length bitmaps, one per character code, stored back to
// back in a font file. The reader walks one record; the check decodes a whole record and
// tells whether it is well formed, so a range can be indexed from untrusted bytes.
//
// A record, in 4-bit nibbles (low nibble of each byte first): top, width - 1, height - 1
// (variable numbers), the type (0, 1 or 15), then spans covering width x height pixels row
// by row. Types 0 and 15 alternate runs of FNT_LEVELS[type] and its complement, starting
// with FNT_LEVELS[type]; type 1 spans are a level nibble k, followed by a run length when
// k is 0 or 15, else a single pixel of FNT_LEVELS[k]. A record ends on a byte boundary.

#include <stddef.h>
#include <stdint.h>

// Coverage of each level nibble.
constexpr uint8_t FNT_LEVELS[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};

enum : uint32_t {
    FNT_RLE_TYPE_EMPTY_FIRST = 0,  // two-level, starting with empty pixels
    FNT_RLE_TYPE_GRADED = 1,
    FNT_RLE_TYPE_FULL_FIRST = 15,  // two-level, starting with full pixels
};

// Skip count that skips to the end of the record.
constexpr uint32_t FNT_RLE_SKIP_ALL = 0xFFFFFFFF;

// Largest glyph a band can hold: width and top + height in pixels.
constexpr uint32_t FNT_GLYPH_MAX_EXTENT = 256;

// The reader never reads at or past term: a record that runs out, has an unknown type or
// spans more pixels than it holds sets Failed() and reads as empty from there on.
class FntRle {
public:
    // Reads the header and the first span; false when the record is malformed there.
    bool Open(const uint8_t* record, const uint8_t* term);
    // Coverage of the next pixel.
    uint8_t NextPixel();
    // Coverage of the rest of the current span and its pixel count (0 at the end).
    uint8_t NextSpan(uint32_t* count);
    // Up to max pixels of the current span: their coverage in *coverage, their count
    // returned (0 at the end).
    uint32_t Take(uint32_t max, uint8_t* coverage);
    // Skips count pixels (FNT_RLE_SKIP_ALL: to the end).
    void Skip(uint32_t count);
    // The byte after the record, once every pixel has been read.
    const uint8_t* End() const { return m_cur + (m_highNext ? 1 : 0); }

    bool Failed() const { return m_failed; }
    uint32_t Top() const { return m_top; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Remaining() const { return m_remaining; }
    uint32_t Type() const { return m_rleType; }

private:
    uint32_t Nibble();
    uint32_t Variable();
    uint32_t Run();
    void StartSpan();
    void Fail();

    const uint8_t* m_cur = nullptr;
    const uint8_t* m_term = nullptr;
    bool m_highNext = false;  // the next nibble is the high one of *m_cur
    bool m_failed = false;
    uint32_t m_top = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_remaining = 0;  // pixels left in the record, the current span included
    uint32_t m_spanCount = 0;  // pixels left in the current span
    uint8_t m_coverage = 0;
    uint32_t m_rleType = 0;
    uint32_t m_phase = 0;  // two-level types: 0 on the type's own level, 1 on its complement
};

struct FntGlyphHeader {
    uint32_t m_top;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_rleType;
};

// Decodes the whole record at record (bytes up to term): true when it is well formed, its
// spans cover exactly width x height pixels inside [record, term), and the glyph fits a
// band (width and top + height at most FNT_GLYPH_MAX_EXTENT). Then *header and *end (the
// byte after the record) are set.
bool FntGlyphCheck(const uint8_t* record, const uint8_t* term, FntGlyphHeader* header, const uint8_t** end);

// What FntBlitGlyph draws of a glyph, in glyph columns and cell rows: columns from leftCut
// up to available (exclusive), rows from bandTop up to visibleBottom (exclusive).
struct FntGlyphWindow {
    uint32_t m_leftCut;
    uint32_t m_bandTop;
    uint32_t m_available;
    uint32_t m_visibleBottom;
};

struct FntGlyphEntry;

// Draws the entry's record from rangeData (rangeBytes long) into a band: glyph column c of
// cell row r lands at dest[(r - bandTop) * pitch + (c - leftCut)]. Each pixel keeps the
// larger of its old and the glyph's coverage.
void FntBlitGlyph(const FntGlyphEntry* entry, const uint8_t* rangeData, uint32_t rangeBytes, uint8_t* dest,
                  uint32_t pitch, const FntGlyphWindow& window);
