// DDS files as users and the archive give them: ImgDdsProbe, ImgDdsLoad and ImgDdsLoadCube
// must answer without stopping or reading outside the data, and a probed file must load.
// Input: the file.

#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDds.h"
#include "Engine/Gr/Img/ImgMem.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

// Larger images are skipped: they take time, not new paths.
constexpr uint64_t FUZZ_IMAGE_CAP = 4 << 20;

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned format = 0, levels = 0, kind = 0;
    Coord2u dims = {0, 0};
    if (!ImgDdsProbe(data, size, &format, &dims, &levels, &kind))
        return 0;
    Check(format < GR_FORMATS && dims.x && dims.y && levels >= 1 && levels <= ImgCalcLevelCount(dims));
    uint64_t bytes = 0;
    for (unsigned l = 0; l < levels; ++l)
        bytes += ImgCalcFormatLevelSize(format, dims, l);
    Check(bytes <= size);
    if (bytes > FUZZ_IMAGE_CAP)
        return 0;
    void** image = ImgMemAlloc(format, dims, 0, nullptr);
    Check(image && ImgDdsLoad(data, size, format, dims, levels, image, nullptr));
    MemFree(image);
    if (kind == IMG_DDS_CUBE) {
        void*** faces = ImgMemAllocUnpaletted(format, dims, levels);
        Check(faces && ImgDdsLoadCube(data, size, format, dims, levels, faces));
        MemFree(faces);
    }
    return 0;
}
