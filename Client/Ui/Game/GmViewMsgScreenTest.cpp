// The game view's popups on a whole screen (TestScreen, llvmpipe): the red error line of chat
// channel 7 over the view and an account notice of kind 0 centred in its hint chrome, against
// a committed picture (MG_UPDATE_PICTURES=1 writes it). Fixture arts in a data archive of the
// test's own.

#include "Client/Ui/Game/GmViewMsg.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Comm/CommCli.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewHud.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 640;
constexpr uint32_t HEIGHT = 480;

// A 32 x 32 grid art: a rim of one colour around a fill of another.
void WriteArt(HArchive archive, uint32_t fileId, uint32_t edge, uint32_t fill) {
    const Coord2u dims = {32, 32};
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    uint32_t* texels = (uint32_t*)slots[0];
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x)
            texels[y * dims.x + x] = (x < 3 || y < 3 || x >= dims.x - 3 || y >= dims.y - 3) ? edge : fill;
    TArray<uint8_t> bytes;
    ASSERT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1, &bytes));
    GrImageFree(slots);
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, bytes.Ptr(), bytes.Count());
    HandleClose(file);
}

TEST_SCREEN(GmViewMsgScreenTest, TheRedErrorLineAndACentredNotice) {
    TestDataArchive data;
    data.MakeFolder("GmViewMsgScreen");
    ASSERT_TRUE(data.Open());
    HArchive a = data.Get();
    for (uint32_t art = UI_CTL_HINT_ART; art <= UI_CTL_HINT_ART_CLOSE_WARNING; ++art)
        WriteArt(a, art, 0xFFE0D0A0, 0xFF304060);
    FileArchiveWaitCommitted(a);
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    FrameRegisterTextStyle(8, 0, 0, 0xFFFFFFFF, nullptr);
    TestScreenParams params;
    params.width = WIDTH;
    params.height = HEIGHT;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    PrefInit();
    std::vector<std::u16string> strings(3);
    strings[1] = u"Target is out of range.";
    std::vector<const char16_t*> texts;
    for (const std::u16string& s : strings)
        texts.push_back(s.c_str());
    CTestTextFileLoader loader;
    // The text module keeps the path: it lives as long as the test.
    const std::u16string textPath = TestArchivePath(1000);
    CtlTestLoadStrings(&loader, textPath, texts.data(), (uint32_t)texts.size(), 2048);

    // The view's host: a plain frame over the screen, in the view's place.
    uint32_t host = FrameCreate(0, FRAME_STYLE_FILL, CONTROL_GAME_VIEW, nullptr, 0, nullptr);
    ASSERT_TRUE(GmViewOnMessage(host, UI_MSG_ACCOUNT_NOTICE_REMOVED, 0, 0));
    uint32_t notice = FrameGetChild(host, GM_VIEW_CHILD_POPUP_HINT);
    ASSERT_NE(notice, 0u);
    // The first request of the process waits on the string file: the line comes once it is there.
    // A second line replaces the first.
    std::u16string error = TextBuildCoded(1);
    CommCliUiChat line = {GM_VIEW_ERROR_CHANNEL, error.c_str()};
    ASSERT_TRUE(GmViewOnMessage(host, UI_MSG_CHAT_MESSAGE, (uintptr_t)&line, 0));
    screen.Tick(3);
    ASSERT_TRUE(GmViewOnMessage(host, UI_MSG_CHAT_MESSAGE, (uintptr_t)&line, 0));
    uint32_t text = FrameGetChild(host, GM_VIEW_CHILD_ERROR_TEXT);
    ASSERT_NE(text, 0u);
    // The popup form would place the line; here it goes where that form puts it, high in the middle.
    FrameSetRect(text, {120, 380}, {400, 24});
    screen.Advance(0.6f);  // the notice's fade in; the line's 1.5 s have not run out
    screen.Tick(8);
    EXPECT_FLOAT_EQ(FrameGetOpacity(notice), 1.0f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(text), 1.0f);
    TArray<char16_t> shown;
    FrameSendMessage(text, CTL_TEXT_MSG_GET_TEXT, 0, (uintptr_t)&shown);
    EXPECT_EQ(std::u16string(shown.Ptr()), u"Target is out of range.");
    screen.ExpectPicture(std::string(MG_UI_GAME_TEST_DATA) + "/error-line-and-notice.png", 3, 64);
    FrameDestroy(host);
    PrefShutdown();
    screen.Quit();
}

}  // namespace
