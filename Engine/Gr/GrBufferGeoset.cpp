#include "Engine/Gr/GrBufferGeoset.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrBufferAlloc.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrFvf.h"

#include <algorithm>

void GrBufferMakeGeoset(const IGrDdiServices& services, const DdiCmdBatchSubmodel* item, uint32_t requestBits,
                        const GrGeosetCacheRefs& cache, const GrGeosetWriter& writer, const GrGeosetDraw& out,
                        bool vertexWork, bool indexWork, TArray<uint16_t>* sortIndices, TArray<float>* sortDepths) {
    const uint32_t g = item->geometryId;
    const uint32_t sortBits = item->materialFlags & GR_SORT_MASK;
    uint32_t indexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t drawn = 0;
    services.geosetGetIndexData(g, &indexCount, &indices, &drawn);
    uint32_t vertexCount = 0;
    const void* vertices = nullptr;
    uint32_t sourceFvf = 0;
    if (vertexWork || sortBits)
        services.geosetGetVertexData(g, &vertexCount, &vertices, &sourceFvf);

    bool vertexStored = false;
    if (vertexWork) {
        uint32_t fvf = GrBufferGeosetDestFvf(sourceFvf, requestBits);
        bool skinned = false;
        const GrMatrix* transforms = nullptr;
        uint32_t count = vertexCount;
        if (sourceFvf & GR_FVF_GROUP) {
            // The largest group word decides, wherever it lies: the device must never be
            // asked for a bone it does not hold.
            const uint32_t maxGroup = GrBufferMaxGroup(vertices, sourceFvf, vertexCount);
            if (maxGroup >= writer.maxSkinGroups || writer.cpuSkinning) {
                skinned = true;
                fvf &= ~GR_FVF_GROUP;
                count = std::min(drawn, vertexCount);
                if (!GrBufferSkinTransforms(services, item, g, vertices, sourceFvf, count, &transforms)) {
                    *out.indexAlloc = nullptr;
                    *out.drawnVertexCount = 0;
                    return;
                }
            }
        }
        GrBufferAlloc* alloc =
            writer.writeVertices(writer.driver, fvf, vertices, sourceFvf, count, transforms, skinned);
        const uint32_t world = (sourceFvf & GR_FVF_GROUP) && !(fvf & GR_FVF_GROUP);
        if (alloc) {
            *out.vertexAlloc = alloc;
            *out.fvf = fvf;
            *out.worldSpace = world;
        }
        if (!skinned && alloc) {
            *cache.vertex = alloc;
            *cache.fvf = fvf;
            *cache.worldSpace = world;
            vertexStored = true;
        } else {
            ASSERT(!*cache.vertex);
        }
    }

    if (indexWork) {
        const uint16_t* source = indices;
        if (sortBits) {
            GrBufferSortIndices(services, item, indices, indexCount, vertices,
                                writer.sortDrawnVertices ? std::min(drawn, vertexCount) : vertexCount, sourceFvf,
                                sortBits, sortIndices, sortDepths);
            source = sortIndices->Ptr();
        }
        GrBufferAlloc* alloc = writer.writeIndices(writer.driver, source, indexCount, sortBits != 0);
        if (alloc) {
            *out.indexAlloc = alloc;
            *out.drawnVertexCount = drawn;
        }
        if (!sortBits && alloc) {
            ASSERT(alloc->fvf == 0);
            *cache.index = alloc;
            *cache.drawnVertexCount = drawn;
            services.idMarkCreated(writer.devIndex, DDI_ID_GEOSET, g);
        } else {
            ASSERT(!*cache.index);
            if (vertexStored)
                services.idMarkCreated(writer.devIndex, DDI_ID_GEOSET, g);
        }
    } else if (vertexStored) {
        services.idMarkCreated(writer.devIndex, DDI_ID_GEOSET, g);
    }

    GrBufferCountVertices(services, *out.vertexAlloc, *out.worldSpace);
}
