#pragma once
// A fixture for the looks' content tests: the layout fixture on the recording graphics
// device, with a tick that lays out and builds the content and a count of a layer's items.

#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrModel.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLayout.h"

class LookContentFixture : public LayoutFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        StartGrDevice();
        IFrameCacheSetDevice(m_device);
    }
    void TearDown() override {
        LayoutFixture::TearDown();
        // The art cache outlives the frames: its textures go with this test's device.
        FrameFlushArtCache();
        IFrameCacheSetDevice(nullptr);
        StopGrDevice();
    }
    static void Tick() {
        FrameLayoutPass();
        FrameContentTick(0);
    }
    static unsigned Count(uint32_t frame, unsigned layer) {
        return IFrameContentGetLayer(IFrameGet(frame), layer).Count();
    }
};
