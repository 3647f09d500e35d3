// Part files from outside combined onto a composited skeleton: any 1 to 8 parts give an
// instance that is built or shows the placeholder, never more; the combined data names only bones, transforms and action points the reduced
// skeleton has; the instance poses and draws. Everything is freed before the next input.
//
// Input: byte 0 gives the part count (1 + byte % 8); each part but the last is a u32 length
// and that many bytes (cut at the input's end); the last part takes the rest. Every part is
// an expanded model file.

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Tests/Support/TestModelFile.h"
#include "fuzz/FuzzModelInput.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t MAX_PARTS = 8;

// A composited skeleton of eight bones in two chains, two tracks and keyed points.
std::string FixtureSkeleton() {
    TestModelSkeleton s;
    s.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
    s.bones.assign(8, TestModelBone{});
    const uint32_t parents[] = {0, 1, 2, 3, 1, 5, 6, 1};
    for (uint32_t i = 0; i < 8; ++i)
        s.bones[i].boneFlags = parents[i];
    s.visTracks = {{1, {0}}, {2, {0}}};
    s.actionPoints = {{10, {0, 0, 0}, 3, 1}, {11, {0, 0, 0}, 6, 0}, {12, {0, 0, 0}, 6, 2}};
    return TestModelExpanded(nullptr, &s);
}

const std::u16string& Write(const std::string& name, const uint8_t* data, size_t size) {
    static std::vector<std::u16string> s_paths;
    const std::string path = FuzzArchiveFolder() + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    FuzzModelCheck(file && fwrite(data, 1, size, file) == size);
    fclose(file);
    s_paths.emplace_back(path.begin(), path.end());
    return s_paths.back();
}

uint32_t Word(const uint8_t* at, size_t offset) {
    uint32_t v;
    memcpy(&v, at + offset, 4);
    return v;
}

// What the combined data names lies within the reduced skeleton.
void CheckCombined(const ModelGeometry* g, const ModelSkeleton* s) {
    if (!(s->m_skeletonFlags & MODEL_SKELETON_FLAG_COMBINED)) {
        FuzzModelCheck(!g->m_geoCount && !g->cloudCount && !g->m_clothCount);
        return;
    }
    uint32_t transforms = 0, points = 0;
    for (uint32_t b = 0; b < s->m_geoAnimCount; ++b) {
        transforms += !(s->bones[b].boneFlags & 0x10000000);
        points += (s->bones[b].boneFlags >> 8) & 0x1F;
    }
    FuzzModelCheck(points == s->actionPointCount);
    FuzzModelCheck(g->boneCountNeeded == transforms);
    for (uint32_t i = 0; i < g->m_geoCount; ++i) {
        const uint8_t* record = g->m_geoHdrs.records[i];
        ModelFileGeoset h;
        memcpy(&h, record, sizeof(h));
        FuzzModelCheck(h.materialIndex < g->m_layeredMtls.mtlCount + g->m_binaryMtls.mtlCount);
        uint64_t at = sizeof(h) + 2ull * h.indexCount;
        if (h.lod1IndexCount != h.indexCount)
            at += 2ull * h.lod1IndexCount;
        if (h.lod2IndexCount != h.lod1IndexCount)
            at += 2ull * h.lod2IndexCount;
        at += (uint64_t)h.vertexCount * GrFvfGetVertexSize(h.vertexFormat) + 4ull * h.groupCount;
        for (uint32_t k = 0; k < h.boneIndexCount; ++k)
            FuzzModelCheck(Word(record, at + 4 * k) < transforms);
    }
    const uint8_t* emitters = g->m_sClouds.get() + 88ull * g->cloudCount;
    for (uint32_t e = 0; e < g->m_emitterCount; ++e) {
        FuzzModelCheck(Word(emitters, 80ull * e + 16) < s->actionPointCount);
        FuzzModelCheck(g->emitterCloud[e] < g->cloudCount);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size)
        return 0;
    // The skeleton fixture and the first input's device.
    static const std::string s_skeleton = FixtureSkeleton();
    FuzzModelWriteInput(data, size);
    static const std::u16string s_skeletonPath =
        Write("FuzzSkeleton.mdl", (const uint8_t*)s_skeleton.data(), s_skeleton.size());

    const uint32_t count = 1 + data[0] % MAX_PARTS;
    size_t at = 1;
    std::vector<std::u16string> paths;
    for (uint32_t i = 0; i < count; ++i) {
        size_t length = size - at;
        if (i + 1 < count && size - at >= 4) {
            uint32_t given;
            memcpy(&given, data + at, 4);
            at += 4;
            length = given < size - at ? given : size - at;
        }
        const std::string name = "FuzzPart" + std::to_string(i) + ".mdl";
        const std::string path = FuzzArchiveFolder() + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        FuzzModelCheck(file && fwrite(data + at, 1, length, file) == length);
        fclose(file);
        paths.emplace_back(path.begin(), path.end());
        at += length;
    }

    const unsigned handles = HandleGetLiveCount();
    HModel composite = ModelCreateSkeletonOnly(s_skeletonPath.c_str(), {0, 0, 0}, 0, nullptr);
    FuzzModelCheck(composite != nullptr);
    std::vector<const char16_t*> names;
    for (const std::u16string& p : paths)
        names.push_back(p.c_str());
    uint32_t work[MAX_PARTS] = {};
    ModelSetGeometryFiles(composite, count, names.data(), work);
    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    IModelGetFileData(composite, &geometry, &skeleton);
    CheckCombined(geometry, skeleton);
    TArray<HGrModel> models;
    ModelAnimate(composite, 0.1f, &models, 0);
    FuzzModelCheck(models.Count() == 1 && models[0]);
    HandleClose(composite);
    ModelShutdown();
    IGrMaterialConstantShutdown();
    FuzzModelCheck(HandleGetLiveCount() == handles);
    return 0;
}
