// Model files from outside loaded as the model instances load them: any container loads or
// fails with its section's code into an empty record, never more, and its cameras read the
// same way; an instance of it evaluates every camera it has and answers the collision queries
// over each of its layers and one beyond; the same bytes read as a collision stream and as
// sight planes stay within their chunks; read as a cluster model it gives a geoset only when
// it passes the cluster checks, and texture indices below the texture count. Every record is freed again before the next input.
//
// Input: the expanded model file.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Services/Riff.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelCluster.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelQueryCollision.h"
#include "fuzz/FuzzModelInput.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Every camera of the instance's skeleton and a key it lacks.
static void EvaluateCameras(HModel model) {
    float position[3], rotation[4], value;
    ModelGetCamera(model, 0xFFFFFFFF, position, rotation, &value);
    const ModelSkeleton* skeleton = IModelGet(model)->m_skel;
    for (uint32_t i = 0; i < skeleton->cameras.count; ++i) {
        uint32_t key;
        memcpy(&key, skeleton->cameras.records[i], 4);
        ModelGetCamera(model, key, position, rotation, &value);
    }
}

// Rays down through every layer and one beyond, thin and thick, and segments across them.
static void QueryCollision(HModel model) {
    const ModelGeometry* geometry = IModelGet(model)->m_geom;
    const uint32_t layers = geometry ? geometry->m_collisionCount : 0;
    const Vec3 points[] = {{0, 0, 0}, {10, -10, 50}, {-100, 40, -200}};
    for (uint32_t layer = 1; layer <= layers + 1; ++layer)
        for (const Vec3& point : points)
            for (float radius : {0.0f, 5.0f}) {
                float height = 0;
                ModelQueryHeight(model, point, layer, radius, &height);
                HGrGeoset geoset = nullptr;
                uint32_t checksum = 0;
                bool changed = false;
                ModelQueryGeoset(model, point, layer, radius, &geoset, &checksum, &changed);
                ModelQueryGeoset(model, point, layer, radius, &geoset, &checksum, &changed);
                // Unchanged triangles keep their geoset; only nothing there reports again.
                FuzzModelCheck(!changed || !geoset);
                HandleCloseOptional(geoset);
            }
    for (const Vec3& start : points)
        for (float radius : {0.0f, 5.0f}) {
            float distance = 1000;
            uint32_t layer = 0;
            ModelIntersect(model, start, {0.06f, -0.04f, 0.997f}, radius, &distance, &layer);
            FuzzModelCheck(layer <= layers);
        }
}

// The file twice in one call: the second shares the first's texture.
static void ReadClusterInfo(const char16_t* path) {
    const char16_t* names[2] = {path, path};
    HGrGeoset geosets[2];
    HGrTexture textures[2];
    uint32_t indices[2], flags[2], textureCount = 0;
    GetClusterInfo(2, names, geosets, &textureCount, indices, textures, flags);
    FuzzModelCheck(textureCount <= 1 && (geosets[0] != nullptr) == (geosets[1] != nullptr));
    for (int i = 0; i < 2; ++i) {
        FuzzModelCheck(indices[i] == 0 && (geosets[i] || !flags[i]));
        HandleCloseOptional(geosets[i]);
        HandleCloseOptional(textures[i]);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string& path = FuzzModelWriteInput(data, size);

    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    HFile expanded = nullptr;
    ModelFileLoad(path.c_str(), &geometry, &skeleton, &expanded);
    FuzzModelCheck(geometry && skeleton);
    // A record either loaded whole or stays empty.
    if (!skeleton->IsValid())
        FuzzModelCheck(!skeleton->m_geoAnimCount && !skeleton->markerCount);
    for (uint32_t i = 0; i < geometry->m_geoCount; ++i)
        FuzzModelCheck(geometry->m_geoHdrs.records[i] != nullptr);
    if (expanded) {
        uint32_t bytes = 0;
        void* all = FileReadAll(expanded, &bytes);
        HRiff riff = all ? RiffOpen(RIFF_CREATE_BORROW, bytes, all) : nullptr;
        if (riff) {
            ModelFileReadCameras(skeleton, riff);
            HandleClose(riff);
        }
        if (all)
            FileReleaseData(expanded, all);
        HandleClose(expanded);
    }
    HModel model = ModelCreate(path.c_str(), {0, 0, 0}, 0, nullptr);
    EvaluateCameras(model);
    QueryCollision(model);
    HandleClose(model);
    ReadClusterInfo(path.c_str());
    FuzzModelReadCollision(FileOpenPath(path.c_str(), FILE_OPEN_READ, nullptr));
    ModelShutdown();
    // The constants the materials named, which no record holds any longer.
    IGrMaterialConstantShutdown();
    return 0;
}
