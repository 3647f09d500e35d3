// PSD files as users give them: ImgPsdProbe and ImgPsdLoad must answer without stopping or
// reading or writing outside the data and the image; a file that loads saves and loads again
// to the same pixels when it is raw-writable.
// Input: the file.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgPsd.h"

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
    if (!ImgPsdProbe(data, size, &format, &dims, &levels))
        return 0;
    Check(levels == 1 && dims.x && dims.y);
    uint64_t bytes = (uint64_t)dims.x * dims.y * ImgFmtGetBitCount(format) / 8;
    if (bytes > FUZZ_IMAGE_CAP)
        return 0;
    uint32_t* palette = nullptr;
    void** image = ImgMemAlloc(format, dims, 1, &palette);
    Check(image != nullptr);
    memset(image[0], 0, (size_t)bytes);
    if (ImgPsdLoad(data, size, format, dims, 1, image, palette)) {
        TArray<uint8_t> file(65536);
        Check(ImgPsdSave((const void* const*)image, palette, format, dims, 1, &file));
        void** again = ImgMemAlloc(format, dims, 1, &palette);
        Check(ImgPsdLoad(file.Ptr(), file.Count(), format, dims, 1, again, palette));
        Check(!memcmp(again[0], image[0], (size_t)bytes));
        MemFree(again);
    }
    MemFree(image);
    return 0;
}
