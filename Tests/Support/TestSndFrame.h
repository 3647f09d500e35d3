#pragma once
// The frame of the sound tests that play through the front: the recording device current,
// the decode thread pumped by the test, the clock set by the test and only moving on, the
// listener at the origin facing north, a temporary folder for the test's files. Sound is
// reset when the test ends.

#include "Tests/Support/TestSndDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdint.h>
#include <string>

class TestSndFrame : public ::testing::Test {
public:
    static std::u16string Wide(const std::filesystem::path& path);

protected:
    explicit TestSndFrame(const char* name);
    ~TestSndFrame() override;
    // One update, ms after the last; the listener is set every frame, as the map update does.
    void Step(uint32_t ms);

    std::filesystem::path m_folder;
    TestSndDevice m_device;
    uint32_t m_clock = 0;
};
