// The information panel and the delete confirmation drawn on a whole screen (TestScreen,
// llvmpipe) against committed pictures (MG_UPDATE_PICTURES=1 writes them).

#include "Client/Ui/Char/UiChDialogs.h"
#include "Client/Ui/Char/UiChInfo.h"

#include "Client/Char/CharData.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstChapter.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/Game/Social/NameConfirm.h"
#include "Client/Ui/UiNameCreator.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace uictltest;

std::string Reference(const char* name) {
    return std::string(MG_UI_CHAR_TEST_DATA) + "/" + name + ".png";
}

struct Strings {
    std::vector<std::u16string> owned;
    std::vector<const char16_t*> table;
    Strings() {
        const uint32_t map = ConstMissionGetClientData(248)->name;
        const std::pair<uint32_t, std::u16string> texts[] = {
            {3, u"..."},
            {10, u""},
            {11, u""},
            {UI_CH_INFO_TEXT_NAME, u"%str1%"},
            {UI_CH_INFO_TEXT_LOCATION, u"Last seen: %str1%"},
            {UI_CH_INFO_TEXT_ROLE_PLAY, u"Role-playing character"},
            {UI_CH_INFO_TEXT_PVP, u"PvP character"},
            {UI_CH_INFO_TEXT_LEVEL, u"Level %num1%"},
            {UI_CH_INFO_TEXT_INVALID, u"Summary invalid"},
            {UI_CH_INFO_TEXT_TWO_PROFESSIONS, u"%str1%/%str2%"},
            {ConstCharGetProfessionTextId(2), u"Ranger"},
            {ConstCharGetProfessionTextId(5), u"Mesmer"},
            {ConstChapterGetValue2(2), u"Second Chapter"},
            {map, u"The Old Port"},
            {UI_CH_DELETE_TEXT_PROMPT, u"Type %str1% to delete the character."},
            {UI_CH_DELETE_TEXT_DELETE, u"Delete"},
            {UI_CH_DELETE_TEXT_CANCEL, u"Cancel"},
            {UI_CH_RENAME_TEXT_CANCEL, u"Cancel"},
            {UI_CH_RENAME_TEXT_OK, u"OK"},
            {UI_CH_PAID_TEXT_CREDITS, u"Renaming %str1% uses one of your %num1% rename credits."},
            {UI_CH_PAID_TEXT_CONFIRM_LABEL, u"Type the current name:"},
            {UI_CH_PAID_TEXT_NAME_LABEL, u"The new name:"},
            {UI_CH_PAID_TEXT_NO_CREDITS, u"No credits left"},
            {UI_CH_PAID_TEXT_HAS_CREDITS, u"Credits left"},
            {UI_CH_PAID_TEXT_NO_MATCH, u"The name does not match"},
            {UI_CH_PAID_TEXT_MATCH, u"The name matches"},
        };
        uint32_t count = 0;
        for (const auto& t : texts)
            count = std::max(count, t.first + 1);
        owned.assign(count, u"");
        for (const auto& t : texts)
            owned[t.first] = t.second;
        for (const std::u16string& s : owned)
            table.push_back(s.c_str());
    }
};

struct CharArchive {
    CharArchive() {
        data.MakeFolder("UiChScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        for (uint32_t id = UI_CTL_BTN_ART_CHECK_IMAGES; id <= UI_CTL_BTN_ART_SECOND_UP; ++id)
            WriteArt(a, id, Art({64, 32}, 0xFFA0A0A0, 0xFF404040), {64, 32});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

void AddCharacter() {
    CharSummary s = {};
    s.compositeWord = CharDataAppearanceMake(3, 2) | CharDataAppearanceMake(6, 1);
    s.stateValue = 2;
    s.secondProfession = 5;
    s.displayValue = 17;
    s.mapId = 248;
    s.statusValue = 0x6E657762;
    TArray<uint8_t> stored;
    CharSummaryWrite(s, &stored);
    TestCharEntry e;
    e.name = u"Abel Bryn";
    e.summary.assign((const char*)stored.Ptr(), stored.Count());
    EXPECT_TRUE(TestCharEntryAdd(e));
}

TEST_SCREEN(UiChScreenTest, ThePanelAndTheDeleteDialog) {
    CharArchive archive;
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    Strings strings;
    CtlTestLoadStrings(&loader, path, strings.table.data(), (uint32_t)strings.table.size(),
                       (uint32_t)strings.table.size());
    AddCharacter();
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    // The very first text request of the process waits on the string file: a hidden label
    // takes it.
    FrameShow(FrameCreate(root, 0, 1, CtlTextProc, (uintptr_t)TextBuildCoded(3), nullptr), false);
    screen.Tick();  // the root takes the screen's size
    const FrameBox screenBox = FrameGetFrameRect(root);
    const float w = screenBox.x1 - screenBox.x0, h = screenBox.y1 - screenBox.y0;
    ASSERT_GT(w, 0) << h;
    // Placed by hand (frame units run up from the bottom): the selection screen's form that
    // places them in the game is not part of the fixture.
    static const char16_t name[] = u"Abel Bryn";
    const uint32_t panel = FrameCreate(root, 0, 14, UiChInfoProc, (uintptr_t)name, u"Info");
    ASSERT_TRUE(panel);
    FrameSetRect(panel, {40, h - 220}, {320, 180});
    const uint32_t dialog = FrameCreate(root, 0x30, 15, UiChDeleteProc, (uintptr_t)name, nullptr);
    ASSERT_TRUE(dialog);
    FrameSetRect(dialog, {w / 2 - 150, 60}, {300, 160});
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(6);
    screen.ExpectPicture(Reference("char-info-and-delete"), 3, 400);
    // The name typed: Delete lights up.
    CtlEditSetText(FrameGetChild(dialog, NAME_CONFIRM_CHILD_EDIT), u"Abel Bryn");
    FrameNotify(FrameGetChild(dialog, NAME_CONFIRM_CHILD_EDIT), CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    screen.Tick(6);
    screen.ExpectPicture(Reference("char-delete-typed"), 3, 400);
    screen.Quit();
}

TEST_SCREEN(UiChScreenTest, ThePaidRenameDialog) {
    CharArchive archive;
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    Strings strings;
    CtlTestLoadStrings(&loader, path, strings.table.data(), (uint32_t)strings.table.size(),
                       (uint32_t)strings.table.size());
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    FrameShow(FrameCreate(root, 0, 1, CtlTextProc, (uintptr_t)TextBuildCoded(3), nullptr), false);
    screen.Tick();
    const FrameBox screenBox = FrameGetFrameRect(root);
    const float w = screenBox.x1 - screenBox.x0, h = screenBox.y1 - screenBox.y0;
    ASSERT_GT(w, 0) << h;
    static const char16_t name[] = u"Abel Bryn";
    const uint32_t dialog = FrameCreate(root, 0x30, 19, UiChPaidRenameProc, (uintptr_t)name, nullptr);
    ASSERT_TRUE(dialog);
    FrameSetRect(dialog, {w / 2 - 220, 40}, {440, h - 80});
    CtlEditSetText(FrameGetChild(dialog, UI_CH_PAID_CHILD_CONFIRM), u"Abel Bryn");
    FrameNotify(FrameGetChild(dialog, UI_CH_PAID_CHILD_CONFIRM), CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(6);
    screen.ExpectPicture(Reference("char-paid-rename"), 3, 400);
    screen.Quit();
}

}  // namespace
