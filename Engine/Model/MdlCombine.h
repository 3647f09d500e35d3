#pragma once
// The composite combine: the parts of a composite character merged onto its skeleton.

#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

class ModelGeometry;
class ModelSkeleton;

// Merges the parts into the combined geometry and reduces the skeleton; result receives
// each part's class flags, 0 for a part that was skipped. blitTextures holds 6 handles.
// A combine whose result breaks a limit of the runtime changes nothing: every result is 0.
void ModelCombineParts(ModelGeometry* combined, uint32_t partCount, ModelGeometry* const* parts,
                       ModelSkeleton* skeleton, const HGrTexture* blitTextures, uint32_t* result);
