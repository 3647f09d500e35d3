// The multi-line edit on a whole screen (TestScreen), in a process of its own: scrolled by
// the wheel through the window's input, a selection over two lines, drawn against a
// committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Controls/CtlEdit.h"

#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Tests/Support/TestScreen.h"

#include <string>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;

const char16_t TEXT[] =
    u"First line\nSecond line\nThird line\nFourth line, long enough to wrap inside the field\n"
    u"Fifth line\nSixth line\nSeventh line\nLast line";

}  // namespace

// A field at (60, 400) of 320 x 130 showing five lines of nine (the fourth line wraps); two
// wheel notches over it move the view two lines down, so "Third line" is on top, and the
// selection from "line" of the third to "Fourth" is highlighted across the break. The
// scroll bar stands at the right, its thumb at the third of five first lines.
TEST_SCREEN(CtlEditMlScreen, ScrolledWithASelectionOverTwoLines) {
    FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
    FrameTestRegisterTextStyle();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());

    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF182028>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t field = FrameCreate(panel, CTL_EDIT_STYLE_MULTILINE, 0, CtlEditProc, 0, nullptr);
    FrameSetRectEx(field, {60, 400}, {320, 130}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    CtlEditSetText(field, TEXT);
    FrameSetFocus(field);
    const std::u16string text = TEXT;
    const uint32_t third = (uint32_t)text.find(u"Third line") + 6, fourth = (uint32_t)text.find(u"Fourth") + 6;
    CtlEditSetSelection(field, fourth, third);
    screen.Tick(3);
    // The pointer over the field, two notches towards the user.
    screen.MouseMove(200, HEIGHT - 465);
    screen.Wheel(-120, 200, HEIGHT - 465);
    screen.Tick(2);
    screen.Wheel(-120, 200, HEIGHT - 465);
    screen.Tick(3);

    const uint32_t bar = FrameGetChild(field, CTL_EDIT_CHILD_SCROLL);
    ASSERT_NE(bar, 0u);
    EXPECT_TRUE(FrameIsShown(bar));
    int32_t pos = -1;
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&pos);
    EXPECT_EQ(pos, 2);
    screen.ExpectPicture(CtlTestReference("edit-multiline-scrolled"));
    FrameDestroy(panel);
    screen.Tick();
}
