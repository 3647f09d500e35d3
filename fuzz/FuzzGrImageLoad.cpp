// Image files from outside, through the graphics device's entry: every reader in turn, with
// and without the palette, as callers ask. There is no cap on the image size here: the
// readers must bound what a file may claim, and the run's memory limit (-rss_limit_mb, which
// also bounds single allocations) turns a claim that gets through into a finding.
// Input: the file.

#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgCalc.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <initializer_list>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    bool described = GrImageLoad(data, size, nullptr, nullptr, &format, &dims, &levels);
    for (bool withPalette : {true, false}) {
        void** slots = nullptr;
        uint32_t* palette = nullptr;
        unsigned loadedFormat = 0, loadedLevels = 0;
        Coord2u loadedDims = {0, 0};
        bool loaded = GrImageLoad(data, size, &slots, withPalette ? &palette : nullptr, &loadedFormat, &loadedDims,
                                  &loadedLevels);
        // A file loads only when its description does, as what the description said.
        Check(!loaded || described);
        if (!loaded) {
            Check(!slots && !palette && loadedFormat == GR_FORMATS && !loadedDims.x && !loadedDims.y);
            continue;
        }
        Check(loadedDims.x == dims.x && loadedDims.y == dims.y && loadedLevels == levels);
        Check(loadedDims.x <= IMG_FILE_MAX_SIDE && loadedDims.y <= IMG_FILE_MAX_SIDE);
        Check(levels >= 1 && levels <= GrImageGetLevelCount(dims));
        bool paletted = ImgFmtClassify(loadedFormat) & IMG_FMT_PALETTED;
        Check(withPalette ? loadedFormat == format && paletted == (palette != nullptr) : !paletted);
        // Every level the reader gave is there to read.
        for (unsigned level = 0; level < loadedLevels; ++level) {
            uint64_t bytes = ImgCalcFormatLevelSize(loadedFormat, dims, level);
            const uint8_t* bits = (const uint8_t*)slots[level];
            uint8_t sum = 0;
            for (uint64_t i = 0; i < bytes; i += 997)
                sum ^= bits[i];
            sum ^= bits[bytes - 1];
            (void)sum;
        }
        GrImageFree(slots);
    }
    return 0;
}
