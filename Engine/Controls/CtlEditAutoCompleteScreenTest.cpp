// The auto-complete edit on a whole screen (TestScreen), in a process of its own: typed
// into with window messages, its list open under it, drawn against a committed picture
// (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Controls/CtlEditAutoComplete.h"

#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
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
constexpr unsigned KEY_DOWN = 28;

const char16_t* const STRINGS[] = {u"Beta", u"alpine", u"Alpha", u"Alpaca", u"Gamma", u"alps"};

// A character as a keyboard makes it: its key goes down first, so the character follows it
// to the focus frame.
void Type(TestScreen& screen, unsigned key, char16_t character) {
    screen.KeyDown(key);
    screen.Char(character);
    screen.KeyUp(key);
    screen.Tick(3);
}

}  // namespace

// A field at (60, 600) 240 wide, typed "al": it completes to "Alpaca", the first match in
// natural order; two Downs take the first row, then "Alpha", the second, which is
// highlighted in the list hanging from the field's bottom edge: Alpaca, Alpha, alpine, alps
// (Beta and Gamma are hidden).
TEST_SCREEN(CtlEditAutoCompleteScreen, OpenListUnderItsField) {
    FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
    FrameTestRegisterTextStyle();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    CtlTestLoadStrings(&loader, path, STRINGS, sizeof(STRINGS) / sizeof(STRINGS[0]));

    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF182028>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t field = FrameCreate(panel, 0, 0, CtlEditAutoCompleteProc, 0, nullptr);
    FrameSetRectEx(field, {60, 600}, {240, 30}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    std::u16string block;
    for (uint32_t id = 0; id < sizeof(STRINGS) / sizeof(STRINGS[0]); ++id) {
        block += TextBuildCoded(id);
        block += u'\0';
    }
    const CtlEditAutoCandidatesMsg candidates = {block.data(), 0, (uint32_t)block.size()};
    FrameSendMessage(field, CTL_EDIT_AUTO_MSG_SET_CANDIDATES, (uintptr_t)&candidates, 0);
    screen.Tick(3);
    FrameSetFocus(field);
    Type(screen, 'A', u'a');
    Type(screen, 'L', u'l');
    char16_t text[32] = {};
    CtlEditGetText(field, 32, text);
    EXPECT_EQ(std::u16string(text), u"Alpaca");
    for (int i = 0; i < 2; ++i) {
        screen.KeyDown(KEY_DOWN);
        screen.KeyUp(KEY_DOWN);
        screen.Tick(3);
    }
    CtlEditGetText(field, 32, text);
    EXPECT_EQ(std::u16string(text), u"Alpha");

    const uint32_t list = FrameGetChild(field, CTL_EDIT_AUTO_CHILD_CANDIDATE_LIST);
    ASSERT_NE(list, 0u);
    uint32_t selected = 0;
    EXPECT_TRUE(CtlFrameListGetSelection(list, &selected));
    EXPECT_EQ(selected, 2u);
    // Its top edge on the field's bottom edge, as wide as the field.
    const FrameBox listRect = FrameGetFrameRect(list);
    EXPECT_FLOAT_EQ(listRect.y1, 600);
    EXPECT_FLOAT_EQ(listRect.x0, 60);
    EXPECT_FLOAT_EQ(listRect.x1, 300);
    screen.ExpectPicture(CtlTestReference("edit-auto-complete-open-list"));
    FrameDestroy(panel);
    screen.Tick();
}
