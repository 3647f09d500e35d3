// The creation choice panel drawn on a whole screen (TestScreen, llvmpipe) against committed
// pictures (MG_UPDATE_PICTURES=1 writes them): its two picture cards with their captions
// mid-way through their turn-in, then settled with the second card under the pointer and the
// first, selected, in its border.

#include "Client/Ui/UiCharCreateChoice.h"

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/UiCardSelect.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

using namespace uictltest;

std::string Reference(const char* name) {
    return std::string(MG_UI_TEST_DATA) + "/" + name + ".png";
}

std::vector<const char16_t*> Strings() {
    std::vector<const char16_t*> strings(400, u"");
    strings[3] = u"...";
    strings[27] = u"Back";
    strings[28] = u"Next";
    strings[379] = u"Choose a character";
    strings[380] = u"Monsters";
    strings[382] = u"Players";
    return strings;
}

// The two cards' pictures: a red face and a blue one, each framed.
struct ChoiceArchive {
    ChoiceArchive() {
        data.MakeFolder("UiCharCreateChoiceScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, 164471, Art({64, 64}, 0xFFF0E0C0, 0xFFB03030), {64, 64});
        WriteArt(a, 164473, Art({64, 64}, 0xFFF0E0C0, 0xFF3050B0), {64, 64});
        // The border: its shine in the upper half, the frame in the lower.
        std::vector<uint32_t> border(64 * 64);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                border[y * 64 + x] = y < 32 ? ((x / 8) % 2 ? 0xFFFFFFFF : 0xFF808080) : 0xFFE0B040;
        WriteArt(a, 164397, border, {64, 64});
        for (uint32_t id = UI_CTL_BTN_ART_CHECK_IMAGES; id <= UI_CTL_BTN_ART_SECOND_UP; ++id)
            WriteArt(a, id, Art({64, 32}, 0xFFA0A0A0, 0xFF404040), {64, 32});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

TEST_SCREEN(UiCharCreateChoiceScreenTest, CardsTurnInAndOneIsHovered) {
    ChoiceArchive archive;
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    const std::vector<const char16_t*> strings = Strings();
    CtlTestLoadStrings(&loader, path, strings.data(), (uint32_t)strings.size(), 2048);
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    // The very first text request of the process waits on the string file and is never
    // answered within the test: a hidden label takes it.
    FrameShow(FrameCreate(root, 0, 1, CtlTextProc, (uintptr_t)TextBuildCoded(3), nullptr), false);
    const uint32_t panel = FrameCreate(root, 0, 2, UiCharCreateChoiceProc, 0, nullptr);
    ASSERT_TRUE(panel);
    // Placed by hand over the whole root (frame units run up from the bottom): the form that
    // places them in the game is not part of the fixture.
    screen.Tick();  // the root takes the screen's size
    const FrameBox screenBox = FrameGetFrameRect(root);
    const float w = screenBox.x1 - screenBox.x0, h = screenBox.y1 - screenBox.y0;
    ASSERT_GT(w, 0) << h;
    FrameSetRect(panel, {0, 0}, {w, h});
    FrameSetRect(FrameGetChild(panel, UI_CHAR_CREATE_CHOICE_CHILD_TITLE), {0, h - 80}, {w, 30});
    FrameSetRect(FrameGetChild(panel, UI_CHAR_CREATE_CHOICE_CHILD_CARDS), {0, 80}, {w, h - 170});
    FrameSetRect(FrameGetChild(panel, UI_CHAR_CREATE_CHOICE_CHILD_BACK), {20, 20}, {150, 40});
    FrameSetRect(FrameGetChild(panel, UI_CHAR_CREATE_CHOICE_CHILD_NEXT), {w - 170, 20}, {150, 40});
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(3);
    FrameSendMessage(FrameGetChild(panel, UI_CHAR_CREATE_CHOICE_CHILD_CARDS), UI_CARD_SELECT_MSG_RESTART, 0, 0);
    screen.Tick(12);
    screen.ExpectPicture(Reference("char-create-choice-turn-in"), 3, 400);
    screen.MouseMove(430, 250);  // over the second card
    screen.Advance(3);
    screen.ExpectPicture(Reference("char-create-choice-settled"), 3, 400);
    screen.Quit();
}

}  // namespace
