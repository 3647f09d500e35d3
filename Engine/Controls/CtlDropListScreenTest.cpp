// The drop list on a whole screen (TestScreen), in a process of its own: a box showing its
// selected item, then the same box opened by a click, its pop-up list below it, drawn
// against committed pictures (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Controls/CtlDropList.h"

#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <string>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;

const char16_t* const STRINGS[] = {u"Low", u"Medium", u"High", u"Ultra (locked)"};
constexpr uint32_t STRING_COUNT = sizeof(STRINGS) / sizeof(STRINGS[0]);
constexpr uint32_t DISABLED = 3;

// The box, in frame units from the bottom-left, and the pixel in its middle.
constexpr float BOX_X = 40, BOX_Y = 560, BOX_WIDTH = 240, BOX_HEIGHT = 24;
constexpr int CLICK_X = 100, CLICK_Y = (int)(HEIGHT - BOX_Y - BOX_HEIGHT / 2);

}  // namespace

// "Medium" shown in the closed box (the dark square at its right end), then the box clicked
// open: its square lights up and the pop-up below holds the four items on black, "Medium"
// highlighted and "Ultra (locked)" disabled; a click on a row picks it.
TEST_SCREEN(CtlDropListScreen, ClosedThenOpen) {
    FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
    FrameTestRegisterTextStyle();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    CtlTestLoadStrings(&loader, path, STRINGS, STRING_COUNT);

    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF182028>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t drop = FrameCreate(panel, 0, 0, CtlDropListProc, 0, nullptr);
    FrameSetRectEx(drop, {BOX_X, BOX_Y}, {BOX_WIDTH, BOX_HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    for (uint32_t id = 0; id < STRING_COUNT; ++id) {
        const std::u16string coded = TextBuildCoded(id);
        if (id == DISABLED)
            CtlDropListAddDisabledItem(drop, coded.c_str(), (int32_t)id);
        else
            CtlDropListAddItem(drop, coded.c_str(), (int32_t)id);
    }
    FrameSendMessage(drop, CTL_DROP_LIST_MSG_SELECT, 1, 0);
    // The very first request of the process waits on the string file's loading and is not
    // answered within the test; the texts asked for again, as a language switch does.
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(4);
    char16_t text[32] = {};
    const CtlDropListGetTextMsg get = {1, 32, text};
    FrameSendMessage(drop, CTL_DROP_LIST_MSG_GET_TEXT, (uintptr_t)&get, 0);
    EXPECT_EQ(std::u16string(text), u"Medium");
    screen.ExpectPicture(CtlTestReference("drop-list-closed"));

    screen.MouseDown(0, CLICK_X, CLICK_Y);
    screen.MouseUp(0, CLICK_X, CLICK_Y);
    screen.Tick(4);
    ASSERT_TRUE(CtlDropListIsOpen(drop));
    const uint32_t popup = FrameGetChild(drop, CTL_LIST);
    const FrameBox box = FrameGetFrameRect(drop);
    const FrameBox list = FrameGetFrameRect(popup);
    EXPECT_EQ(list.y1, box.y0);
    EXPECT_EQ(list.x0, box.x0);
    uint32_t rows = 0;
    FrameSendMessage(popup, CTL_LIST_MSG_GET_ROW_COUNT, (uintptr_t)&rows, 0);
    EXPECT_EQ(rows, STRING_COUNT);
    screen.ExpectPicture(CtlTestReference("drop-list-open"));

    // A click on "High", the third row under the box, picks it and closes the pop-up.
    const int rowY = (int)(HEIGHT - box.y0 + FrameGetFontHeight(popup) * 2.5f);
    screen.MouseMove(CLICK_X, rowY);
    screen.Tick();
    EXPECT_EQ(CtlDropListGetSelection(drop), 1);
    screen.MouseDown(0, CLICK_X, rowY);
    screen.MouseUp(0, CLICK_X, rowY);
    screen.Tick(2);
    EXPECT_FALSE(CtlDropListIsOpen(drop));
    EXPECT_EQ(CtlDropListGetSelection(drop), 2);
    FrameDestroy(panel);
    screen.Tick();
}
