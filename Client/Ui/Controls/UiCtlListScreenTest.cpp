// The drop-list, edit and tooltip looks drawn on a whole screen (TestScreen, llvmpipe) against
// committed pictures (MG_UPDATE_PICTURES=1 writes them): fixture arts in a data archive of
// the test's own, texts from a string file of the test loader.

#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/UiTip.h"

#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

using namespace uictltest;

const char16_t* const STRINGS[] = {
    u"Low",
    u"Medium",
    u"High",
    u"Ultra",
    u"<b>Sword of the North</b><br>Damage 12-18<br>Requires 9 Strength",
};
constexpr uint32_t STRING_COUNT = sizeof(STRINGS) / sizeof(STRINGS[0]);

struct LookArchive {
    LookArchive() {
        data.MakeFolder("UiCtlListScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, UI_CTL_DROP_LIST_ART_OPEN, Art({128, 32}, 0xFFE0C080, 0xFF504030), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_ENABLED, Art({128, 32}, 0xFFA0A0A0, 0xFF303040), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_DISABLED, Art({128, 32}, 0xFF505050, 0xFF202020), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_POPUP, Art({32, 32}, 0xFFE0C080, 0xFF181818), {32, 32});
        WriteArt(a, UI_CTL_EDIT_ART_FIELD, Art({32, 16}, 0xFF707070, 0xFF101010), {32, 16});
        WriteArt(a, UI_CTL_EDIT_ART_FIELD_FOCUS, Art({32, 16}, 0xFF80C0FF, 0xFF101828), {32, 16});
        WriteArt(a, UI_CTL_TIP_FRAME_ART, Art({32, 32}, 0xFFD0D0D0, 0xF0202020), {32, 32});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

uint32_t Make(uint32_t parent, FrameProc proc, uint32_t style, float x, float y, float w, float h,
              uintptr_t param = 0) {
    const uint32_t frame = FrameCreate(parent, style, 0, proc, param, nullptr);
    FrameSetRectEx(frame, {x, y}, {w, h}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return frame;
}

void AddItems(uint32_t drop) {
    for (uint32_t id = 0; id < 4; ++id) {
        const std::u16string coded = TextBuildCoded(id);
        CtlDropListAddItem(drop, coded.c_str(), (int32_t)id);
    }
    FrameSendMessage(drop, CTL_DROP_LIST_MSG_SELECT, 1, 0);
}

void ArtsReady(std::initializer_list<uint32_t> arts) {
    for (uint32_t art : arts)
        ASSERT_NO_FATAL_FAILURE(ArtReady(art));
}

// A drop list closed, one disabled and one open; an edit with the focus, its caret and a
// selection, and one without; a tooltip of mark-up text.
TEST_SCREEN(UiCtlListScreenTest, DropListsEditsAndATooltip) {
    LookArchive archive;
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    CtlTestLoadStrings(&loader, path, STRINGS, STRING_COUNT);
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    const uint32_t closed = Make(root, UiCtlDropListProc, 0, 20, 420, 200, 32);
    AddItems(closed);
    const uint32_t disabled = Make(root, UiCtlDropListProc, 0, 20, 370, 200, 32);
    AddItems(disabled);
    FrameEnable(disabled, false);
    const uint32_t open = Make(root, UiCtlDropListProc, 0, 260, 420, 200, 32);
    AddItems(open);
    const uint32_t edit = Make(root, UiCtlEditProc, 0, 20, 250, 240, 30);
    CtlEditSetText(edit, u"Hello world");
    const uint32_t plain = Make(root, UiCtlEditProc, 0, 20, 200, 240, 30);
    CtlEditSetText(plain, u"Unfocused");
    Make(root, UiTipTextProc, 0, 300, 150, 300, 90, (uintptr_t)TextBuildCoded(4));
    // The very first request of the process waits on the string file's loading and is not
    // answered within the test; the texts asked for again, as a language switch does.
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(2);
    CtlDropListOpen(open);
    FrameSetFocus(edit);
    CtlEditSetSelection(edit, 6, 11);
    screen.Tick(2);
    ASSERT_TRUE(CtlDropListIsOpen(open));
    ASSERT_NO_FATAL_FAILURE(ArtsReady({UI_CTL_DROP_LIST_ART_OPEN, UI_CTL_DROP_LIST_ART_ENABLED,
                                       UI_CTL_DROP_LIST_ART_DISABLED, UI_CTL_DROP_LIST_ART_POPUP,
                                       UI_CTL_EDIT_ART_FIELD, UI_CTL_EDIT_ART_FIELD_FOCUS, UI_CTL_TIP_FRAME_ART}));
    screen.Tick(3);
    screen.ExpectPicture(Reference("list-edit-tip-looks"), 3, 64);
    screen.Quit();
}

}  // namespace
