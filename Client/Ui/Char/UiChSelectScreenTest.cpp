// The whole selection screen on a whole screen (TestScreen, llvmpipe) against a committed
// picture (MG_UPDATE_PICTURES=1 writes it): three characters of the network client's list as
// cards with live portraits of the box character, the selected one's information panel, the
// buttons and the shelf. A stand-in for the pre-game frame dresses and lights the previews as
// the pre-game does; a form places the children as the game's form file would.

#include "Client/Ui/Char/UiChSelect.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsData.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Char/UiChInfo.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSummary.h"
#include "Client/Ui/Char/UiChTestCharacter.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcCharList.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestScreen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace uichtest;
using namespace uictltest;

constexpr uint32_t PANEL_ART = 296984;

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
            {UI_CH_INFO_TEXT_LEVEL, u"Level %num1%"},
            {UI_CH_INFO_TEXT_TWO_PROFESSIONS, u"%str1%/%str2%"},
            {map, u"The Old Port"},
            {447, u"Create"},
            {448, u"Delete"},
            {449, u"Account"},
            {450, u"Log Out"},
            {451, u"Play"},
            {87533, u"Rename"},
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

// What the pre-game frame does with the slots the selection screen adds: each preview gets
// its character's look and a place, and every frame its update and the preview lights.
class CPregameStandIn : public CCtlInstance {
public:
    static std::vector<UiChModel*> s_models;
    void OnChildNotify(const FrameNotification& n) {
        if (n.code == UI_CH_SELECT_NOTIFY_CLEAR) {
            Clear();
        } else if (n.code == UI_CH_SELECT_NOTIFY_ADD_SLOT && n.data) {
            const UiChSelectAddSlot* add = (const UiChSelectAddSlot*)n.data;
            if (!add->model || !add->summary)
                return;
            add->model->AddRef();
            add->model->SetComposite(add->summary->appearance);
            add->model->SetPosition({0, 0, 0}, 0.35f * (float)s_models.size() - 0.35f);
            s_models.push_back(add->model);
        }
    }
    void OnDestroy() { Clear(); }
    static void Clear() {
        for (UiChModel* model : s_models)
            model->Release();
        s_models.clear();
    }
    static void Animate() {
        CompositeUpdate();
        std::vector<HGrModel> drawn;
        for (UiChModel* model : s_models)
            model->Update(1 / 60.0f, &drawn);
        if (!drawn.empty())
            UiCharModelLightsApply((uint32_t)drawn.size(), drawn.data());
    }
};
std::vector<UiChModel*> CPregameStandIn::s_models;

void AddCharacter(const char16_t* name, uint32_t mapId, uint32_t level) {
    TestCharEntry e;
    e.name = name;
    e.summary = TestCharSummary(Look(), 1, false, level, mapId);
    EXPECT_TRUE(TestCharEntryAdd(e));
}

