// The image controls on whole screens (TestScreen): a picture in each drawing style against
// a committed reference, and clicks that pass through a new image control to the frame
// beneath until a window sets its mouse flags.

#include "Engine/Controls/CtlImg.h"

#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

#include "Engine/Controls/CtlTestScreen.h"
#include "Tests/Support/TestScreen.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PICTURE_WIDTH = 64, PICTURE_HEIGHT = 32;
constexpr uint32_t GREY_LAYER = 2;  // FrameLayerColorProc's grey
constexpr uint32_t MATERIAL_FLAGS = 0x20003e0;
constexpr uint32_t LAYER_FLAGS = 0x192;

// A 2:1 picture of four upright bands (red, green, blue, yellow from the left) under a top
// strip that is white over the left half and black over the right, so that crops on
// either axis and the picture's orientation show.
HGrMaterial PictureMaterial() {
    const Coord2u dims = {PICTURE_WIDTH, PICTURE_HEIGHT};
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    uint32_t* texels = (uint32_t*)slots[0];
    const uint32_t bands[4] = {0xFFE04040, 0xFF40C040, 0xFF4060E0, 0xFFE0C040};
    for (uint32_t y = 0; y < PICTURE_HEIGHT; ++y) {
        for (uint32_t x = 0; x < PICTURE_WIDTH; ++x) {
            uint32_t color = bands[x / 16];
            if (y < 8)
                color = x < PICTURE_WIDTH / 2 ? 0xFFF0F0F0 : 0xFF101010;
            texels[y * PICTURE_WIDTH + x] = color;
        }
    }
    HGrTexture texture =
        GrTextureCreate(slots, GR_FORMAT_ARGB_8888, dims, 1, GR_TEXTURE_ONE_LEVEL | GR_TEXTURE_TRANSFER_OWNERSHIP);
    const uint32_t texOp = 0, layerFlags = LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, MATERIAL_FLAGS, 0);
    HandleClose(texture);
    return material;
}

std::vector<std::string> s_heard;

// Grey all over; it keeps the presses it receives and its children's notifications.
uint32_t BackdropProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = FrameLayerColorProc;
        return 0;
    case FRAME_MSG_BUILD_CONTENT:
        FrameRenderContent(hdr.frameId, 1, 0, ((const FrameBuildContentMsg*)wparam)->clientRect, GREY_LAYER,
                           nullptr);
        return 0;
    case FRAME_MSG_MOUSE_DOWN:
        s_heard.push_back("down #" + std::to_string(hdr.frameId));
        break;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification* notification = (const FrameNotification*)wparam;
        if (notification->code >= FRAME_NOTIFY_EX)
            s_heard.push_back("notify" + std::to_string(notification->code) + " #" +
                              std::to_string(notification->frameId));
        break;
    }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    heard.swap(s_heard);
    return heard;
}

uint32_t MakeImage(uint32_t parent, uint32_t style, HGrMaterial material, Vec2 position, Vec2 size) {
    const CtlImgTexture texture = {material, {1, 1}, {0, 0}, {(float)PICTURE_WIDTH, (float)PICTURE_HEIGHT}};
    const uint32_t id = FrameCreate(parent, style, 0, CtlImgProc, (uintptr_t)&texture, nullptr);
    FrameSetRect(id, position, size);
    return id;
}

// A point in frame units (y up) as client pixels from the top-left.
int PixelX(const TestScreen& screen, float x) {
    return (int)(x / FrameGetRootSize().x * (float)screen.Width());
}

int PixelY(const TestScreen& screen, float y) {
    return (int)((1 - y / FrameGetRootSize().y) * (float)screen.Height());
}

void Click(TestScreen& screen, float x, float y) {
    const int px = PixelX(screen, x), py = PixelY(screen, y);
    screen.MouseMove(px, py);
    screen.MouseDown(0, px, py);
    screen.MouseUp(0, px, py);
    screen.Tick();
}

}  // namespace

// The top row shows the 2:1 picture in squares: stretched, fitted between empty bands
// above and below, covered with the middle half (green and blue) and covered from the
// top-left (red and green). The bottom row puts it into clients three times as wide as
// high: fitted between bands on the left and right, covered with the middle two thirds
// of its height, and covered from the top (the strip kept, the bottom of the bands cut).
TEST_SCREEN(ImageControlScreen, EachStyleDrawsThePictureItsWay) {
    // The smallest screen at one unit a pixel.
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t backdrop = FrameCreate(0, 0, 0, BackdropProc, 0, nullptr);
    FrameSetRect(backdrop, {0, 0}, {1024, 768});
    HGrMaterial material = PictureMaterial();
    ASSERT_NE(material, nullptr);
    const uint32_t squares[] = {0, CTL_IMG_STYLE_FIT, CTL_IMG_STYLE_COVER, CTL_IMG_STYLE_COVER_TOPLEFT};
    for (unsigned i = 0; i < 4; ++i)
        MakeImage(backdrop, squares[i], material, {32 + 192.0f * (float)i, 400}, {160, 160});
    const uint32_t wide[] = {CTL_IMG_STYLE_FIT, CTL_IMG_STYLE_COVER, CTL_IMG_STYLE_COVER_TOPLEFT};
    for (unsigned i = 0; i < 3; ++i)
        MakeImage(backdrop, wide[i], material, {32 + 256.0f * (float)i, 200}, {210, 70});
    // The controls keep their own references.
    HandleClose(material);
    screen.Tick(2);
    screen.ExpectPicture(CtlTestReference("image_styles"));
}

TEST_SCREEN(ImageControlScreen, ClicksPassThroughUntilMouseFlagsAreSet) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t backdrop = FrameCreate(0, 0, 0, BackdropProc, 0, nullptr);
    FrameSetRect(backdrop, {0, 0}, {300, 300});
    HGrMaterial material = PictureMaterial();
    const uint32_t image = MakeImage(backdrop, CTL_STYLE_TAB_STOP, material, {100, 100}, {64, 32});
    HandleClose(material);
    screen.Tick();

    Click(screen, 130, 115);
    EXPECT_EQ(Heard(), std::vector<std::string>{"down #" + std::to_string(backdrop)});
    EXPECT_EQ(FrameGetUnderMouse(), backdrop);

    FrameSetMouseFlags(image, FRAME_MOUSE_FLAG_LEFT | FRAME_MOUSE_FLAG_MOVE, 0);
    screen.Tick();
    // The next move finds the pointer over the image: the hover, then the press, both told.
    const std::string fromImage = " #" + std::to_string(image);
    Click(screen, 131, 115);
    EXPECT_EQ(FrameGetUnderMouse(), image);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"notify7" + fromImage, "notify8" + fromImage}));
    // Outside it the backdrop gets its press again, and the image its hover's end.
    Click(screen, 50, 50);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"notify7" + fromImage, "down #" + std::to_string(backdrop)}));
}
