#pragma once
// A model test with one device on the recording entry and a fresh data archive for the
// test's model files, which the model module leaves behind in nothing at the end.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrDevice.h"

#include <string>

// The file-id path of a model file of the archive.
inline std::u16string ModelTestPath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

class ModelTestFixture : public TestGrDeviceFixture {
protected:
    explicit ModelTestFixture(const char* archiveName) : m_archiveName(archiveName) {}
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        // The archive belongs to no context.
        PropContextSet(nullptr);
        ASSERT_TRUE(m_archive.Create(m_archiveName));
        PropContextSet(m_context);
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
    PropContext* m_context = nullptr;
    TestDataArchive m_archive;
};
