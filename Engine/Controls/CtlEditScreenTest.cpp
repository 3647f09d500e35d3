// The single-line edit field on a whole screen (TestScreen), in a process of its own:
// fields clicked and typed into through window messages, with a selection, marks, the
// caret and a password, drawn against a committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Controls/CtlEdit.h"

#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;
constexpr unsigned KEY_SPACE = 21, KEY_LEFT = 29, KEY_A = 65;

std::u16string Text(uint32_t edit) {
    char16_t buffer[64] = {};
    CtlEditGetText(edit, 64, buffer);
    return buffer;
}

uint32_t MakeField(uint32_t parent, uint32_t style, float x, float y) {
    const uint32_t edit = FrameCreate(parent, style, 0, CtlEditProc, 0, nullptr);
    FrameSetRectEx(edit, {x, y}, {320, 32}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return edit;
}

}  // namespace

// Top: a field whose first word is marked (mark 1 behind "Marked") and whose last word is
// selected; middle: the focused field, clicked and typed into, the caret after "Caret";
// bottom: a password field, its letters shown as stars.
TEST_SCREEN(CtlEditScreen, SelectionMarksCaretAndPassword) {
    FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
    FrameTestRegisterTextStyle();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());

    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF182028>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t marked = MakeField(panel, 0, 40, 680);
    const uint32_t typed = MakeField(panel, 0, 40, 630);
    const uint32_t password = MakeField(panel, CTL_EDIT_STYLE_PASSWORD, 40, 580);

    CtlEditSetText(marked, u"Marked and selected");
    CtlEditSetSelection(marked, 19, 11);
    const uint32_t marks[] = {1, 1, 1, 1, 1, 1};
    CtlEditSetMarks(marked, 6, marks);
    CtlEditSetText(password, u"secret");
    screen.Tick(2);

    // A click into the middle field gives it the focus; the text comes as characters.
    const int clickX = 40 + 4 + 10, clickY = (int)HEIGHT - (630 + 16);
    screen.MouseDown(0, clickX, clickY);
    screen.MouseUp(0, clickX, clickY);
    screen.Tick();
    EXPECT_EQ(FrameGetFocus(), typed);
    // Each character comes while its key is down, as a keyboard gives it.
    for (char16_t unit : std::u16string(u"Caret here")) {
        const unsigned key = unit == u' ' ? KEY_SPACE : KEY_A + (unsigned)((unit | 0x20) - u'a');
        screen.KeyDown(key);
        screen.Char(unit);
        screen.KeyUp(key);
        screen.Tick();
    }
    for (unsigned i = 0; i < 5; ++i) {
        screen.KeyDown(KEY_LEFT);
        screen.KeyUp(KEY_LEFT);
    }
    screen.Tick();
    EXPECT_EQ(Text(typed), u"Caret here");
    EXPECT_EQ(Text(password), u"secret");

    // The caret blinks: the picture is taken on a tick that shows it.
    bool shown = false;
    for (unsigned i = 0; i < 100 && !shown; ++i) {
        screen.Tick();
        IFrameContentGetCaret(&shown);
    }
    ASSERT_TRUE(shown);
    screen.ExpectPicture(CtlTestReference("edit-selection-marks-caret"));
    FrameDestroy(panel);
    screen.Tick();
}
