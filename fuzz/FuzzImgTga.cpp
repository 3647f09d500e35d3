// TGA files from outside: ImgTgaProbe and ImgTgaLoad must answer without stopping or reading
// outside the data, and an image that loads must write again into a file that loads to the
// same pixels.
// Input: the file.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Gr/Img/ImgMem.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Larger images are skipped: they take time, not new paths.
constexpr uint64_t FUZZ_IMAGE_CAP = 4 << 20;

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    if (!ImgTgaProbe(data, size, &format, &dims, &levels))
        return 0;
    Check(format < GR_FORMATS && dims.x && dims.y && levels == 1);
    uint64_t bytes = ImgCalcFormatLevelSize(format, dims, 0);
    if (bytes > FUZZ_IMAGE_CAP)
        return 0;
    uint32_t* palette = nullptr;
    void** image = ImgMemAlloc(format, dims, 1, &palette);
    memset(image[0], 0, (size_t)bytes);
    if (ImgTgaLoad(data, size, format, dims, 1, image, palette)) {
        TArray<uint8_t> file;
        if (ImgTgaSave((const void* const*)image, palette, format, dims, 1, &file)) {
            unsigned format2 = 0, levels2 = 0;
            Coord2u dims2 = {0, 0};
            Check(ImgTgaProbe(file.Ptr(), file.Count(), &format2, &dims2, &levels2));
            Check(format2 == format && dims2.x == dims.x && dims2.y == dims.y);
            uint32_t* palette2 = nullptr;
            void** again = ImgMemAlloc(format, dims, 1, &palette2);
            Check(ImgTgaLoad(file.Ptr(), file.Count(), format, dims, 1, again, palette2));
            Check(!memcmp(image[0], again[0], (size_t)bytes));
            Check(!palette || !memcmp(palette, palette2, IMG_PALETTE_BYTES));
            MemFree(again);
        }
    }
    MemFree(image);
    return 0;
}
