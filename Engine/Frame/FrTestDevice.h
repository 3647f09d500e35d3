#pragma once
// A layout fixture with a device on the recording driver entry, for the content and cache
// tests: the frame models capture their projection into a device's frustum.

#include "Engine/Frame/FrCache.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLayout.h"

#include <memory>

class FrameDeviceFixture : public LayoutFixture, protected TestGrDevice {
protected:
    void StartDevice() {
        StartGrDevice();
        IFrameCacheSetDevice(m_device);
    }
    void StopDevice() {
        IFrameCacheSetDevice(nullptr);
        StopGrDevice();
    }
};
