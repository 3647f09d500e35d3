#pragma once
// Row-major 4 x 4 float matrices acting on row vectors (v' = v * M), as both render drivers
// build their transforms. The inverse of a matrix whose determinant is at most 1e-8 in size
// is the zero matrix.

void GrMatrix4Multiply(float out[16], const float a[16], const float b[16]);
void GrMatrix4Inverse(float m[16]);
void GrMatrix4Transpose(float m[16]);
