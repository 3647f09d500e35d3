#include "Engine/Gr/Fnt/FntHist.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Fnt/FntGlyph.h"

#include <string.h>

void FntHistBuild(uint32_t histogram[FNT_HIST_LEVELS], const uint8_t* data, const uint8_t* dataTerm) {
    memset(histogram, 0, FNT_HIST_LEVELS * sizeof(uint32_t));
    const uint8_t* record = data;
    while (record && record < dataTerm) {
        FntRle rle;
        if (!rle.Open(record, dataTerm))
            return;
        for (;;) {
            uint32_t count;
            uint8_t coverage = rle.NextSpan(&count);
            if (!count)
                break;
            histogram[coverage] += count;
        }
        if (rle.Failed())
            return;
        record = rle.End();
    }
}

uint32_t FntHistMode(const uint32_t histogram[FNT_HIST_LEVELS], uint32_t first, uint32_t last) {
    ASSERT(first <= last);
    ASSERT(last < FNT_HIST_LEVELS);
    uint32_t best = first;
    for (uint32_t k = first + 1; k <= last; ++k)
        if (histogram[k] > histogram[best])
            best = k;
    return best;
}

uint32_t FntHistPercentile(const uint32_t histogram[FNT_HIST_LEVELS], uint32_t first, uint32_t last,
                           uint32_t percent) {
    ASSERT(first <= last);
    ASSERT(last < FNT_HIST_LEVELS);
    uint32_t total = 0;
    for (uint32_t k = first; k <= last; ++k)
        total += histogram[k];
    if (!total)
        return first;
    // Divided first when multiplying first could overflow.
    uint32_t target = total >= 42949672 ? percent * (total / 100) : percent * total / 100;
    uint32_t k = first;
    while (k <= last && target >= histogram[k]) {
        target -= histogram[k];
        ++k;
    }
    return k > last ? last : k;
}
