// Skill images on a whole screen (TestScreen, llvmpipe) against a committed picture
// (MG_UPDATE_PICTURES=1 writes it): the empty slot alone, with the caller's first marker and
// with both, the locked picture with the frame over it, and the locked picture disabled.
// Fixture arts in a data archive of the test's own.

#include "Client/Ui/UiIcon.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrImage.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"

#include <functional>
#include <string>

namespace {

std::string Reference(const char* name) {
    return std::string(MG_UI_TEST_DATA) + "/" + name + ".png";
}

std::string ImageFile(const Coord2u& dims, const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x)
            ((uint32_t*)slots[0])[y * dims.x + x] = pixel(x, y);
    TArray<uint8_t> file;
    GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1);
    GrImageFree(slots);
    return std::string((const char*)file.Ptr(), file.Count());
}

// The overlay art's five 56 x 56 cells, four to a row: a yellow frame, the grey empty slot
// and three corner markers (red, green, blue; the blue one in the opposite corner).
struct IconArchive {
    IconArchive() {
        data.MakeFolder("UiIconScreen");
        EXPECT_TRUE(data.Open());
        EXPECT_TRUE(TestModelWriteArchive(UI_ICON_OVERLAY_FILE, 0, ImageFile({256, 128}, [](uint32_t x, uint32_t y) {
            uint32_t cell = (y / 56) * 4 + x / 56, cx = x % 56, cy = y % 56;
            if (y >= 112 || x >= 224)
                return 0u;
            bool edge = cx < 3 || cy < 3 || cx > 52 || cy > 52;
            bool corner = cx > 40 && cy < 16;
            switch (cell) {
            case 0: return edge ? 0xFFF0D040u : 0u;
            case 1: return 0xFF606060u;
            case 2: return corner ? 0xFFE03030u : 0u;
            case 3: return corner ? 0xFF30C030u : 0u;
            case 4: return cx < 16 && cy > 40 ? 0xFF3050E0u : 0u;  // the other corner
            default: return 0u;
            }
        })));
        // The locked picture: two shades of purple, side by side.
        EXPECT_TRUE(TestModelWriteArchive(UI_ICON_LOCKED_FILE, 0, ImageFile({64, 64}, [](uint32_t x, uint32_t) {
            return x < 28 ? 0xFFA040E0u : 0xFF502070u;
        })));
        FileArchiveWaitCommitted(data.Get());
    }
    TestDataArchive data;
};

HFrameImageList s_list;
uint32_t s_frames[5];

uint32_t ImageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT && wparam) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        for (uint32_t i = 0; i < 5; ++i)
            if (s_frames[i] == hdr.frameId)
                FrameSetContentImage(hdr.frameId, msg.clientRect, s_list, i, 0, nullptr);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

TEST_SCREEN(UiIconScreenTest, SkillImagesWithTheirOverlays) {
    IconArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    UiIconCreateSkillOverlays();
    s_list = UiIconCreateImageList(5, 0);
    ASSERT_TRUE(s_list);
    auto fill = [&] {
        UiIconSetSkillImage(s_list, 0, 0, 0);
        UiIconSetSkillImage(s_list, 1, 0, UI_ICON_SKILL_MARKER_3);
        UiIconSetSkillImage(s_list, 2, 0, UI_ICON_SKILL_MARKER_3 | UI_ICON_SKILL_MARKER_4);
        UiIconSetSkillImage(s_list, 3, 0, UI_ICON_SKILL_LOCKED);
        UiIconSetSkillImage(s_list, 4, 0, UI_ICON_SKILL_LOCKED | UI_ICON_SKILL_DISABLED);
    };
    fill();
    screen.Tick(20);  // the files load over the frames
    fill();
    uint32_t root = IFrameGetId(IFrameGetRoot());
    for (uint32_t i = 0; i < 5; ++i) {
        uint32_t frame = FrameCreate(root, 0, i, nullptr, 0, nullptr);
        s_frames[i] = frame;
        FrameSubclass(frame, ImageProc, 0);
        FrameSetRect(frame, {40 + 120.0f * i, 200}, {112, 112});
    }
    screen.Tick(3);
    screen.ExpectPicture(Reference("skill-images"), 3, 64);
    UiIconShutdown();
    HandleClose(s_list);
    s_list = nullptr;
    screen.Quit();
}

}  // namespace
