// Tabards drawn on a whole screen (TestScreen, llvmpipe) against a committed picture
// (MG_UPDATE_PICTURES=1 writes it): two designs upright in tall controls and one in a control
// four times as wide as high, drawn H / 2 wide in its middle.

#include "Client/Ui/UiTabard.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Const/Programmer/ConstGuild.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrImage.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"

#include <string>

namespace {

// A one-level ARGB DDS picture: colour, or with stripes, every other band of 16 rows clear.
std::string ImageFile(const Coord2u& dims, uint32_t colour, bool stripes) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x)
            ((uint32_t*)slots[0])[y * dims.x + x] = stripes && (y / 16) % 2 ? 0x00000000 : colour;
    TArray<uint8_t> file;
    GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1);
    GrImageFree(slots);
    return std::string((const char*)file.Ptr(), file.Count());
}

// The tabard arts of shapes 0 and 1 and of pattern 1, in the test's own archive.
struct TabardArchive {
    TabardArchive() {
        data.MakeFolder("UiTabardScreen");
        EXPECT_TRUE(data.Open());
        for (unsigned shape = 0; shape < 2; ++shape)
            for (unsigned k = 0; k < 2; ++k)
                if (uint32_t file = ConstGuildGetTabardBaseFiles(shape)[k]) {
                    EXPECT_TRUE(TestModelWriteArchive(file, 0, ImageFile({256, 128}, 0xFFFFFFFF, false)));
                }
        if (uint32_t file = *ConstGuildGetTabardPatternFile(1)) {
            EXPECT_TRUE(TestModelWriteArchive(file, 0, ImageFile({256, 128}, 0xFFFFFFFF, true)));
        }
        FileArchiveWaitCommitted(data.Get());
    }
    TestDataArchive data;
};

std::string Reference(const char* name) {
    return std::string(MG_UI_TEST_DATA) + "/" + name + ".png";
}

uint32_t MakeTabard(float x, float y, float w, float h, const uint32_t* design, uint32_t teamColour) {
    uint32_t root = IFrameGetId(IFrameGetRoot());
    UiTabardSource source{teamColour, design};
    const UiTabardSource* param = &source;
    uint32_t frame = FrameCreate(root, 0, 0, UiTabardProc, (uintptr_t)param, nullptr);
    FrameSetRect(frame, {x, y}, {w, h});
    return frame;
}

TEST_SCREEN(UiTabardScreenTest, DesignsStandUprightInTheirControls) {
    TabardArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    // background, pattern colour, emblem colour, shape, pattern, emblem, style
    const uint32_t striped[7] = {2, 5, 9, 0, 1, 0, 0};
    const uint32_t plain[7] = {7, 3, 1, 1, 0, 0, 0};
    MakeTabard(40, 200, 100, 200, striped, 0);
    MakeTabard(180, 200, 100, 200, plain, 0);
    MakeTabard(320, 250, 240, 60, striped, 0);  // four times as wide as high
    MakeTabard(40, 40, 60, 120, nullptr, 3);    // the default tabard in team colour 3
    screen.Tick(3);
    screen.ExpectPicture(Reference("tabards"), 3, 64);
    CompositeCacheClear();
    screen.Quit();
}

}  // namespace
