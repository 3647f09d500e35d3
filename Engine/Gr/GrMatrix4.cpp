#include "Engine/Gr/GrMatrix4.h"

#include <math.h>
#include <stdint.h>
#include <string.h>
#include <utility>

void GrMatrix4Multiply(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            r[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    memcpy(out, r, sizeof(r));
}

void GrMatrix4Transpose(float m[16]) {
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = i + 1; j < 4; ++j)
            std::swap(m[4 * i + j], m[4 * j + i]);
}

// By cofactors of 2 x 2 minors of the upper and lower row pairs.
void GrMatrix4Inverse(float m[16]) {
    const double a[16] = {m[0], m[1], m[2],  m[3],  m[4],  m[5],  m[6],  m[7],
                          m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]};
    const double s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    const double s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    const double c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11];
    const double c3 = a[9] * a[14] - a[13] * a[10], c2 = a[8] * a[15] - a[12] * a[11];
    const double c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // A mirrored matrix (negative determinant) has an inverse as well.
    if (fabs(det) <= 1e-8) {
        memset(m, 0, 16 * sizeof(float));
        return;
    }
    const double k = 1.0 / det;
    m[0] = (float)((a[5] * c5 - a[6] * c4 + a[7] * c3) * k);
    m[1] = (float)((-a[1] * c5 + a[2] * c4 - a[3] * c3) * k);
    m[2] = (float)((a[13] * s5 - a[14] * s4 + a[15] * s3) * k);
    m[3] = (float)((-a[9] * s5 + a[10] * s4 - a[11] * s3) * k);
    m[4] = (float)((-a[4] * c5 + a[6] * c2 - a[7] * c1) * k);
    m[5] = (float)((a[0] * c5 - a[2] * c2 + a[3] * c1) * k);
    m[6] = (float)((-a[12] * s5 + a[14] * s2 - a[15] * s1) * k);
    m[7] = (float)((a[8] * s5 - a[10] * s2 + a[11] * s1) * k);
    m[8] = (float)((a[4] * c4 - a[5] * c2 + a[7] * c0) * k);
    m[9] = (float)((-a[0] * c4 + a[1] * c2 - a[3] * c0) * k);
    m[10] = (float)((a[12] * s4 - a[13] * s2 + a[15] * s0) * k);
    m[11] = (float)((-a[8] * s4 + a[9] * s2 - a[11] * s0) * k);
    m[12] = (float)((-a[4] * c3 + a[5] * c1 - a[6] * c0) * k);
    m[13] = (float)((a[0] * c3 - a[1] * c1 + a[2] * c0) * k);
    m[14] = (float)((-a[12] * s3 + a[13] * s1 - a[14] * s0) * k);
    m[15] = (float)((a[8] * s3 - a[9] * s1 + a[10] * s0) * k);
}
