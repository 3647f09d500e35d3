#include "Engine/Gr/Fnt/FntGeo.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

void FntGeoBuild(float height, const float pos[3], const float clip[4], FntDims textExtents, const FntBand* band,
                 uint32_t bandCount, FntVertex* vertices, uint16_t* indices, uint32_t* pageVertexEnds) {
    const float s = textExtents.y ? height / (float)textExtents.y : 0.0f;
    uint32_t pageCount;
    FntDims fullPage, lastPageDims;
    FntBandPageLayout(band, &pageCount, &fullPage, &lastPageDims);
    float x = pos[0] > clip[0] ? pos[0] : clip[0];
    const float y = pos[1] > clip[1] ? pos[1] : clip[1];
    const float z = pos[2];
    uint32_t lastPage = 0;
    pageVertexEnds[0] = 0;
    for (uint32_t k = 1; k <= pageCount; ++k)
        pageVertexEnds[k] = 0;
    for (uint32_t i = 0; i < bandCount; ++i) {
        FntWindow win;
        if (!FntBandGet(band, i, nullptr, &win, nullptr))
            break;
        uint32_t page;
        FntDims at;
        FntBandPlace(band, i, &page, &at);
        ASSERT(page >= lastPage);
        ASSERT(page < pageCount);
        lastPage = page;
        const FntDims p = page + 1 == pageCount ? lastPageDims : fullPage;
        const float w = s * (float)(win.m_right - win.m_left - 1);
        const float q = s * (float)(win.m_bottom - win.m_top);
        const float u1 = (float)(win.m_right - win.m_left) / (float)p.x;
        const float v0 = (float)at.y / (float)p.y;
        const float v1 = (float)(at.y + win.m_bottom - win.m_top) / (float)p.y;
        FntVertex* v = vertices + FNT_GEO_VERTICES_PER_BAND * i;
        v[0] = {x, y + q, z, 0.0f, v0};
        v[1] = {x + w, y + q, z, u1, v0};
        v[2] = {x, y, z, 0.0f, v1};
        v[3] = {x + w, y, z, u1, v1};
        x += w;
        const uint32_t base = FNT_GEO_VERTICES_PER_BAND * i - pageVertexEnds[page];
        static const uint16_t QUAD[FNT_GEO_INDICES_PER_BAND] = {0, 1, 2, 2, 1, 3};
        for (unsigned j = 0; j < FNT_GEO_INDICES_PER_BAND; ++j)
            indices[FNT_GEO_INDICES_PER_BAND * i + j] = (uint16_t)(base + QUAD[j]);
        // Page ends so far: every page up to this one ends where this band ends.
        for (uint32_t k = page + 1; k <= pageCount; ++k)
            pageVertexEnds[k] = FNT_GEO_VERTICES_PER_BAND * (i + 1);
    }
}
