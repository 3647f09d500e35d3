#pragma once
// Model instances drawn through the device front end by the OpenGL ES driver on Mesa's
// llvmpipe into a fixed-size pbuffer, checked at chosen pixels and against committed pictures
// (MG_UPDATE_PICTURES=1 writes them): the fixture with a fresh data archive for the test's
// model files and a pixel view, and the picture checks.

#include "Base/Rtl/File.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Model/ModelApi.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrScene.h"
#include "Tests/Support/TestPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr uint32_t MODEL_PICTURE_WIDTH = 128;
constexpr uint32_t MODEL_PICTURE_HEIGHT = 128;
// llvmpipe rounds colours a little differently from the sums here: every channel of every
// pixel may differ by this much from what is expected of it...
constexpr int MODEL_PICTURE_CHANNEL_TOLERANCE = 3;
// ...and this many pixels of a picture by more (edge pixels whose coverage moves with the
// rasteriser's rounding).
constexpr size_t MODEL_PICTURE_MAX_DIFFERING = 24;
constexpr uint32_t MODEL_PICTURE_BACKGROUND = 0xFF203040;
constexpr float MODEL_PICTURE_DEPTH = 200;
// The instances' colour with the defaults: red 102, green 102, blue 127.
constexpr uint32_t MODEL_PICTURE_INSTANCE_COLOR = 0xFF66667F;

inline void ModelPictureExpectColor(uint32_t got, uint32_t want, const std::string& what) {
    for (unsigned shift : {0u, 8u, 16u})
        EXPECT_NEAR((double)(got >> shift & 255), (double)(want >> shift & 255), MODEL_PICTURE_CHANNEL_TOLERANCE)
            << what << std::hex << ": got 0x" << got << ", want 0x" << want;
}

class ModelPictureFixture : public TestGrSceneFixture {
protected:
    explicit ModelPictureFixture(const char* archiveName)
        : TestGrSceneFixture(MODEL_PICTURE_WIDTH, MODEL_PICTURE_HEIGHT), m_archiveName(archiveName) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
        PropContextSet(nullptr);
        ASSERT_TRUE(m_archive.Create(m_archiveName));
        PropContextSet(m_prop);
        LoadPixelView(MODEL_PICTURE_DEPTH);
    }
    void TearDown() override {
        for (HModel model : m_models)
            HandleClose(model);
        ModelShutdown();
        IGrMaterialConstantShutdown();
        TestGrSceneFixture::TearDown();
        m_archive.Close();
    }
    static std::string Reference(const std::string& name) {
        return std::string(MG_MODEL_TEST_DATA) + "/" + name + ".png";
    }
    // Draws the models (their frusta set here) and checks the picture against its reference.
    std::vector<uint32_t> Shot(const std::vector<HGrModel>& models, const std::string& name) {
        for (HGrModel model : models)
            GrModelSetFrustum(model);
        DrawModels(models, MODEL_PICTURE_BACKGROUND);
        TestExpectDevicePicture(Reference(name), m_device, MODEL_PICTURE_WIDTH, MODEL_PICTURE_HEIGHT,
                                MODEL_PICTURE_CHANNEL_TOLERANCE, MODEL_PICTURE_MAX_DIFFERING);
        std::vector<uint32_t> shot = ReadBack();
        GrDeviceEndFrame(m_device);
        return shot;
    }
    // The pixel under the point (x, y) of the pixel view, y up.
    static uint32_t At(const std::vector<uint32_t>& shot, float x, float y) {
        return shot[(size_t)(MODEL_PICTURE_HEIGHT - 1 - (uint32_t)y) * MODEL_PICTURE_WIDTH + (uint32_t)x];
    }

    const char* m_archiveName;
    TestDataArchive m_archive;
    std::vector<HModel> m_models;
};
