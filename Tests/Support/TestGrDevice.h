#pragma once
// A test with one device on the recording entry of interface 1, the transform stacks at their
// start-up state before and after, and nothing of the graphics system left behind.

#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"

#include <gtest/gtest.h>

#include <memory>

// The device alone, for fixtures with a base of their own.
class TestGrDevice {
protected:
    void StartGrDevice() {
        IGrTransformResetStacks();
        m_driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_DX9);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
    }
    void StopGrDevice() {
        IGrTransformResetStacks();
        IGrTransformShutdown();
        HandleCloseOptional(m_device);
        m_device = nullptr;
        m_driver.reset();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }

    std::unique_ptr<CGrDdiRecorder> m_driver;
    HGrDevice m_device = nullptr;
};

class TestGrDeviceFixture : public ::testing::Test, protected TestGrDevice {
protected:
    void SetUp() override { StartGrDevice(); }
    void TearDown() override { StopGrDevice(); }
};
