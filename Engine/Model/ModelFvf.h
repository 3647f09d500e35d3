#pragma once
// The vertex format word of model files and its graphics form: which components an
// interleaved geoset vertex holds, how the expansion chooses and assembles it, and the
// texture-coordinate comparison that welds the seams of combined parts.

#include <stdint.h>

enum : uint32_t {
    MODEL_FVF_POSITION = 0x0001,
    MODEL_FVF_GROUP = 0x0002,
    MODEL_FVF_NORMAL = 0x0004,
    MODEL_FVF_DIFFUSE = 0x0008,
    MODEL_FVF_TEXCOORD1 = 0x0010,  // set n in 0x10 << (n - 1), sets 1 to 8
    MODEL_FVF_TEXCOORD_MASK = 0x0FF0,
    MODEL_FVF_TANGENT = 0x1000,
    MODEL_FVF_BITANGENT = 0x2000,
};

// Bits beyond the table are dropped.
uint32_t ModelFvfToGrFvf(uint32_t modelFvf);

// uvSetCount at most 8. The vertex size is that of the graphics form.
void ModelFvfFromGeoset(bool hasNormal, bool hasTangent, bool hasBitangent, bool grouped, uint32_t uvSetCount,
                        uint32_t groupCount, uint32_t* modelFvf, uint32_t* vertexSize);

// The separate streams of ModelFvfAssemble; a stream the format lacks may be null.
struct ModelFvfStreams {
    const float* positions;   // 3 per vertex
    const float* normals;     // 3 per vertex
    const float* tangents;    // 3 per vertex
    const float* bitangents;  // 3 per vertex
    const float* texCoords[8];  // 2 per vertex, set 1 first
    uint32_t groupCount;
    const uint32_t* groupVertexCounts;
};

// Writes vertexSize × vertexCount bytes of grFvf vertices. Group runs stop at the last
// vertex; vertices past the runs keep the group word the destination held.
void ModelFvfAssemble(void* destination, uint32_t grFvf, uint32_t vertexSize, uint32_t vertexCount,
                      const ModelFvfStreams& streams);

// 1 when every texture coordinate of a and b differs by at most 1/256, else 0; grFvf must
// have texture coordinates.
int ModelFvfTexCoordsMatch(uint32_t grFvf, uint32_t vertexSize, const void* a, const void* b);
