// Cube texture files from outside, as the name cache decodes them: the first byte picks the
// texture flags (one level, forced level count), the rest is the file. A file that cannot be
// held becomes the placeholder; either way every level of every face must be there to read.
// Input: flag byte, then the file.

#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/Img/ImgCalc.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size)
        return 0;
    uint32_t flags = ((data[0] & 1) ? GR_TEXTURE_ONE_LEVEL : 0) | ((data[0] & 2) ? GR_TEXTURE_FORCE_MIP_LEVELS : 0);
    CIGrTextureCubeData* cube = new CIGrTextureCubeData(flags);
    uint32_t problem = cube->SetImageFromFile(data + 1, (uint32_t)(size - 1));
    if (problem)
        cube->SetPlaceholder();
    Check(cube->m_ready && cube->m_bits && cube->m_levels >= 1);
    Coord2u dims = {cube->m_dims[0], cube->m_dims[1]};
    Check(dims.x == dims.y && !CIGrTextureCubeData::CheckDimsError(dims));
    Check(cube->m_levels <= ImgCalcLevelCount(dims));
    uint8_t sum = 0;
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < cube->m_levels; ++level) {
            void* bits = nullptr;
            uint32_t format = 0;
            Coord2u levelDims;
            cube->GetFaceLevel(face, level, &bits, &format, &levelDims);
            uint64_t bytes = ImgCalcFormatLevelSize(format, dims, level);
            for (uint64_t i = 0; i < bytes; i += 997)
                sum ^= ((const uint8_t*)bits)[i];
            sum ^= ((const uint8_t*)bits)[bytes - 1];
        }
    }
    (void)sum;
    delete cube;
    return 0;
}
