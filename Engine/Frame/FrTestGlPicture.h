#pragma once
// The frame picture tests' device: the OpenGL ES driver on Mesa's llvmpipe drawing into a
// fixed-size pbuffer, under an interactive property context whose clock the driver reads
// while drawing, with a temporary folder for the tests' arts.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

class FrameGlPictureFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GlTestUseOffscreen(); }

    // ms is the clock's millisecond word at the start of 2001.
    void OpenDevice(const char* folder, uint32_t width, uint32_t height, uint32_t ms) {
        IoInit();
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
        TimeSetRealTime(TIME_FILE_TIME_2001, ms);
        m_folder = TestMakeTempFolder(folder);
        IGrTransformResetStacks();
        ASSERT_NO_FATAL_FAILURE(GlTestOpenDevice(width, height, &m_device, &m_context));
    }
    // After the test's own frames and models are gone: every context reference is back.
    void CloseDevice() {
        if (m_device)
            HandleClose(m_device);
        EXPECT_EQ(GlEglGetRefCount(), 0u);
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrIdShutdown();
        OsSdlRelease();
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
        std::filesystem::remove_all(m_folder);
    }

    PropContext* m_prop = nullptr;
    HGrDevice m_device = nullptr;
    GlContext* m_context = nullptr;
    std::filesystem::path m_folder;
};
