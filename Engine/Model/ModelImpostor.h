#pragma once
// Impostors: flat pictures drawn in place of far models. An impostor record keeps where and
// how its model stands; its pictures are drawn by the impostor pass.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

class ModelGeometry;
class ModelSkeleton;

constexpr uint32_t MODEL_IMPOSTOR_ANGLES = 8;

// A new impostor record of the model (never 0), released with ImpostorDestroy.
uint32_t ImpostorCreate(const ModelGeometry* geometry, const ModelSkeleton* skeleton, const Vec3& position,
                        const Vec3& forward, const Vec3& up, uint32_t angleCount, uint32_t option);
void ImpostorDestroy(uint32_t impostorId);
// The number of live impostor records.
uint32_t IImpostorGetLiveCount();
