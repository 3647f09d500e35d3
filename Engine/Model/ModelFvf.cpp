#include "Engine/Model/ModelFvf.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrFvf.h"

#include <math.h>
#include <string.h>

constexpr float MODEL_FVF_TEXCOORD_TOLERANCE = 1.0f / 256.0f;

uint32_t ModelFvfToGrFvf(uint32_t modelFvf) {
    uint32_t grFvf = modelFvf & (MODEL_FVF_POSITION | MODEL_FVF_GROUP | MODEL_FVF_NORMAL | MODEL_FVF_DIFFUSE);
    grFvf |= (modelFvf & MODEL_FVF_TEXCOORD_MASK) << 4;
    if (modelFvf & MODEL_FVF_TANGENT)
        grFvf |= GR_FVF_TANGENT;
    if (modelFvf & MODEL_FVF_BITANGENT)
        grFvf |= GR_FVF_BITANGENT;
    return grFvf;
}

void ModelFvfFromGeoset(bool hasNormal, bool hasTangent, bool hasBitangent, bool grouped, uint32_t uvSetCount,
                        uint32_t groupCount, uint32_t* modelFvf, uint32_t* vertexSize) {
    ASSERT(uvSetCount <= 8);
    uint32_t fvf = (((1u << uvSetCount) - 1) * MODEL_FVF_TEXCOORD1) | MODEL_FVF_POSITION;
    if (hasNormal)
        fvf |= MODEL_FVF_NORMAL;
    if (hasTangent)
        fvf |= MODEL_FVF_TANGENT;
    if (hasBitangent)
        fvf |= MODEL_FVF_BITANGENT;
    if (grouped || groupCount > 1)
        fvf |= MODEL_FVF_GROUP;
    *modelFvf = fvf;
    *vertexSize = GrFvfGetVertexSize(ModelFvfToGrFvf(fvf));
}

static void CopyStream(uint8_t* destination, uint32_t grFvf, uint32_t element, uint32_t vertexSize,
                       uint32_t vertexCount, const float* source, uint32_t sourceSize) {
    uint32_t destOffset = GrFvfGetElementOffset(grFvf, element);
    ASSERT(destOffset + sourceSize <= vertexSize);
    ASSERT(source);
    for (uint32_t i = 0; i < vertexCount; ++i)
        memcpy(destination + (size_t)i * vertexSize + destOffset, (const uint8_t*)source + (size_t)i * sourceSize,
               sourceSize);
}

void ModelFvfAssemble(void* destination, uint32_t grFvf, uint32_t vertexSize, uint32_t vertexCount,
                      const ModelFvfStreams& streams) {
    uint8_t* out = (uint8_t*)destination;
    static const uint32_t DIRECTIONS[] = {GR_FVF_POSITION, GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT};
    const float* sources[] = {streams.positions, streams.normals, streams.tangents, streams.bitangents};
    for (unsigned k = 0; k < 4; ++k)
        if (grFvf & DIRECTIONS[k])
            CopyStream(out, grFvf, DIRECTIONS[k], vertexSize, vertexCount, sources[k], 12);
    for (uint32_t set = 0; set < GR_FVF_TEXCOORD_SETS && (grFvf & (GR_FVF_TEXCOORD0 << set)); ++set)
        CopyStream(out, grFvf, GR_FVF_TEXCOORD0 << set, vertexSize, vertexCount, streams.texCoords[set], 8);
    if (grFvf & GR_FVF_GROUP) {
        uint32_t offset = GrFvfGetElementOffset(grFvf, GR_FVF_GROUP);
        ASSERT(offset + 4 <= vertexSize);
        uint32_t vertex = 0;
        for (uint32_t group = 0; group < streams.groupCount && vertex < vertexCount; ++group)
            for (uint32_t n = 0; n < streams.groupVertexCounts[group] && vertex < vertexCount; ++n, ++vertex)
                memcpy(out + (size_t)vertex * vertexSize + offset, &group, 4);
    }
}

int ModelFvfTexCoordsMatch(uint32_t grFvf, uint32_t vertexSize, const void* a, const void* b) {
    ASSERT(GR_FVF_TEXCOORDS(8) & grFvf);
    const uint8_t* pa = (const uint8_t*)a;
    const uint8_t* pb = (const uint8_t*)b;
    for (uint32_t at = GrFvfGetElementOffset(grFvf, GR_FVF_TEXCOORD0); at + 8 <= vertexSize; at += 8) {
        float uv[2][2];
        memcpy(uv[0], pa + at, 8);
        memcpy(uv[1], pb + at, 8);
        if (fabsf(uv[0][0] - uv[1][0]) > MODEL_FVF_TEXCOORD_TOLERANCE ||
            fabsf(uv[0][1] - uv[1][1]) > MODEL_FVF_TEXCOORD_TOLERANCE)
            return 0;
    }
    return 1;
}
