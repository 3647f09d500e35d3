#pragma once
// Float minimum and maximum, float rectangles {x0, y0, x1, y1} and the small vector helpers
// windows, cameras and scenes share. The vector helpers read every input before writing, so
// the output may be one of the inputs; each returns its output.

// *a when *b < *a, else *b: equal values and any NaN answer *b.
float MathMaxFloat(const float* a, const float* b);
// *a when *a < *b, else *b: equal values and any NaN answer *b.
float MathMinFloat(const float* a, const float* b);

// x1 >= x0 and y1 >= y0; a NaN in a compared pair makes the rectangle invalid.
bool MathRectIsValid(const float rect[4]);
// (x1 − x0, y1 − y0); an invalid rectangle stops the program.
float* MathRectGetSize(float size[2], const float rect[4]);
float* MathRectFromPosSize(float out[4], const float pos[2], const float size[2]);
float* MathRectAdd(float out[4], const float a[4], const float b[4]);
// rect += b, then out = rect.
float* MathRectAddInPlace(float rect[4], float out[4], const float b[4]);

float* MathVecAdd2(float out[2], const float a[2], const float b[2]);
float* MathVecScale2(float out[2], const float v[2], float s);
// Scaled by the fast reciprocal square root; a zero vector is the caller's to avoid.
float* MathVecNormalize2(float out[2], const float v[2]);
// a + (b − a)·t, t not clamped.
float* MathLerp2(float out[2], const float a[2], const float b[2], float t);
float* MathVecSub3(float out[3], const float a[3], const float b[3]);
float* MathVecLerp3(float out[3], const float a[3], const float b[3], float t);
// v turned by −angle (radians) about the unit axis k under the right-hand rule; the axis is
// not normalised here.
float* MathVecRotateAxis3(float out[3], const float v[3], const float k[3], float angle);
// The blend through p1 (t = 0) to p2 (t = 1) that p0 bends; its weights sum to 1.
float* MathSplineInterp3(float t, const float p0[3], const float p1[3], const float p2[3], float out[3]);
