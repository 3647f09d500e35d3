#pragma once
// The driver services: the 44 operations through which a driver reads what it needs of the
// engine by driver id (metrics, materials, textures, geometry, transforms, counters). One
// constant table exists; a device hands its address to the driver with the context, and the
// driver copies it. Every service but three stops on a free id or an object of another kind;
// the perf-graph data, the texture rectangle copy and the texture test take an id that is gone.

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrStage.h"

#include <stdint.h>

struct IGrDdiServices {
    const uint32_t* (*materialGetTextures)(uint32_t textureSetId, uint32_t* count, const uint32_t** textureIds);
    void (*none)();
    void (*deviceGetConstants)(uint32_t deviceId, uint32_t* count, const GrVec4** values);
    bool (*deviceGetMetric)(uint32_t deviceId, uint32_t metric, uint32_t* value);
    bool (*deviceGetMode)(uint32_t deviceId, uint32_t* mode);
    DdiWindow (*deviceGetParentWindow)(uint32_t deviceId);
    const char* (*deviceGetTitle)(uint32_t deviceId);
    void (*deviceSetMetric)(uint32_t deviceId, uint32_t mode, uint32_t metric, uint32_t value, bool mark);
    void (*deviceSetMode)(uint32_t deviceId, uint32_t mode, bool markAll);
    void (*deviceNotifyReset)(uint32_t deviceId);
    uint32_t (*geometryGetFormat)(uint32_t geometryId);
    uint32_t (*geometryGetIndexCount)(uint32_t geometryId);
    uint32_t (*geometryGetVertexCount)(uint32_t geometryId);
    void (*geometryFill)(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                         uint16_t* indices, uint32_t geometryId, uint32_t frustumId, const GrMatrix* transform,
                         uint32_t* outFlag, uint32_t materialFlags);
    void (*fvfPlaneDistances)(float* outDistances, const void* vertices, uint32_t fvf, uint32_t count,
                              const GrVec4* planes);
    void (*convertFvfNoTransform)(void* dest, uint32_t destFvf, const void* source, uint32_t sourceFvf,
                                  uint32_t count, const GrMatrix* matrices);
    void (*geosetGetIndexData)(uint32_t geosetId, uint32_t* indexCount, const uint16_t** indices,
                               uint32_t* drawnVertexCount);
    void (*geosetGetVertexData)(uint32_t geosetId, uint32_t* vertexCount, const void** vertices, uint32_t* fvf);
    void (*idMarkCreated)(uint32_t deviceId, uint32_t type, uint32_t id);
    uint32_t (*modelGetDebugId)(uint32_t modelId);
    uint32_t (*perfAddCounter)(uint32_t counter, uint32_t amount);
    void (*perfGraphGetData)(uint32_t graphId, const char16_t** title, uint32_t* seriesCount,
                             const char16_t* const** seriesNames, const uint32_t** seriesColors, float range[2],
                             uint32_t* toggleCount, const char16_t* const** toggleNames, uint32_t* toggleMask);
    void (*perfGraphSetToggleMask)(uint32_t graphId, uint32_t mask);
    uint32_t (*shaderGetPassData)(uint32_t shaderId, uint32_t pass, uint32_t* stageCounts, GrStageRecord* records,
                                  uint32_t* shaderFlags, uint32_t* renderTargetMask, uint32_t* lastPass);
    uint32_t (*materialConstantRegister)(const char* name, uint32_t registerCount);
    const char* (*materialConstantGetName)(uint32_t id);
    const void* (*shaderGetProgramData)(uint32_t shaderId, uint32_t code, uint32_t* shaderFlags,
                                        uint32_t* renderTargetMask, uint32_t* transformCount,
                                        const uint32_t** transforms);
    // Pixel programs, then vertex programs.
    void (*pixelProgramGetData)(uint32_t programId, uint32_t* byteCount, const void** bytes, uint32_t* constantCount,
                                const char* const** constantNames);
    void (*vertexProgramGetData)(uint32_t programId, uint32_t* byteCount, const void** bytes,
                                 uint32_t* constantCount, const char* const** constantNames);
    uint32_t (*shaderIsBinary)(uint32_t shaderId);
    void (*textureTransferDone)(uint32_t textureId);
    void (*textureBlt)(uint32_t textureId, void* dest, uint32_t destFormat, uint32_t destPitch, uint32_t level);
    void (*textureBltRect)(uint32_t textureId, void* const* dest, uint32_t destFormat, const uint32_t destPos[2],
                           const uint32_t destDims[2], const uint32_t* destPitches, const uint32_t sourceRect[4],
                           uint32_t levels);
    void (*textureCubeBlt)(uint32_t textureId, uint32_t face, void* dest, uint32_t destFormat, uint32_t destPitch,
                           uint32_t level);
    void (*textureGetDesc)(uint32_t textureId, uint32_t dims[2], uint32_t* levels, uint32_t* flags);
    uint32_t (*textureGetFormat)(uint32_t textureId, uint32_t attempt, uint32_t* format, uint32_t* bitsPerPixel);
    uint32_t (*textureIdGetType)(uint32_t textureId);
    uint32_t (*textureExists)(uint32_t textureId);
    void (*frustumGetData)(uint32_t frustumId, float* outView, float* outProjection, float* outEye);
    void (*frustumGetDepthPlanes)(uint32_t frustumId, uint32_t modelId, uint32_t submodel, const float** outPlanes);
    void (*modelGetSubmodelTransform)(uint32_t modelId, uint32_t submodel, const GrMatrix** outMatrices);
    void (*modelGetSubmodelMatrices)(uint32_t modelId, uint32_t submodel, uint32_t* outCount,
                                     const float** outMatrices);
    void (*modelGetBumpMatrices)(uint32_t modelId, uint32_t count, const int32_t* indices, const float** outMatrices);
    void (*modelGetTextureMatrices)(uint32_t modelId, uint32_t count, const int32_t* indices, const uint32_t* is3d,
                                    const float** outMatrices);
};

constexpr unsigned GR_DDI_SERVICES = 44;
static_assert(sizeof(IGrDdiServices) == GR_DDI_SERVICES * sizeof(void*));

// The one table, for the context creation.
const IGrDdiServices* IGrDdiServicesGet();

// Slot 1.
void IGrDdiServicesNone();
