#pragma once
// A model test with one device on the recording entry and a fresh data archive for the
// test's model files, which the model module leaves behind in nothing at the end.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestModelFile.h"

#include <string>

// The file-id path of a model file of the archive.
inline std::u16string ModelTestPath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

// A box model of one plain material with geosets boxes high, over a skeleton of one bone and
// one sequence.
inline TestModelGeometry ModelTestBoxes(uint32_t boxes) {
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    for (uint32_t i = 0; i < boxes; ++i) {
        const float minPoint[3] = {-1, -1, -2.0f * (i + 1)}, maxPoint[3] = {1, 1, -2.0f * i};
        geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
    }
    return geometry;
}

// The offset of the cloud records in a geometry chunk: the clouds' section ends it.
inline size_t ModelTestCloudsAt(const std::string& chunk, const TestModelGeometry& g) {
    size_t emitters = 0;
    for (const auto& c : g.clouds)
        emitters += c.emitters.size();
    return chunk.size() - 88 * g.clouds.size() - 80 * emitters;
}

// Gives every cloud of the chunk a lifetime, and each emitter a period and particle mass, above
// 0, so that the build makes them.
inline void ModelTestLiveClouds(std::string* chunk, const TestModelGeometry& g) {
    const size_t at = ModelTestCloudsAt(*chunk, g);
    size_t emitters = 0;
    for (size_t c = 0; c < g.clouds.size(); ++c) {
        TestModelPatch(chunk, at + 88 * c + 52, 1.0f);
        TestModelPatch(chunk, at + 88 * c + 56, 2.0f);
        emitters += g.clouds[c].emitters.size();
    }
    const size_t first = at + 88 * g.clouds.size();
    for (size_t e = 0; e < emitters; ++e) {
        TestModelPatch(chunk, first + 80 * e + 24, 0.5f);
        TestModelPatch(chunk, first + 80 * e + 72, 1.0f);
        TestModelPatch(chunk, first + 80 * e + 76, 1.0f);
    }
}

class ModelTestFixture : public TestGrDeviceFixture {
protected:
    // The context runs on its own clock from the given time: wherever the event layer is linked
    // in, an interactive context carries an event context, whose clock no event loop advances
    // here, and the model cache reads it.
    explicit ModelTestFixture(const char* archiveName, uint64_t realTime = TIME_FILE_TIME_2001,
                              uint32_t realTimeMs = 1000)
        : m_archiveName(archiveName), m_realTime(realTime), m_realTimeMs(realTimeMs) {}
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        // The archive belongs to no context.
        PropContextSet(nullptr);
        ASSERT_TRUE(m_archive.Create(m_archiveName));
        PropContextSet(m_context);
        if (PropGetSlot(PROP_SLOT_TIME))
            TimeSetRealTime(m_realTime, m_realTimeMs);
        TestGrDeviceFixture::SetUp();
    }
    void TearDown() override {
        ModelShutdown();
        IGrMaterialConstantShutdown();
        TestGrDeviceFixture::TearDown();
        IGrModelShutdown();
        PropContextSet(nullptr);
        m_archive.Close();
        PropContextDestroy(m_context);
    }
    static std::u16string PathOf(uint32_t fileId) { return ModelTestPath(fileId); }

    const char* m_archiveName;
    uint64_t m_realTime;
    uint32_t m_realTimeMs;
    PropContext* m_context = nullptr;
    TestDataArchive m_archive;
};
