// The dialog chrome drawn on a whole screen (TestScreen, llvmpipe) against a committed
// picture (MG_UPDATE_PICTURES=1 writes it): fixture arts in a data archive of the test's own.

#include "Client/Ui/Controls/UiCtlChrome.h"

#include "Client/Ui/Controls/UiCtlTestArt.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

using namespace uictltest;

struct ChromeArchive {
    ChromeArchive() {
        data.MakeFolder("UiCtlChromeScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, UI_CTL_DLG_ART_BUTTONS, Art({128, 16}, 0xFF101010, 0, 8), {128, 16});
        WriteArt(a, UI_CTL_DLG_ART_BORDER, Art({128, 128}, 0xFFE0E0E0, 0xFF404850), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_TITLE, Art({128, 32}, 0xFFC0A060, 0xFF605030), {128, 32});
        WriteArt(a, UI_CTL_DLG_ART_BODY_FIXED, Art({128, 128}, 0xFFA0A0A0, 0xFF303840), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_BODY_BOTH, Art({128, 128}, 0xFF80C080, 0xFF283828), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_BODY_HEIGHT, Art({128, 128}, 0xFF8080C0, 0xFF282838), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_BODY_WIDTH, Art({128, 128}, 0xFFC08080, 0xFF382828), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_BODY_TINTED, Art({128, 128}, 0xFFE0E060, 0x80202020), {128, 128});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

uint32_t MakeDialog(float x, float y, float w, float h, uint32_t style) {
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t frame = FrameCreate(root, 0, 0, nullptr, 0, nullptr);
    FrameSetRect(frame, {x, y}, {w, h});
    FrameSubclass(frame, UiCtlDlgProc, style | UI_CTL_DLG_NO_CLOSE_KEYS);
    return frame;
}

TEST_SCREEN(UiCtlChromeScreenTest, DialogsWithTitleButtonsGripTintAndPlainBorders) {
    ChromeArchive archive;
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    FrameRegisterTextStyle(20, 0, 0, 0xFFDCDCDC, nullptr);
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string strings = TestArchivePath(1000);
    const char16_t* const texts[] = {u"Inventory", u"I", u"Options"};
    CtlTestLoadStrings(&loader, strings, texts, 3);
    const uint32_t full = UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN | UI_CTL_DLG_SIZE_X | UI_CTL_DLG_SIZE_Y;
    const uint32_t first = MakeDialog(20, 260, 280, 200, full);
    FrameSetTitle(first, TextBuildCoded(0));
    FrameSetHotkeyText(first, TextBuildCoded(1));
    uint32_t tinted = MakeDialog(330, 260, 280, 200, full);
    const uint32_t tint = 0xBE3060C0;
    FrameSendMessage(tinted, UI_CTL_DLG_MSG_SET_TINT, (uintptr_t)&tint, 0);
    const uint32_t third = MakeDialog(20, 30, 280, 200, UI_CTL_DLG_CLOSE | UI_CTL_DLG_TITLE | UI_CTL_DLG_SIZE_Y);
    FrameSetTitle(third, TextBuildCoded(2));
    MakeDialog(330, 130, 130, 100, UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN);
    MakeDialog(480, 130, 130, 100, UI_CTL_DLG_FAINT_BORDER | UI_CTL_DLG_THIN);
    MakeDialog(330, 30, 280, 80, UI_CTL_DLG_TITLE);
    screen.Tick();
    for (uint32_t art = UI_CTL_DLG_ART_BUTTONS; art <= UI_CTL_DLG_ART_BODY_TINTED; ++art) {
        if (art != UI_CTL_DLG_ART_BODY_WIDTH && art != UI_CTL_DLG_ART_BUTTONS) {
            ASSERT_NO_FATAL_FAILURE(ArtReady(art));
        }
    }
    // The very first request of the process waits on the string file's loading and is not
    // answered within the test: the titles asked for again once it is there.
    FrameSetTitle(first, TextBuildCoded(0));
    FrameSetHotkeyText(first, TextBuildCoded(1));
    FrameSetTitle(third, TextBuildCoded(2));
    screen.Tick(3);
    // The first dialog's close button held down under the pointer: hot and pressed.
    const FrameBox box = FrameGetFrameRect(first);
    const Vec2 at = FramePointToScreenFraction({box.x1 - 16, box.y1 - 10});
    const int x = (int)(at.x * 640), y = (int)((1 - at.y) * 480);
    screen.MouseMove(x, y);
    screen.Tick();
    screen.MouseDown(0, x, y);
    screen.Tick(3);
    EXPECT_EQ(std::u16string(FrameGetTitle(first)), u"Inventory");
    uint32_t click = 0, track = 0;
    FrameNcGetElements(first, &click, &track);
    EXPECT_EQ(click, (uint32_t)FRAME_HIT_CLOSE);
    EXPECT_EQ(track, (uint32_t)FRAME_HIT_CLOSE);
    screen.ExpectPicture(Reference("chrome-dialogs"), 3, 64);
    screen.Quit();
}

}  // namespace
