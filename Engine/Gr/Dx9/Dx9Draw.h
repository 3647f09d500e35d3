#pragma once
// Direct3D 9 draw batches. A batch's items become a draw list, ordered within each run of
// equal sequence numbers by vertex format; the list is then walked once per pass of each
// shader run: textures, lights, engine constants, depth, colour-write, fog and bias states,
// the vertex and index buffers, and one draw per entry and pass. What the device holds is
// cached in the context's draw state, so unchanged states and constants are not sent again.

#include <stdint.h>

struct Dx9Context;

// After every create or reset of the device.
void Dx9DrawStateInit(Dx9Context* context);
// After the vertex declarations were released or replaced behind the draws' back.
void Dx9DrawClearVertexFormat(Dx9Context* context);
// A DDI_CMD_DRAW_BATCH record with its items, as the stream holds it: 0, or
// DDI_RESULT_DEVICE_LOST before anything is drawn, or DDI_RESULT_SKIPPED when the device
// needs restoring.
uint32_t Dx9DrawBatch(Dx9Context* context, const void* record);

// Vertex constants by register word (first register | count << 16), through the shadow of
// registers 0-52: one register, and a run of the word's count.
void Dx9SetVertexConstant(Dx9Context* context, uint32_t registerWord, const float values[4]);
void Dx9SetVertexConstantRun(Dx9Context* context, uint32_t registerWord, const float* values);
void Dx9SetPixelConstant(Dx9Context* context, uint32_t pixelRegister, const float values[4]);

// Row-major 4 x 4 matrices acting on row vectors. The inverse of a matrix whose determinant
// is at most 1e-8 is the zero matrix.
void Dx9MatrixMultiply(float out[16], const float a[16], const float b[16]);
void Dx9MatrixInverse(float m[16]);
void Dx9MatrixTranspose(float m[16]);