TEST_SCREEN(UiChSelectScreenTest, ThreeCardsThePanelAndTheButtons) {
    TestDataArchive data;
    data.MakeFolder("UiChSelectScreen");
    ASSERT_TRUE(data.Open());
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    TestLogLines log;
    HArchive a = data.Get();
    for (uint32_t id = UI_CTL_BTN_ART_CHECK_IMAGES; id <= UI_CTL_BTN_ART_SECOND_UP; ++id)
        WriteArt(a, id, Art({64, 32}, 0xFFA0A0A0, 0xFF404040), {64, 32});
    WriteArt(a, PANEL_ART, Art({128, 128}, 0xFF8090A0, 0xC0202830), {128, 128});
    ASSERT_TRUE(WriteCharacter());
    ASSERT_TRUE(ParseComposites());
    const uint32_t known = UiChSelectorRegionBackground(ConstMissionGetClientData(248)->region);
    ASSERT_TRUE(TestModelWriteArchive(known, 0, Shaded({32, 32}, 0xFF2050C0, 0xFF102040)));
    ASSERT_TRUE(TestModelWriteArchive(UI_CH_CARD_BACKGROUND_UNKNOWN, 0, Shaded({32, 32}, 0xFFC06020, 0xFF402010)));
    ASSERT_TRUE(TestModelWriteArchive(UI_CH_CARD_EMPTY_FILE, 0, Shaded({32, 32}, 0xFF606060, 0xFF303030)));
    ASSERT_TRUE(TestModelWriteArchive(UI_CH_SHELF_FILE, 0, Shaded({64, 64}, 0xFF806040, 0xFF403020)));
    FileArchiveWaitCommitted(a);

    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    Strings strings;
    CtlTestLoadStrings(&loader, path, strings.table.data(), (uint32_t)strings.table.size(),
                       (uint32_t)strings.table.size());
    ParamSetFlag(PARAM_PREFRESETLOCAL, 1);
    PrefInit();
    GcCharListClear();
    AddCharacter(u"Abel Bryn", 248, 17);
    AddCharacter(u"Cora Dane", 900, 5);
    AddCharacter(u"Edda Fell", 248, 20);
    UiCharModelLightsAddRef();

    const uint32_t root = IFrameGetId(IFrameGetRoot());
    // The very first text request of the process waits on the string file: a hidden label
    // takes it.
    FrameShow(FrameCreate(root, 0, 1, CtlTextProc, (uintptr_t)TextBuildCoded(3), nullptr), false);
    screen.Tick();  // the root takes the screen's size
    const FrameBox box = FrameGetFrameRect(root);
    const int32_t w = (int32_t)(box.x1 - box.x0), h = (int32_t)(box.y1 - box.y0);
    ASSERT_GT(w, 0);
    const int32_t TOP_LEFT = (int32_t)(FRAME_FORM_CODE_CONTROL | FRAME_FORM_ANCHOR_TOP | FRAME_FORM_ANCHOR_LEFT);
    const FrameFormControl controls[] = {
        {UI_CH_SELECT_CHILD_SELECTOR, 0, 0, w, h, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_INFO, 24, 24, 300, 150, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_PLAY, w - 140, h - 60, 120, 32, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_CREATE, w - 270, h - 60, 120, 32, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_DELETE, 150, h - 60, 120, 32, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_LOGOUT, 20, h - 60, 120, 32, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_EDIT_ACCOUNT, 280, h - 60, 120, 32, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_STATUS, w - 140, h - 100, 120, 24, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_SORT, w - 220, 24, 200, 24, TOP_LEFT, 0, 0},
        {UI_CH_SELECT_CHILD_SLOT_COUNT, w - 220, 56, 200, 24, TOP_LEFT, 0, 0},
    };
    FrameRegisterForm(root, u"UiCharSelect", w, h, sizeof(controls) / sizeof(controls[0]), controls);
    const uint32_t pregame = FrameCreate(root, 0, 2, CtlInstanceProc<CPregameStandIn>, 0, u"UiPregame");
    FrameSetRect(pregame, {0, 0}, {box.x1 - box.x0, box.y1 - box.y0});
    const uint32_t select = FrameCreate(pregame, 0, 1, UiChSelectProc, 0, nullptr);
    ASSERT_TRUE(select);
    FrameSetRect(select, {0, 0}, {box.x1 - box.x0, box.y1 - box.y0});
    EXPECT_EQ(CPregameStandIn::s_models.size(), 3u);
    FrameSendMessage(select, UI_CH_SELECT_MSG_SET_FOCUS, (uintptr_t)u"Abel Bryn", 0);
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    for (unsigned tick = 0; tick < 90; ++tick) {
        CPregameStandIn::Animate();
        screen.Tick();
        if (tick == 30)
            IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    }
    EXPECT_NE(FrameGetChild(select, UI_CH_SELECT_CHILD_INFO), 0u) << "the panel of the selected character";
    for (UiChModel* model : CPregameStandIn::s_models)
        EXPECT_TRUE(ModelIsBuilt(model->Model()));
    screen.ExpectPicture(Reference("char-select-screen"), 3, 400);

    FrameDestroy(pregame);
    UiCharModelLightsRelease();
    CompositeShutdown();
    CompositeDataFree();
    ModelShutdown();
    PrefShutdown();
    ParamReset();
    GcCharListClear();
    screen.Quit();
}

}  // namespace
