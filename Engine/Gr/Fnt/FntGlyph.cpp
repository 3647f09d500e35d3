#include "Engine/Gr/Fnt/FntGlyph.h"

#include "Engine/Gr/Fnt/FntHash.h"

uint32_t FntRle::Nibble() {
    if (m_cur >= m_term) {
        Fail();
        return 0;
    }
    if (m_highNext) {
        m_highNext = false;
        return *m_cur++ >> 4;
    }
    m_highNext = true;
    return *m_cur & 15;
}

uint32_t FntRle::Variable() {
    uint32_t p = Nibble();
    if (p < 8)
        return p;
    uint32_t q = Nibble();
    if (q < 15)
        return (p & 7) | (q << 3);
    uint32_t r = Nibble();
    uint32_t t = Nibble();
    return (p & 7) | (r << 3) | (t << 7);
}

uint32_t FntRle::Run() {
    uint32_t a = Nibble();
    if (a < 15)
        return a + 1;
    uint32_t run = a + 1;
    uint32_t b;
    do {
        b = Nibble();
        run += b;
    } while (b == 15);
    return run;
}

void FntRle::Fail() {
    m_failed = true;
    m_remaining = 0;
    m_spanCount = 0;
    m_coverage = 0;
}

void FntRle::StartSpan() {
    if (!m_remaining) {
        m_spanCount = 0;
        return;
    }
    uint32_t count;
    uint8_t coverage;
    if (m_rleType == FNT_RLE_TYPE_GRADED) {
        uint32_t k = Nibble();
        count = k == 0 || k == 15 ? Run() : 1;
        coverage = FNT_LEVELS[k];
    } else {
        count = Run();
        coverage = m_phase ? (uint8_t)(255 - FNT_LEVELS[m_rleType]) : FNT_LEVELS[m_rleType];
        m_phase ^= 1;
    }
    // A span past the record's pixels is as malformed as one past its bytes.
    if (m_failed || count > m_remaining) {
        Fail();
        return;
    }
    m_spanCount = count;
    m_coverage = coverage;
}

bool FntRle::Open(const uint8_t* record, const uint8_t* term) {
    m_cur = record;
    m_term = term;
    m_highNext = false;
    m_failed = false;
    m_phase = 0;
    m_remaining = 0;
    m_spanCount = 0;
    m_coverage = 0;
    m_top = Variable();
    m_width = Variable() + 1;
    m_height = Variable() + 1;
    m_rleType = Nibble();
    if (m_failed)
        return false;
    if (m_rleType != FNT_RLE_TYPE_EMPTY_FIRST && m_rleType != FNT_RLE_TYPE_GRADED &&
        m_rleType != FNT_RLE_TYPE_FULL_FIRST) {
        Fail();
        return false;
    }
    m_remaining = m_width * m_height;
    StartSpan();
    return !m_failed;
}

uint8_t FntRle::NextPixel() {
    if (!m_spanCount)
        return 0;
    uint8_t coverage = m_coverage;
    --m_remaining;
    if (!--m_spanCount)
        StartSpan();
    return coverage;
}

uint8_t FntRle::NextSpan(uint32_t* count) {
    *count = m_spanCount;
    if (!m_spanCount)
        return 0;
    uint8_t coverage = m_coverage;
    m_remaining -= m_spanCount;
    m_spanCount = 0;
    StartSpan();
    return coverage;
}

uint32_t FntRle::Take(uint32_t max, uint8_t* coverage) {
    uint32_t take = m_spanCount < max ? m_spanCount : max;
    *coverage = m_coverage;
    if (!take)
        return 0;
    m_remaining -= take;
    m_spanCount -= take;
    if (!m_spanCount)
        StartSpan();
    return take;
}

void FntRle::Skip(uint32_t count) {
    while (count && m_spanCount) {
        uint32_t take = m_spanCount < count ? m_spanCount : count;
        m_remaining -= take;
        m_spanCount -= take;
        count -= take;
        if (!m_spanCount)
            StartSpan();
    }
}

bool FntGlyphCheck(const uint8_t* record, const uint8_t* term, FntGlyphHeader* header, const uint8_t** end) {
    if (!record || record >= term)
        return false;
    FntRle rle;
    if (!rle.Open(record, term))
        return false;
    // Checked before the spans so a huge glyph is refused without walking it.
    if (rle.Width() > FNT_GLYPH_MAX_EXTENT || rle.Top() + rle.Height() > FNT_GLYPH_MAX_EXTENT)
        return false;
    rle.Skip(FNT_RLE_SKIP_ALL);
    if (rle.Failed())
        return false;
    header->m_top = rle.Top();
    header->m_width = rle.Width();
    header->m_height = rle.Height();
    header->m_rleType = rle.Type();
    *end = rle.End();
    return true;
}

void FntBlitGlyph(const FntGlyphEntry* entry, const uint8_t* rangeData, uint32_t rangeBytes, uint8_t* dest,
                  uint32_t pitch, const FntGlyphWindow& window) {
    if (entry->m_dataOffset >= rangeBytes)
        return;
    FntRle rle;
    if (!rle.Open(rangeData + entry->m_dataOffset, rangeData + rangeBytes))
        return;
    uint32_t top = rle.Top();
    uint32_t width = rle.Width();
    uint32_t rowBegin = top > window.m_bandTop ? top : window.m_bandTop;
    uint32_t rowEnd = top + rle.Height();
    if (window.m_visibleBottom < rowEnd)
        rowEnd = window.m_visibleBottom;
    uint32_t colBegin = window.m_leftCut;
    uint32_t colEnd = window.m_available < width ? window.m_available : width;
    if (rowBegin >= rowEnd || colBegin >= colEnd)
        return;
    uint32_t visible = colEnd - colBegin;
    uint32_t rowSkip = width - visible;
    rle.Skip((rowBegin - top) * width + colBegin);
    uint8_t* row = dest + (size_t)(rowBegin - window.m_bandTop) * pitch;
    for (uint32_t r = rowBegin; r < rowEnd; ++r, row += pitch) {
        uint8_t* d = row;
        uint32_t left = visible;
        while (left) {
            uint8_t coverage;
            uint32_t n = rle.Take(left, &coverage);
            if (!n)
                return;
            left -= n;
            // Empty spans change nothing: overlapping glyphs keep the larger coverage.
            if (coverage) {
                for (uint32_t i = 0; i < n; ++i)
                    if (d[i] < coverage)
                        d[i] = coverage;
            }
            d += n;
        }
        rle.Skip(rowSkip);
    }
}
