// Cloths from the bytes of a model file's cloth record: any input either makes a cloth or is
// refused with a log line; what is made gets constraints, a second level, colliders and
// soft-lock weights (each of which may be refused), is placed as the geometry of a model,
// stepped with arbitrary times, iteration counts, accelerations and masses, switched between
// levels and drawn into buffers of exactly the size it announces. Nothing may stop or read or
// write out of bounds.
// Input: u8 set count, u16 vertex count, u16 index count, u16 lock count, u8 group count,
// u8 flags, u8 choices (bit 0: vertex groups given, bit 1: transform counts given, bit 2: part
// indices given, bit 3: a second level, bit 4: soft lock), then the arrays in the order they
// are used; short input reads as zeros.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "fuzz/FuzzGrReader.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

// Every vertex and index the cloth announces, written into buffers of exactly that size with
// guard bytes behind.
void Draw(HGrCloth handle, HGrModel model) {
    CGrCloth* cloth = IGrClothGet(handle);
    const uint32_t vertexCount = cloth->GetVertexCount();
    const uint32_t indexCount = cloth->GetIndexCount();
    if (!vertexCount)
        return;
    Check(vertexCount <= GR_CLOTH_MAX_DRAWN_VERTICES);
    const size_t vertexBytes = (size_t)vertexCount * cloth->m_vertexSize;
    std::vector<uint8_t> vertices(vertexBytes + 16, 0xCD);
    std::vector<uint16_t> indices(indexCount + 8, 0xCDCD);
    unsigned transformCount = 0;
    const GrMatrix* transforms = nullptr;
    IGrModelGetSubmodelTransform(IGrModelGet(model), 0, &transformCount, &transforms);
    Check(transformCount >= cloth->m_groupCount);
    uint32_t outFlag = 0;
    cloth->OutputVertices(vertexCount, vertices.data(), cloth->GetVertexFormat(), indexCount, indices.data(),
                          transforms, nullptr, &outFlag, 0);
    Check(outFlag == 1);
    for (size_t i = vertexBytes; i < vertices.size(); ++i)
        Check(vertices[i] == 0xCD);
    for (uint32_t i = 0; i < indexCount; ++i)
        Check(indices[i] < vertexCount);
    for (size_t i = indexCount; i < indices.size(); ++i)
        Check(indices[i] == 0xCDCD);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    Reader in{data, size};
    const uint32_t sets = in.Get<uint8_t>();
    const uint32_t vertexCount = in.Get<uint16_t>();
    const uint32_t indexCount = in.Get<uint16_t>();
    const uint32_t lockCount = in.Get<uint16_t>();
    const uint32_t groupCount = in.Get<uint8_t>();
    const uint32_t flags = in.Get<uint8_t>();
    const uint32_t choices = in.Get<uint8_t>();

    const uint32_t stride = 3 + 2 * (sets <= GR_CLOTH_MAX_TEXCOORD_SETS ? sets : 0);
    std::vector<float> vertices = in.Array<float>((size_t)vertexCount * stride + 1);
    std::vector<uint16_t> indices = in.Array<uint16_t>(indexCount + 1);
    const uint32_t groupsGiven = (flags & GR_CLOTH_SOFT_LOCK) ? vertexCount : lockCount;
    std::vector<uint32_t> vertexGroups;
    for (uint32_t i = 0; (choices & 1) && i < groupsGiven; ++i)
        vertexGroups.push_back(in.Get<uint8_t>());
    // Models are sized by their largest part index: small ones keep each input cheap.
    const uint32_t groups = groupCount ? groupCount : 1;
    std::vector<uint32_t> transformCounts, parts;
    if (choices & 2)
        for (uint32_t g = 0; g < groups; ++g)
            transformCounts.push_back(in.Get<uint8_t>() % 6);
    const uint32_t partCount = in.Get<uint8_t>() % 16;
    if (choices & 4)
        for (uint32_t p = 0; p < partCount; ++p)
            parts.push_back(in.Get<uint8_t>() % 32);

    HGrCloth cloth = GrClothCreate(sets, vertexCount, vertices.data(), indexCount, indices.data(), lockCount,
                                   (choices & 1) ? vertexGroups.data() : nullptr, groupCount,
                                   (choices & 2) ? transformCounts.data() : nullptr, (uint32_t)parts.size(),
                                   (choices & 4) ? parts.data() : nullptr, flags);
    if (!cloth)
        return 0;

    for (uint32_t level = 0; level < 2; ++level) {
        if (level == 1 && (choices & 8)) {
            const uint32_t lodVertices = in.Get<uint16_t>();
            const uint32_t lodIndexCount = in.Get<uint16_t>() % 4096;
            std::vector<uint16_t> lodIndices = in.Array<uint16_t>(lodIndexCount + 1);
            const size_t rebuilt = lodVertices < vertexCount ? vertexCount - lodVertices : 0;
            std::vector<float> weights = in.Array<float>(3 * rebuilt + 1);
            std::vector<uint16_t> parents = in.Array<uint16_t>(3 * rebuilt + 1);
            GrClothAddLod(cloth, lodVertices, lodIndexCount, lodIndices.data(), weights.data(), parents.data());
        }
        const uint32_t constraints = in.Get<uint16_t>() % 8192;
        std::vector<uint16_t> pairs = in.Array<uint16_t>(2 * constraints + 1);
        std::vector<float> lengths = in.Array<float>(constraints + 1);
        GrClothSetConstraints(cloth, level, constraints, pairs.data(), lengths.data());
    }
    const uint32_t colliders = in.Get<uint8_t>() % 8;
    for (uint32_t k = 0; k < colliders; ++k) {
        const uint32_t type = in.Get<uint8_t>();
        const uint32_t part = in.Get<uint8_t>() % 40;
        const Vec3 position = in.V();
        const Vec3 axis = in.V();
        GrClothAddCollider(cloth, type, part, position, axis, in.Get<float>());
    }
    if (choices & 16) {
        const uint32_t count = in.Get<uint16_t>();
        std::vector<float> weights = in.Array<float>(count + 1);
        GrClothSetSoftLock(cloth, count, weights.data());
    }

    HGrMaterial material = GrBuildColorMaterial(0xFF808080);
    Check(material != nullptr);
    HGrModel model = GrModelCreate(1, &cloth, &material, nullptr, nullptr);
    if (model) {
        CGrModel* ptr = IGrModelGet(model);
        const uint32_t updates = in.Get<uint8_t>() % 6;
        for (uint32_t u = 0; u < updates; ++u) {
            // Parts moved, turned and scaled (non-uniformly too) between steps.
            const uint32_t moved = in.Get<uint8_t>();
            for (uint32_t p = 0; p < ptr->m_worldToCombined.Count() && p < 8; ++p) {
                if (!(moved & (1u << p)))
                    continue;
                GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
                GrTransformTranslate(GR_TRANSFORM_WORLD, in.V());
                const float angle = in.Get<float>();
                Vec3 axis = in.V();
                const float length = sqrtf(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
                // The transform stack takes unit axes only.
                if (isfinite(angle) && isfinite(length) && length > 1e-3f && length < 1e15f) {
                    axis = {axis.x / length, axis.y / length, axis.z / length};
                    GrTransformRotate(GR_TRANSFORM_WORLD, angle, axis);
                }
                // ...and positive scales.
                const Vec3 scale = in.V();
                if (scale.x > 0 && scale.y > 0 && scale.z > 0)
                    GrTransformScale(GR_TRANSFORM_WORLD, scale);
                GrModelSetTransform(model, p);
            }
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            const uint8_t what = in.Get<uint8_t>();
            if (what & 1)
                GrClothSetLod(cloth, in.Get<uint8_t>());
            GrClothEnable((what & 2) ? 0 : 1);
            const float seconds = in.Get<float>();
            const uint32_t iterations = in.Get<uint8_t>();
            const uint32_t submodel = in.Get<uint8_t>() % 2;
            const Vec3 acceleration = in.V();
            const float mass = in.Get<float>();
            GrClothUpdate(cloth, seconds, iterations, model, submodel, acceleration, mass);
            Draw(cloth, model);
        }
        GrClothEnable(1);
        Draw(cloth, model);
        HandleClose(model);
    }
    HandleClose(material);
    HandleClose(cloth);
    return 0;
}
