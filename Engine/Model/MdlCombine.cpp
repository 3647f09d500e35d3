#include "Engine/Model/MdlCombine.h"

void ModelCombineParts(ModelGeometry* combined, uint32_t partCount, ModelGeometry* const* parts,
                       ModelSkeleton* skeleton, const HGrTexture* blitTextures, uint32_t* result) {
    // Until the merge is written every part is skipped: the composite keeps its placeholder.
    (void)combined;
    (void)parts;
    (void)skeleton;
    (void)blitTextures;
    for (uint32_t i = 0; i < partCount; ++i)
        result[i] = 0;
}
