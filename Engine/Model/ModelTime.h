#pragma once
// Placement of model instances in the world.

#include "Engine/Gr/GrMatrix.h"

// The three rows of the placement matrix of position, forward, up and scale.
void ModelMakeTransform(const float position[3], const float forward[3], const float up[3], float scale,
                        float row0[4], float row1[4], float row2[4]);
