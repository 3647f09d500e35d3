#pragma once
// For the OpenGL ES driver's tests: Mesa's software rasteriser pinned, SDL held on its
// off-screen driver (or a private X display), devices made through the front end, and the
// log lines written meanwhile.

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/Gles3/GlBind.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlEntry.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <vector>

// Before the first load of the libraries.
inline void GlTestPinSoftware() {
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

// The software rasteriser and SDL's off-screen video driver, before either is loaded.
inline void GlTestUseOffscreen() {
    GlTestPinSoftware();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

class GlTestLog {
public:
    GlTestLog() : m_queue(LogQueueCreate(0)) {}
    ~GlTestLog() { LogQueueDestroy(m_queue); }
    GlTestLog(const GlTestLog&) = delete;
    GlTestLog& operator=(const GlTestLog&) = delete;
    // Lines so far, narrowed (the driver's texts are ASCII).
    std::vector<std::string> Read() {
        int severity;
        while (const char16_t* text = LogQueueRead(m_queue, &severity)) {
            std::string line;
            for (const char16_t* c = text; *c; ++c)
                line += (char)*c;
            m_lines.push_back(line);
        }
        return m_lines;
    }
    unsigned Count(const std::string& line) {
        unsigned n = 0;
        for (const std::string& l : Read())
            n += l == line;
        return n;
    }

private:
    LogQueue* m_queue;
    std::vector<std::string> m_lines;
};

// A windowed device of width x height, its surface made by the first check.
inline HGrDevice GlTestCreateDevice(int width, int height) {
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_GLES, 0, nullptr);
    if (!device)
        return nullptr;
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, 6, 0);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, 7, 0);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, (uint32_t)width);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, (uint32_t)height);
    return device;
}

inline uint32_t GlTestDeviceId(HGrDevice device) {
    return IGrDeviceGet(device)->m_id;
}

inline GlContext* GlTestContext(HGrDevice device) {
    return GlEntryGetContext(GlTestDeviceId(device));
}

// For a fixture's SetUp (under ASSERT_NO_FATAL_FAILURE): SDL held, a windowed device of
// width x height checked, and its context.
inline void GlTestOpenDevice(int width, int height, HGrDevice* device, GlContext** context) {
    ASSERT_TRUE(OsSdlAcquire());
    *device = GlTestCreateDevice(width, height);
    ASSERT_NE(*device, nullptr);
    ASSERT_TRUE(GrDeviceValidate(*device));
    *context = GlTestContext(*device);
    ASSERT_NE(*context, nullptr);
}

// A fixture with a SIZE x SIZE windowed device whose context is current on this thread, on
// the off-screen driver; the device and SDL's hold go at the end.
template <int SIZE>
class GlOpenDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GlTestUseOffscreen(); }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(GlTestOpenDevice(SIZE, SIZE, &m_device, &m_context)); }
    void TearDown() override {
        if (m_device)
            HandleClose(m_device);
        IGrIdShutdown();
        OsSdlRelease();
    }
    HGrDevice m_device = nullptr;
    GlContext* m_context = nullptr;
};

// width x height ARGB words read back through the front end, top row first.
inline std::vector<uint32_t> GlTestRead(HGrDevice device, uint32_t width, uint32_t height, uint32_t fill = 0) {
    std::vector<uint32_t> pixels((size_t)width * height, fill);
    const uint32_t size[2] = {width, height};
    GrDeviceReadPixels(device, GR_FORMAT_ARGB_8888, size, pixels.data());
    return pixels;
}
