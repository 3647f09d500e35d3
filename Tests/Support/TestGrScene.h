#pragma once
// A test that draws scenes through the device front end onto the OpenGL ES driver on Mesa's
// llvmpipe (pinned before EGL loads, SDL on its off-screen driver) into a pbuffer of a fixed
// size, and reads the pictures back.
//
// Derive the test's fixture and give the size to the constructor:
//
//     class GrThingPictureTest : public TestGrSceneFixture {
//     protected:
//         GrThingPictureTest() : TestGrSceneFixture(128, 128) {}
//         void SetUp() override {
//             ASSERT_NO_FATAL_FAILURE(TestGrSceneFixture::SetUp());
//             LoadPixelView(200);
//         }
//     };
//
// SetUp makes an interactive property context, resets the transform stacks and opens the
// device (m_device, and the driver's m_context). Every handle passed through Keep is closed
// at the end, the last kept first (so before what it refers to); then the device, and the
// test fails if an EGL reference is left. TearDown leaves nothing of the graphics system
// behind; a fixture with more to shut down does so after calling it.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <vector>

// The colour's red, green and blue at alpha (0 to 255) over the background, rounded to the
// nearest as the rasteriser's blend does; the result opaque.
inline uint32_t TestGrOver(uint32_t color, uint32_t alpha, uint32_t background) {
    uint32_t out = 0xFF000000;
    for (unsigned shift : {0u, 8u, 16u}) {
        uint32_t s = color >> shift & 255, d = background >> shift & 255;
        out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

class TestGrSceneFixture : public ::testing::Test {
protected:
    TestGrSceneFixture(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

    static void SetUpTestSuite() { GlTestUseOffscreen(); }
    void SetUp() override {
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
        // With the event layer linked in, the context carries an event context and the clock
        // reads its time.
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        IGrTransformResetStacks();
        ASSERT_NO_FATAL_FAILURE(GlTestOpenDevice((int)m_width, (int)m_height, &m_device, &m_context));
    }
    void TearDown() override {
        for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it)
            if (*it)
                HandleClose(*it);
        m_handles.clear();
        if (m_device)
            HandleClose(m_device);
        EXPECT_EQ(GlEglGetRefCount(), 0u);
        IGrModelShutdown();
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrIdShutdown();
        OsSdlRelease();
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
    }

    // The handle (which must not be null), closed at the end of the test.
    HandleRec* Keep(HandleRec* handle) {
        EXPECT_NE(handle, nullptr);
        m_handles.push_back(handle);
        return handle;
    }
    // One unit a pixel with y up, z from 0 into the screen to depth; view and world identity.
    void LoadPixelView(float depth) {
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, (float)m_width, (float)m_height}, depth);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }
    // A frame of the models (their frusta already set) on the background, queued with the
    // render flags and left for reading back.
    void DrawModels(const std::vector<HGrModel>& models, uint32_t background, uint32_t flags = 0) {
        GrDeviceClear(m_device, 3, background);
        GrDeviceRenderModels(m_device, (uint32_t)models.size(), models.data(), flags);
    }
    // The whole picture as ARGB words, top row first.
    std::vector<uint32_t> ReadBack() const { return GlTestRead(m_device, m_width, m_height); }

    const uint32_t m_width, m_height;
    PropContext* m_prop = nullptr;
    HGrDevice m_device = nullptr;
    GlContext* m_context = nullptr;
    std::vector<HandleRec*> m_handles;
};
