#include "Engine/Model/ModelTime.h"

void ModelMakeTransform(const float position[3], const float forward[3], const float up[3], float scale,
                        float row0[4], float row1[4], float row2[4]) {
    const float* f = forward;
    const float* u = up;
    // The model's side is forward x up; the model space's axes run against the world's.
    const float c[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
    const float* axes[3] = {c, f, u};
    float* rows[3] = {row0, row1, row2};
    for (int r = 0; r < 3; ++r) {
        rows[r][0] = -scale * axes[r][0];
        rows[r][1] = scale * axes[r][1];
        rows[r][2] = -scale * axes[r][2];
        rows[r][3] = position[r];
    }
}
