// The district selector drawn on a whole screen (TestScreen, llvmpipe) against a committed
// picture (MG_UPDATE_PICTURES=1 writes it): the control's list of district choices beside its
// selection dialog, whose region list is open. The counts are unknown, so the dialog offers
// the best district and district 1.

#include "Client/Ui/Controls/UiCtlDistrict.h"

#include "Client/Lang/Lang.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

using namespace uictltest;

// The selector's texts by id; the others empty.
std::vector<const char16_t*> Strings() {
    std::vector<const char16_t*> strings(68170, u"");
    strings[3] = u"-";
    strings[24] = u"Cancel";
    strings[35] = u"OK";
    strings[68155] = u"Best";
    strings[68157] = u"District %num1%";
    strings[68159] = u"Chosen district";  // without the nested name and number
    strings[68160] = u"Region and language";
    strings[68161] = u"America";
    strings[68162] = u"Asia";
    strings[68163] = u"Europe";
    strings[68164] = u"International";
    strings[68165] = u"Choose...";
    const char16_t* const names[] = {u"English", u"Korean", u"French", u"German", u"Italian", u"Spanish",
                                     u"Chinese", u"Japanese", u"Polish", u"Russian", u"Other"};
    for (uint32_t language = 0; language < 11; ++language) {
        uint32_t id = LangGetNameId(language);
        if (id < strings.size())
            strings[id] = names[language];
    }
    return strings;
}

struct DistrictArchive {
    DistrictArchive() {
        data.MakeFolder("UiCtlDistrictScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, UI_CTL_DROP_LIST_ART_OPEN, Art({128, 32}, 0xFFE0C080, 0xFF504030), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_ENABLED, Art({128, 32}, 0xFFA0A0A0, 0xFF303040), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_DISABLED, Art({128, 32}, 0xFF505050, 0xFF202020), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_POPUP, Art({32, 32}, 0xFFE0C080, 0xFF181818), {32, 32});
        WriteArt(a, UI_CTL_DLG_ART_BUTTONS, Art({128, 16}, 0xFF101010, 0, 8), {128, 16});
        WriteArt(a, UI_CTL_DLG_ART_BORDER, Art({128, 128}, 0xFFE0E0E0, 0xFF404850), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_TITLE, Art({128, 32}, 0xFFC0A060, 0xFF605030), {128, 32});
        for (uint32_t art : {UI_CTL_DLG_ART_BODY_FIXED, UI_CTL_DLG_ART_BODY_BOTH, UI_CTL_DLG_ART_BODY_HEIGHT,
                             UI_CTL_DLG_ART_BODY_WIDTH, UI_CTL_DLG_ART_BODY_TINTED})
            WriteArt(a, art, Art({128, 128}, 0xFFA0A0A0, 0xFF303840), {128, 128});
        for (uint32_t art = UI_CTL_BTN_ART_CHECK_DISABLED; art <= UI_CTL_BTN_ART_PUSH_PUSHED; ++art)
            WriteArt(a, art, Art({32, 32}, 0xFFC0C0C0, 0xFF404040), {32, 32});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

TEST_SCREEN(UiCtlDistrictScreenTest, TheListBesideItsDialogWithTheRegionsOpen) {
    DistrictArchive archive;
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    const std::vector<const char16_t*> strings = Strings();
    CtlTestLoadStrings(&loader, path, strings.data(), (uint32_t)strings.size(), 100000);
    UiDistrictCountsCreate();
    IGcApiSetHomeRegion(0);
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    // The very first text request of the process waits on the string file and is never
    // answered within the test: a hidden label takes it.
    FrameShow(FrameCreate(root, 0, 1, CtlTextProc, (uintptr_t)TextBuildCoded(3), nullptr), false);
    const uint32_t ctl = FrameCreate(root, UI_CTL_DISTRICT_STYLE_FILL, 2, UiCtlDistrictProc, 0, nullptr);
    const UiDistrict current = {100, 0, 0, 0};
    FrameSendMessage(ctl, UI_CTL_DISTRICT_MSG_SET_CURRENT, (uintptr_t)&current, 0);
    FrameSetRect(ctl, {20, 420}, {260, 40});
    const uint32_t list = FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_LIST);
    // The last entry opens the dialog.
    FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, CtlDropListGetCount(list) - 1, 0);
    FrameNotify(list, CTL_DROP_LIST_NOTIFY_SELECT, 0, 0);
    const uint32_t dialog = FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG);
    ASSERT_TRUE(dialog);
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(3);
    const Vec2 size = FrameMeasure(dialog, {600, 400});
    FrameSetRect(dialog, {300, 200}, {size.x + 40, size.y});
    CtlDropListOpen(FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_REGION));
    screen.Tick(3);
    ASSERT_NO_FATAL_FAILURE(ArtReady(UI_CTL_DROP_LIST_ART_ENABLED));
    ASSERT_NO_FATAL_FAILURE(ArtReady(UI_CTL_DLG_ART_BORDER));
    screen.Tick(3);
    EXPECT_TRUE(CtlDropListIsOpen(FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_REGION)));
    screen.ExpectPicture(Reference("district-list-and-dialog"), 3, 64);
    UiDistrictCountsDestroy();
    screen.Quit();
}

}  // namespace
