// The software cursor drawn by the OpenGL ES driver on Mesa's llvmpipe, on a device whose
// capability word says it has no hardware cursor: the art's hot spot pixel lands on the
// pointer, against committed pictures (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Frame/FrCursor.h"

#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrTestArt.h"
#include "Engine/Frame/FrTestGlPicture.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestPicture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 64;
constexpr uint32_t HEIGHT = 64;
constexpr uint32_t BACKGROUND = 0xFF203040;
// The pointer on the centre of pixel (20, 20), counted from the bottom-left corner.
constexpr float POINTER = 20.5f;

// The art: a blue square over a transparent field, its top-left pixel red and its
// bottom-right pixel green, so that where each corner lands shows.
std::vector<uint32_t> CursorArt() {
    std::vector<uint32_t> art(32 * 32, 0);
    for (uint32_t y = 4; y < 28; ++y)
        for (uint32_t x = 4; x < 28; ++x)
            art[y * 32 + x] = 0xFF3060E0;
    art[0] = 0xFFFF0000;
    art[31 * 32 + 31] = 0xFF00FF00;
    return art;
}

class FrameCursorPicture : public FrameGlPictureFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenDevice("FrameCursorPicture", WIDTH, HEIGHT, 0x1000));
        // The driver reports a hardware cursor; the software model is what this test draws.
        const uint32_t mode = GrDeviceGetMode(m_device);
        const uint32_t caps = GrDeviceGetMetric(m_device, GR_METRIC_CAPS);
        ASSERT_NE(caps & FRAME_CURSOR_CAPS_HARDWARE, 0u);
        GrDeviceSetModeMetric(m_device, mode, GR_METRIC_CAPS, caps & ~FRAME_CURSOR_CAPS_HARDWARE);
        m_savedUnitsPerPixel = FrameGetUnitsPerPixel();
        m_savedScreen = IFrameGetScreenSize();
        IFrameSetUnitsPerPixel(1);
        IFrameSetScreenSize((float)WIDTH, (float)HEIGHT);
        m_root = IFrameCreateRoot();
        FrameLayoutPass();
        ASSERT_TRUE(IFrameCursorIsSoftware());
    }
    void TearDown() override {
        if (m_root) {
            IFrameDestroyRoot();
            IFrameReleaseIds();
        }
        IFrameSetUnitsPerPixel(m_savedUnitsPerPixel);
        IFrameSetScreenSize(m_savedScreen.x, m_savedScreen.y);
        CloseDevice();
    }

    std::u16string WriteArt(const std::string& name, const std::vector<uint32_t>& argb) {
        return FrameTestWriteArt(m_folder, name, argb, {32, 32});
    }
    // The screen with the cursor drawn over the cleared background, top row first.
    std::vector<uint32_t> Draw() {
        IGrTextureResetFrameCount();
        IGrTextureEndFrame();
        GrDeviceClear(m_device, 3, BACKGROUND);
        IFrameCursorDraw();
        std::vector<uint32_t> pixels = GlTestRead(m_device, WIDTH, HEIGHT);
        GrDeviceEndFrame(m_device);
        return pixels;
    }
    // The pixel at (x, y) from the bottom-left corner.
    static uint32_t At(const std::vector<uint32_t>& picture, uint32_t x, uint32_t y) {
        return picture[(HEIGHT - 1 - y) * WIDTH + x] | 0xFF000000;
    }
    static std::string Reference(const std::string& name) {
        return std::string(MG_FRAME_TEST_DATA) + "/" + name + ".png";
    }

    Frame* m_root = nullptr;
    float m_savedUnitsPerPixel = 1;
    Vec2 m_savedScreen = {};
};

TEST_F(FrameCursorPicture, TheHotSpotPixelLiesOnThePointer) {
    const std::u16string art = WriteArt("cursor.tga", CursorArt());
    IFrameCursorOnPointer({POINTER / WIDTH, POINTER / HEIGHT});
    struct Case {
        const char* name;
        int32_t hotX, hotY;
        uint32_t pointerPixel;  // the art's pixel on the pointer
        int32_t blueX, blueY;   // a pixel of the blue square, from the pointer
    } const cases[] = {
        {"cursor-hot-0-0", 0, 0, 0xFFFF0000, 10, -10},
        {"cursor-hot-31-31", 31, 31, 0xFF00FF00, -10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSetStandardCursorArt(0, art.c_str(), c.hotX, c.hotY);
        IFrameCursorOnScreenChange();
        const std::vector<uint32_t> picture = Draw();
        EXPECT_EQ(At(picture, 20, 20), c.pointerPixel);
        EXPECT_EQ(At(picture, (uint32_t)(20 + c.blueX), (uint32_t)(20 + c.blueY)), 0xFF3060E0u);
        // The transparent field leaves the background.
        EXPECT_EQ(At(picture, (uint32_t)(20 + c.blueX / 5), (uint32_t)(20 + c.blueY / 5)), BACKGROUND);
        TestExpectPicture(Reference(c.name), picture.data(), WIDTH, HEIGHT, 3, 0);
    }
    // Hidden, the model is not drawn.
    FrameShowCursor(false);
    EXPECT_EQ(At(Draw(), 20, 20), BACKGROUND);
    FrameShowCursor(true);
}

}  // namespace
