#pragma once
// A layout fixture with a device on the recording driver entry, for the content and cache
// tests: the frame models capture their projection into a device's frustum.

#include "Engine/Frame/FrCache.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestLayout.h"

#include <memory>

class FrameDeviceFixture : public LayoutFixture {
protected:
    void StartDevice() {
        IGrTransformResetStacks();
        m_driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_DX9);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        IFrameCacheSetDevice(m_device);
    }
    void StopDevice() {
        IFrameCacheSetDevice(nullptr);
        IGrTransformResetStacks();
        IGrTransformShutdown();
        HandleCloseOptional(m_device);
        m_driver.reset();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }

    std::unique_ptr<CGrDdiRecorder> m_driver;
    HGrDevice m_device = nullptr;
};
