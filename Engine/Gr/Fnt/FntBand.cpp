#include "Engine/Gr/Fnt/FntBand.h"

#include <math.h>
#include <string.h>

uint32_t FntBandPow2(uint32_t value) {
    if (value > FONT_MAX_CX)
        return FONT_MAX_CX;
    uint32_t p = 4;
    while (p < value)
        p <<= 1;
    return p;
}

// floor(v) (or ceil) clamped to [0, hi]; NaN gives 0, so no float reaches an integer
// conversion out of range.
static int32_t ClampRound(double v, int32_t hi, bool up) {
    if (!(v > 0))
        return 0;
    if (v >= hi)
        return hi;
    return (int32_t)(up ? ceil(v) : floor(v));
}

void FntBandSetup(FntBand* band, float height, const float pos[2], const float clip[4], FntDims textExtents) {
    const int32_t w = textExtents.x > 0x7FFFFFF0u ? 0x7FFFFFF0 : (int32_t)textExtents.x;
    const int32_t c = textExtents.y > 0x7FFFFFF0u ? 0x7FFFFFF0 : (int32_t)textExtents.y;
    FntWindow window = {0, 0, w, c};
    const double h = height;
    const double d = h * w / (c ? c : 1);
    if (w && c && h != 0 && d != 0) {
        const double px = pos[0], py = pos[1];
        const double x0 = clip[0], y0 = clip[1], x1 = clip[2], y1 = clip[3];
        if (px < x0)
            window.m_left = ClampRound((x0 - px) * w / d, w, false);
        if (x1 < px + d)
            window.m_right = ClampRound(w * (x1 - px > 0 ? x1 - px : 0) / d, w, true);
        if (py < y0)
            window.m_bottom = c - ClampRound(c * (y0 - py) / h, c, false);
        if (py + h > y1)
            window.m_top = ClampRound((py + h - y1) * c / h, c, false);
        if (window.m_left >= window.m_right || window.m_top >= window.m_bottom)
            window = {0, 0, 0, 0};
    }
    band->m_window = window;
    band->m_bandDims.x = FntBandPow2((uint32_t)(window.m_right - window.m_left + 2));
    band->m_bandDims.y = FntBandPow2((uint32_t)(window.m_bottom - window.m_top + 1));
    band->m_coverage.SetCount(band->m_bandDims.x * band->m_bandDims.y);
    memset(band->m_coverage.Ptr(), 0, band->m_coverage.Bytes());
}

bool FntBandGet(const FntBand* band, uint32_t index, FntDims* dims, FntWindow* window, int32_t* nextThreshold) {
    const FntWindow& v = band->m_window;
    const int64_t width = band->m_bandDims.x;
    // Bands overlap by one column.
    const int64_t a = v.m_left + (int64_t)index * (width - 1);
    if (a >= (int64_t)v.m_right + 1)
        return false;
    FntWindow w = {(int32_t)(a - 1), v.m_top, 0, v.m_bottom};
    FntDims d = band->m_bandDims;
    if (width + a - v.m_right - 3 < 0) {
        w.m_right = (int32_t)(a + width - 1);
    } else {
        w.m_right = v.m_right + 1;
        d.x = FntBandPow2((uint32_t)(v.m_right - a + 2));
    }
    if (dims)
        *dims = d;
    if (window)
        *window = w;
    if (nextThreshold)
        *nextThreshold = w.m_right - 1;
    return true;
}

static uint32_t BandsPerPage(const FntBand* band) {
    uint32_t bandsPerPage = FONT_MAX_CY / band->m_bandDims.y;
    ASSERT(bandsPerPage * band->m_bandDims.y == FONT_MAX_CY);
    return bandsPerPage;
}

void FntBandPageLayout(const FntBand* band, uint32_t* pageCount, FntDims* fullPage, FntDims* lastPage) {
    const uint32_t perPage = BandsPerPage(band);
    const uint32_t bandHeight = band->m_bandDims.y;
    const uint32_t w = (uint32_t)(band->m_window.m_right - band->m_window.m_left);
    const uint32_t bands = (w + 255) / 255;
    const uint32_t pages = (bands + perPage - 1) / perPage;
    const uint32_t onLast = (bands - 1) % perPage + 1;
    FntDims last;
    if (onLast >= 2) {
        last = {FONT_MAX_CX, FntBandPow2(onLast * bandHeight)};
    } else {
        uint32_t lastBandWidth = bands == 1 ? w + 2 : w % 255 + 2;
        uint32_t x = FntBandPow2(lastBandWidth);
        if (x < bandHeight)
            x = bandHeight;
        last = {x, bandHeight};
    }
    // Very wide, flat pages are avoided: at most 8 to 1.
    while (last.x > 8 * last.y)
        last.y *= 2;
    *pageCount = pages;
    *fullPage = pages == 1 ? last : FntDims{FONT_MAX_CX, FONT_MAX_CY};
    *lastPage = last;
}

void FntBandPlace(const FntBand* band, uint32_t index, uint32_t* page, FntDims* position) {
    const uint32_t perPage = BandsPerPage(band);
    *page = index / perPage;
    *position = {0, index % perPage * band->m_bandDims.y};
}
