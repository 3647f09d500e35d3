// The options window and its pages on a recording device: the window's variants, pages,
// placement and customisation mode; every switch of the general page and its flag; the
// gamepad's cursor speed; the graphics page's modes, confirmation and revert; and the
// advanced dialog's dirty bits, post-processing, gamma and auto-detect.

#include "Client/AgentView/AvPrefs.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Dialog/DlgOptAdvanced.h"
#include "Client/Ui/Dialog/DlgOptGamepad.h"
#include "Client/Ui/Dialog/DlgOptGeneral.h"
#include "Client/Ui/Dialog/DlgOptGraphics.h"
#include "Client/Ui/Dialog/DlgOptPage.h"
#include "Client/Ui/Dialog/DlgOptions.h"
#include "Client/Ui/Dialog/DlgTimeout.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiInput.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiRoot.h"
#include "Client/Ui/UiTestHome.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/MapApi.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestGrDevice.h"

#include <vector>

namespace {

struct Mode {
    uint32_t width, height, bits, rate;
};

std::vector<Mode> s_modes;

bool EnumModes(void*, uint32_t index, uint32_t* width, uint32_t* height, uint32_t* bits, uint32_t* rate) {
    if (index >= s_modes.size())
        return false;
    *width = s_modes[index].width;
    *height = s_modes[index].height;
    *bits = s_modes[index].bits;
    *rate = s_modes[index].rate;
    return true;
}

std::vector<uintptr_t> s_customize;

void RecordCustomize(void*, uint32_t, uintptr_t on, uintptr_t) {
    s_customize.push_back(on);
}

class DlgOptionsTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        // The general page decodes each language's name in that language, as the program
        // has every language's files: here they all share the test file.
        const char16_t* paths[] = {m_path.c_str()};
        for (uint32_t language = 1; language < DLG_OPT_NATIVE_LANGUAGES; ++language)
            TextSetLanguageFiles(language, 1, paths);
        // The pages store preferences from this thread: its context's clock must run.
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, DLG_OPT_METRIC_WIDTH, 1024);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, DLG_OPT_METRIC_HEIGHT, 768);
        s_modes = {{1024, 768, 32, 60}, {1280, 1024, 32, 75}, {1280, 1024, 32, 60}};
        IDlgOptGraphicsSetEnumMode(EnumModes, nullptr);
        IDlgOptionsResetRememberedPage();
        IGcApiSetHomeRegion(0);
        IUiLoadInputSettingsText(u"\xFEFF" u"GamepadCursorSpeeds=0.5,1.5,2\r\n");
        s_customize.clear();
        FrameRegisterMessage(UI_MSG_CUSTOMIZE_MODE, RecordCustomize, nullptr);
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_CUSTOMIZE_MODE, RecordCustomize, nullptr);
        IDlgOptGraphicsSetEnumMode(nullptr, nullptr);
        IUiLoadInputSettingsText(u"\xFEFF");
        ParamSetValue(PARAM_FPS, 0);
        IFrameDestroyRoot();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }

    uint32_t Open(uint32_t style = DLG_OPTIONS_STYLE_FULL) {
        uint32_t window = DlgOptionsCreate(m_parent, style, 0);
        EXPECT_TRUE(FrameIsValid(window));
        return window;
    }
    static uint32_t Tabs(uint32_t window) { return FrameGetChild(window, DLG_OPTIONS_CHILD_TABS); }
    static int32_t CurrentPage(uint32_t window) {
        int32_t page = -1;
        FrameSendMessage(Tabs(window), CTL_PAGE_MSG_GET_CURRENT, 0, (uintptr_t)&page);
        return page;
    }
    // A control telling its page what the user did.
    static void Notify(uint32_t page, uint32_t child, uint32_t code, uintptr_t data = 0) {
        FrameNotify(FrameGetChild(page, child), code, data, 0);
    }
    // A list choice as the user makes it: the selection moves, then the list tells.
    static void Choose(uint32_t page, uint32_t child, int32_t index) {
        uint32_t list = FrameGetChild(page, child);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)index, 0);
        FrameNotify(list, CTL_DROP_LIST_NOTIFY_SELECT, (uintptr_t)index, 0);
    }
    static bool Checked(uint32_t page, uint32_t child) {
        int checked = 0;
        FrameSendMessage(FrameGetChild(page, child), CTL_BTN_MSG_GET_CHECKED, 0, (uintptr_t)&checked);
        return checked != 0;
    }
    static int32_t Selection(uint32_t page, uint32_t child) {
        return CtlDropListGetSelection(FrameGetChild(page, child));
    }
    static int32_t SliderValue(uint32_t page, uint32_t child) {
        int32_t value = -1;
        FrameSendMessage(FrameGetChild(page, child), CTL_SLIDER_MSG_GET_VALUE, 0, (uintptr_t)&value);
        return value;
    }
    static uint32_t Metric(uint32_t mode, uint32_t metric) { return GrDeviceGetModeMetric(nullptr, mode, metric); }

    UiTestHome m_home{"DlgOptions"};  // the installed territory the language checks read
};

// ---- The window

TEST_F(DlgOptionsTest, PregameVariantDisablesKeysAndCustomisationAndKeepsItsPlacementInItsOwnRecord) {
    uint32_t window = Open(DLG_OPTIONS_STYLE_FULL | DLG_OPTIONS_STYLE_PREGAME);
    for (int32_t page = DLG_OPTIONS_PAGE_GENERAL; page <= DLG_OPTIONS_PAGE_CUSTOMIZE; ++page)
        EXPECT_EQ(CtlPageIsPageEnabled(Tabs(window), page), page < DLG_OPTIONS_PAGE_KEYS) << page;
    FrameSetRectEx(window, {100, 50}, {400, 300}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameLayoutPass();
    IFrameSendMessage(IFrameGet(window), FRAME_MSG_MOVE_END, 0, 0);
    Vec2 position, size;
    FrameGetScreenInfo(window, &position, &size, nullptr, nullptr);
    const PrefWindow* pregame = PrefGetWindow(DLG_OPTIONS_PREF_WINDOW_PREGAME);
    EXPECT_EQ(pregame->flags & ~0x41u, DLG_OPTIONS_WINDOW_SAVED);
    EXPECT_FLOAT_EQ(pregame->left, position.x);
    EXPECT_FLOAT_EQ(pregame->bottom, position.y);
    EXPECT_FLOAT_EQ(pregame->right - pregame->left, size.x);
    EXPECT_FLOAT_EQ(pregame->top - pregame->bottom, size.y);
    EXPECT_NE(PrefGetWindow(DLG_OPTIONS_PREF_WINDOW)->flags & ~0x41u, DLG_OPTIONS_WINDOW_SAVED);
}

TEST_F(DlgOptionsTest, TheTitleNamesTheFirstKeyThatOpensTheWindow) {
    struct Case {
        const char* name;
        std::vector<uint32_t> bound;  // key codes remapped to the window's key action
        std::u16string hotkey;
    };
    const Case cases[] = {
        {"one key", {'O'}, u"O"},
        {"the lowest key code of two", {'P', 'K'}, u"K"},
        {"no key", {}, u""},
    };
    // A printable key is named by its character through text 8 ("%str1%").
    CTestTextFileWriter writer;
    for (uint32_t id = 0; id < STRINGS_PER_FILE; ++id)
        writer.AddUtf16(id == 8 ? u"%str1%" : u"text " + std::u16string(1, (char16_t)(u'A' + id)));
    m_loader.AddFile(m_path, writer.Bytes()).present = false;
    std::vector<uint32_t> saved(FRAME_KEY_REMAP_ENTRIES);
    FrameGetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, saved.data());
    for (const Case& c : cases) {
        std::vector<uint32_t> remap(FRAME_KEY_REMAP_ENTRIES);
        for (uint32_t k = 0; k < FRAME_KEY_REMAP_ENTRIES; ++k)
            remap[k] = saved[k] == UI_KEY_OPTIONS ? k : saved[k];
        for (uint32_t k : c.bound)
            remap[k] = UI_KEY_OPTIONS;
        FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
        uint32_t window = Open();
        Arrive();
        EXPECT_EQ(std::u16string(FrameGetHotkeyText(window)), c.hotkey) << c.name;
        FrameDestroy(window);
    }
    // A binding changed while the window is open shows at once; unbound, the text goes.
    uint32_t window = Open();
    std::vector<uint32_t> remap(FRAME_KEY_REMAP_ENTRIES);
    FrameGetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
    remap['J'] = UI_KEY_OPTIONS;
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
    for (int i = 0; i < 4; ++i)
        TextCacheTick(200);
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(window)), u"J");
    remap['J'] = 'J';
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
    for (int i = 0; i < 4; ++i)
        TextCacheTick(200);
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(window)), u"");
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, saved.data());
}

TEST_F(DlgOptionsTest, OnlyASavedRecordMovesTheWindowAndAnUnusableOneIsIgnored) {
    struct Case {
        uint32_t flags;
        float left, top, right, bottom;
        bool placed;
    };
    const Case cases[] = {
        {2, 10, 500, 410, 200, false},
        {3, 10, 500, 410, 200, false},
        {12, 10, 500, 410, 200, true},
        {13, 10, 500, 410, 200, true},
        {12, 10, 100, 410, 200, false},  // top below bottom
        {12, 10, NAN, 410, 200, false},
    };
    for (const Case& c : cases) {
        PrefWindow record = {c.flags, c.left, c.top, c.right, c.bottom};
        PrefSetWindow(DLG_OPTIONS_PREF_WINDOW, &record);
        uint32_t window = Open();
        FramePlacement placement = {};
        FrameGetPlacement(window, &placement);
        EXPECT_EQ((placement.flags & (FRAME_PLACE_LEFT | FRAME_PLACE_TOP)) == (FRAME_PLACE_LEFT | FRAME_PLACE_TOP),
                  c.placed)
            << c.flags << " " << c.top;
        FrameDestroy(window);
    }
}

TEST_F(DlgOptionsTest, RememberedPageSurvivesAReopenAndCustomisationModeFollowsItsPage) {
    uint32_t window = Open();
    EXPECT_EQ(CurrentPage(window), DLG_OPTIONS_PAGE_GENERAL);
    FrameNotify(Tabs(window), CTL_PAGE_NOTIFY_SELECT, DLG_OPTIONS_PAGE_CUSTOMIZE, 0);
    FrameNotify(Tabs(window), CTL_PAGE_NOTIFY_SELECT, DLG_OPTIONS_PAGE_GRAPHICS, 0);
    EXPECT_EQ(s_customize, (std::vector<uintptr_t>{0, 1, 0}));
    FrameDestroy(window);
    window = Open();
    EXPECT_EQ(CurrentPage(window), DLG_OPTIONS_PAGE_GRAPHICS);
    FrameDestroy(window);

    // The customise variant opens on its page with the mode on, and leaves the memory alone.
    s_customize.clear();
    window = Open(DLG_OPTIONS_STYLE_FULL | DLG_OPTIONS_STYLE_CUSTOMIZE);
    EXPECT_EQ(CurrentPage(window), DLG_OPTIONS_PAGE_CUSTOMIZE);
    FrameNotify(Tabs(window), CTL_PAGE_NOTIFY_SELECT, DLG_OPTIONS_PAGE_SOUND, 0);
    EXPECT_EQ(s_customize, (std::vector<uintptr_t>{1, 0}));
    EXPECT_EQ(DlgOptionsGetRememberedPage(), DLG_OPTIONS_PAGE_GRAPHICS);
    FrameDestroy(window);

    // A remembered page whose tab is disabled is not opened.
    IDlgOptionsResetRememberedPage();
    window = Open();
    FrameNotify(Tabs(window), CTL_PAGE_NOTIFY_SELECT, DLG_OPTIONS_PAGE_KEYS, 0);
    FrameDestroy(window);
    window = Open(DLG_OPTIONS_STYLE_FULL | DLG_OPTIONS_STYLE_PREGAME);
    EXPECT_NE(CurrentPage(window), DLG_OPTIONS_PAGE_KEYS);
}

// ---- General page

TEST_F(DlgOptionsTest, EveryCheckBoxShowsAndSetsItsFlagInvertedWhereItSaysSo) {
    IGcApiSetHomeRegion(1);  // the ratings box exists only there
    uint32_t page = DlgOptionsGetPage(Open(), DLG_OPTIONS_PAGE_GENERAL);
    ASSERT_TRUE(page);
    for (unsigned i = 0; i < DLG_OPT_GENERAL_CHECK_COUNT; ++i) {
        const DlgOptCheckRow& row = DLG_OPT_GENERAL_CHECKS[i];
        SCOPED_TRACE(testing::Message() << "child " << row.child << " flag " << row.flag);
        ASSERT_TRUE(FrameGetChild(page, row.child));
        EXPECT_EQ(Checked(page, row.child), PrefGetFlag(row.flag) != row.inverted);
        Notify(page, row.child, DLG_OPT_NOTIFY_CHECKED);
        EXPECT_EQ(PrefGetFlag(row.flag), !row.inverted);
        Notify(page, row.child, DLG_OPT_NOTIFY_UNCHECKED);
        EXPECT_EQ(PrefGetFlag(row.flag), row.inverted);
    }
}

TEST_F(DlgOptionsTest, RatingsBoxOnlyInItsRegionAndFilterListDisabledWhereTheFilterIsForced) {
    struct Case {
        uint32_t region;
        bool ratings;
        bool filterEnabled;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{5, false, false}, Case{6, false, false}}) {
        IGcApiSetHomeRegion(c.region);
        uint32_t window = Open();
        uint32_t page = DlgOptionsGetPage(window, DLG_OPTIONS_PAGE_GENERAL);
        EXPECT_EQ(FrameGetChild(page, DLG_OPT_GENERAL_CHILD_KOREAN_RATINGS) != 0, c.ratings) << c.region;
        EXPECT_EQ(FrameIsEnabled(FrameGetChild(page, DLG_OPT_GENERAL_CHILD_FILTER)), c.filterEnabled) << c.region;
        FrameDestroy(window);
    }
}

TEST_F(DlgOptionsTest, ListsAndSlidersStoreTheirValues) {
    uint32_t page = DlgOptionsGetPage(Open(), DLG_OPTIONS_PAGE_GENERAL);
    Choose(page, DLG_OPT_GENERAL_CHILD_CLOCK, 2);
    EXPECT_EQ(PrefGetValue(39), 2u);
    Choose(page, DLG_OPT_GENERAL_CHILD_SCENE, 1);
    EXPECT_EQ(PrefGetValue(43), 1u);
    Choose(page, DLG_OPT_GENERAL_CHILD_FILTER, 0);
    EXPECT_EQ(PrefGetChatFilterLevel(), 0u);
    Choose(page, DLG_OPT_GENERAL_CHILD_FILTER, 2);
    EXPECT_EQ(PrefGetChatFilterLevel(), 2u);
    Notify(page, DLG_OPT_GENERAL_CHILD_FLOATER, CTL_SLIDER_NOTIFY_RELEASED, 33);
    EXPECT_EQ(PrefGetValue(7), 33u);
    Notify(page, DLG_OPT_GENERAL_CHILD_FOV, CTL_SLIDER_NOTIFY_RELEASED, 60);
    EXPECT_EQ(PrefGetValue(35), 60u);
    // Dragging alone stores nothing.
    Notify(page, DLG_OPT_GENERAL_CHILD_ROTATE, CTL_SLIDER_NOTIFY_CHANGED, 150);
    EXPECT_NE(PrefGetValue(36), 150u);
    Notify(page, DLG_OPT_GENERAL_CHILD_ROTATE, CTL_SLIDER_NOTIFY_RELEASED, 150);
    EXPECT_EQ(PrefGetValue(36), 150u);
}

TEST_F(DlgOptionsTest, LanguageListsStayDisabledUntilAllNativeNamesAreDecoded) {
    uint32_t page = DlgOptionsGetPage(Open(), DLG_OPTIONS_PAGE_GENERAL);
    uint32_t text = FrameGetChild(page, DLG_OPT_GENERAL_CHILD_LANGUAGE);
    uint32_t audio = FrameGetChild(page, DLG_OPT_GENERAL_CHILD_LANGUAGE_AUDIO);
    FrameCancelTextDecodes(page);
    // Out-of-range indices and empty names count for nothing.
    for (int32_t index : {-1, 11, 40}) {
        FrameTextDecoded decoded = {index, u"X"};
        IFrameSendMessage(IFrameGet(page), FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
    }
    FrameTextDecoded empty = {3, u""};
    IFrameSendMessage(IFrameGet(page), FRAME_MSG_TEXT_DECODED, (uintptr_t)&empty, 0);
    for (int32_t index = 0; index < (int32_t)DLG_OPT_NATIVE_LANGUAGES; ++index) {
        EXPECT_FALSE(FrameIsEnabled(text)) << index;
        EXPECT_FALSE(FrameIsEnabled(audio)) << index;
        FrameTextDecoded decoded = {index, u"Name"};
        IFrameSendMessage(IFrameGet(page), FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
    }
    EXPECT_TRUE(FrameIsEnabled(text));
    EXPECT_TRUE(FrameIsEnabled(audio));
    EXPECT_GE(CtlDropListGetCount(audio), 1u);
    EXPECT_EQ(CtlDropListGetItemData(audio, 0), DLG_OPT_AUDIO_SAME_AS_TEXT);
}

TEST_F(DlgOptionsTest, ARefusedTextLanguageReselectsTheCurrentOneSilently) {
    UiLanguageSet(0, LANGUAGE_USE_TEXT);
    uint32_t page = DlgOptionsGetPage(Open(), DLG_OPTIONS_PAGE_GENERAL);
    FrameCancelTextDecodes(page);
    for (int32_t index = 0; index < (int32_t)DLG_OPT_NATIVE_LANGUAGES; ++index) {
        FrameTextDecoded decoded = {index, u"Name"};
        IFrameSendMessage(IFrameGet(page), FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
    }
    uint32_t list = FrameGetChild(page, DLG_OPT_GENERAL_CHILD_LANGUAGE);
    ASSERT_GE(CtlDropListGetCount(list), 2u);
    int32_t current = CtlDropListGetSelection(list);
    ASSERT_GE(current, 0);
    EXPECT_EQ(CtlDropListGetItemData(list, (uint32_t)current), 0);
    // An item whose language no check allows (a damaged list entry): refused as invalid.
    int32_t other = current == 0 ? 1 : 0;
    CtlDropListSetItemData(list, (uint32_t)other, 40);
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    unsigned framesBefore = 0;
    for (uint32_t child = FrameGetRelative(root, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(root, FRAME_RELATION_NEXT_SIBLING, child))
        ++framesBefore;
    Choose(page, DLG_OPT_GENERAL_CHILD_LANGUAGE, other);
    EXPECT_EQ(CtlDropListGetSelection(list), current);
    EXPECT_EQ(UiLanguageGet(LANGUAGE_USE_TEXT), 0);
    unsigned framesAfter = 0;
    for (uint32_t child = FrameGetRelative(root, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(root, FRAME_RELATION_NEXT_SIBLING, child))
        ++framesAfter;
    EXPECT_EQ(framesAfter, framesBefore);  // no error box
    IUiLanguageReset();
}

TEST_F(DlgOptionsTest, OnlyStoreAndAudioOnlyRefusalsShowABox) {
    for (uint32_t reason : {0u, 2u, 4u})
        EXPECT_EQ(DlgOptReportLanguageRefusal(reason, 1), 0u) << reason;
    for (uint32_t reason : {1u, 3u}) {
        uint32_t box = DlgOptReportLanguageRefusal(reason, 7);
        EXPECT_TRUE(FrameIsValid(box)) << reason;
        FrameDestroy(box);
    }
}

// ---- Gamepad page

TEST_F(DlgOptionsTest, CursorSpeedPresetsAndSliderAgree) {
    const UiInputSettings* settings = UiInputGetSettings();
    for (unsigned preset = 0; preset < 3; ++preset)
        EXPECT_EQ(DlgOptGamepadPresetFor(UiInputSpeedToSlider(settings->cursorSpeeds[preset])), (int32_t)preset);
    EXPECT_EQ(DlgOptGamepadPresetFor(UiInputSpeedToSlider(0.75f)), DLG_OPT_GAMEPAD_PRESET_CUSTOM);
}

TEST_F(DlgOptionsTest, NoStoredCursorSpeedTakesTheDefaultAndPresetsStoreTheirs) {
    PrefSetValue(DLG_OPT_PREF_CURSOR_SPEED, 0);
    uint32_t page = FrameCreate(m_parent, 0, 7, DlgOptGamepadProc, 0, nullptr);
    int32_t expected = UiInputSpeedToSlider(UiInputGetDefaultCursorSpeed());
    EXPECT_EQ(PrefGetValue(DLG_OPT_PREF_CURSOR_SPEED), (uint32_t)expected);
    const UiInputSettings* settings = UiInputGetSettings();
    Choose(page, DLG_OPT_GAMEPAD_CHILD_PRESET, 2);
    int32_t fast = UiInputSpeedToSlider(settings->cursorSpeeds[2]);
    EXPECT_EQ(PrefGetValue(DLG_OPT_PREF_CURSOR_SPEED), (uint32_t)fast);
    EXPECT_EQ(SliderValue(page, DLG_OPT_GAMEPAD_CHILD_SLIDER), fast);
    // The slider moved to preset 0's value selects it.
    int32_t slow = UiInputSpeedToSlider(settings->cursorSpeeds[0]);
    Notify(page, DLG_OPT_GAMEPAD_CHILD_SLIDER, CTL_SLIDER_NOTIFY_RELEASED, (uintptr_t)slow);
    EXPECT_EQ(Selection(page, DLG_OPT_GAMEPAD_CHILD_PRESET), 0);
    EXPECT_EQ(PrefGetValue(DLG_OPT_PREF_CURSOR_SPEED), (uint32_t)slow);
}

// ---- Graphics page

TEST(DlgOptModeListTest, KeepsOnlyLargeTrueColourModesGroupedBySizeWithEveryRate) {
    s_modes = {
        {1280, 1024, 32, 75}, {1024, 768, 16, 60}, {640, 480, 32, 60}, {1024, 599, 32, 60}, {799, 600, 32, 60},
        {1280, 1024, 32, 60}, {1024, 768, 32, 60}, {1280, 1024, 32, 60}, {1280, 960, 24, 85},
    };
    DlgOptModeList list;
    DlgOptBuildModeList(EnumModes, nullptr, &list);
    ASSERT_EQ(list.entries.size(), 6u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.entries[i].mode, GR_MODE_WINDOWED);
        EXPECT_EQ(list.entries[i].variant, i);
        EXPECT_EQ(list.entries[i].refreshCount, 1u);
        EXPECT_EQ(list.refresh[list.entries[i].firstRefresh], 0u);
    }
    struct Expect {
        uint32_t width, height;
        std::vector<uint32_t> rates;
    };
    const Expect expected[] = {{1024, 768, {60}}, {1280, 960, {85}}, {1280, 1024, {60, 60, 75}}};
    for (unsigned i = 0; i < 3; ++i) {
        const DlgOptModeEntry& entry = list.entries[3 + i];
        EXPECT_EQ(entry.mode, GR_MODE_FULL_SCREEN);
        EXPECT_EQ(entry.width, expected[i].width);
        EXPECT_EQ(entry.height, expected[i].height);
        std::vector<uint32_t> rates(list.refresh.begin() + entry.firstRefresh,
                                    list.refresh.begin() + entry.firstRefresh + entry.refreshCount);
        EXPECT_EQ(rates, expected[i].rates);
    }
    EXPECT_EQ(DlgOptFindModeEntry(list, GR_MODE_WINDOWED, 2, 0, 0), 2);
    EXPECT_EQ(DlgOptFindModeEntry(list, GR_MODE_FULL_SCREEN, 0, 1280, 960), 4);
    EXPECT_EQ(DlgOptFindModeEntry(list, GR_MODE_FULL_SCREEN, 0, 1600, 1200), -1);
}

TEST(DlgOptModeListTest, AnEnumerationThatNeverEndsIsCut) {
    auto endless = [](void*, uint32_t index, uint32_t* width, uint32_t* height, uint32_t* bits, uint32_t* rate) {
        *width = 800 + index % 7 * 100;
        *height = 600;
        *bits = 32;
        *rate = 60;
        return true;
    };
    DlgOptModeList list;
    DlgOptBuildModeList(endless, nullptr, &list);
    EXPECT_EQ(list.entries.size(), 3u + 7u);
    EXPECT_EQ(list.refresh.size(), 3u + DLG_OPT_MAX_DISPLAY_MODES);
}

TEST(DlgOptModeListTest, AntiAliasingOffersWhatTheDeviceAndTheRestrictionAllow) {
    struct Case {
        uint32_t caps;
        bool postProcess;
        bool restricted;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {0, true, false, {0}},
        {0x40000, true, false, {0, 1}},
        {0x40000, false, false, {0}},
        {0x43c00, true, false, {0, 1, 2, 3, 4, 5}},
        {0x43c00, true, true, {0, 1}},
        {0x0c00, false, false, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        int32_t out[6];
        unsigned count = DlgOptMultiSampleValues(c.caps, c.postProcess, c.restricted, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + count), c.values) << std::hex << c.caps << " " << c.restricted;
    }
}

TEST_F(DlgOptionsTest, QualitySliderRowsSetEverySettingAndThePositionFollows) {
    for (int32_t level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        const DlgOptQualityRow& row = DLG_OPT_QUALITY_ROWS[level];
        DlgOptApplyQuality(level);
        EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), row.terrain);
        EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), row.reflections);
        EXPECT_EQ(AvPrefsGet(AV_PREF_SHADOW_QUALITY), row.shadows);
        for (uint32_t mode : {GR_MODE_WINDOWED, GR_MODE_FULL_SCREEN}) {
            EXPECT_EQ(Metric(mode, DLG_OPT_METRIC_SHADER_QUALITY), row.shaderQuality);
            EXPECT_EQ(Metric(mode, DLG_OPT_METRIC_FORCED_FILTERING), row.forcedFiltering);
            EXPECT_EQ(Metric(mode, DLG_OPT_METRIC_TEXTURE_LOD), row.textureLod);
        }
        EXPECT_EQ(PrefGetFlag(PREF_FLAG_POST_PROCESS), row.postProcess);
        EXPECT_EQ(PrefGetFlag(82), row.playerResolution);
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY), row.terrain);
        // Without a post-processing chain on this device levels 2 and 3 show as themselves.
        EXPECT_EQ(DlgOptQualityPosition(), level);
    }
}

TEST_F(DlgOptionsTest, WindowVariantChangeIsStoredWithoutConfirmation) {
    uint32_t page = FrameCreate(m_parent, 0, 5, DlgOptGraphicsProc, 0, nullptr);
    EXPECT_EQ(Selection(page, DLG_OPT_GRAPHICS_CHILD_RESOLUTION), 0);
    Choose(page, DLG_OPT_GRAPHICS_CHILD_RESOLUTION, 2);
    EXPECT_EQ(Metric(GR_MODE_WINDOWED, DLG_OPT_METRIC_WINDOW_VARIANT), 2u);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_SCREEN_BORDERLESS), 2u);
    EXPECT_FALSE(FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_CONFIRM));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_REFRESH)));
}

TEST_F(DlgOptionsTest, ResolutionChangeIsKeptOnlyWhenConfirmed) {
    uint32_t page = FrameCreate(m_parent, 0, 5, DlgOptGraphicsProc, 0, nullptr);
    // Entry 4 is 1280 x 1024 with the rates 60 and 75.
    Choose(page, DLG_OPT_GRAPHICS_CHILD_RESOLUTION, 4);
    EXPECT_EQ(GrDeviceGetMode(nullptr), GR_MODE_FULL_SCREEN);
    EXPECT_EQ(Metric(GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_WIDTH), 1280u);
    EXPECT_EQ(Metric(GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_REFRESH), 60u);
    uint32_t confirm = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_CONFIRM);
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_REFRESH)));
    FrameNotify(confirm, DLG_MSG_NOTIFY_BTN6, 0, 0);
    FrameDestroy(confirm);
    EXPECT_EQ(GrDeviceGetMode(nullptr), GR_MODE_FULL_SCREEN);

    // A later change left to run out comes back to the confirmed one.
    Choose(page, DLG_OPT_GRAPHICS_CHILD_REFRESH, 1);
    EXPECT_EQ(Metric(GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_REFRESH), 75u);
    confirm = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_CONFIRM);
    ASSERT_TRUE(confirm);
    IFrameTimerRun(0);
    IFrameTimerRun((float)DLG_OPT_CONFIRM_SECONDS + 1);
    EXPECT_FALSE(FrameIsValid(confirm));
    EXPECT_EQ(Metric(GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_REFRESH), 60u);
    EXPECT_EQ(Selection(page, DLG_OPT_GRAPHICS_CHILD_REFRESH), 0);
}

TEST_F(DlgOptionsTest, RevertRestoresTheAcceptedAntiAliasing) {
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, DLG_OPT_METRIC_CAPS, 0x43c00);
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_CAPS, 0x43c00);
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, DLG_OPT_METRIC_MULTISAMPLE, 2);  // value 3
    uint32_t page = FrameCreate(m_parent, 0, 5, DlgOptGraphicsProc, 0, nullptr);
    uint32_t list = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE);
    ASSERT_GE(Selection(page, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE), 0);
    EXPECT_EQ(CtlDropListGetItemData(list, (uint32_t)Selection(page, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE)), 3);
    Choose(page, DLG_OPT_GRAPHICS_CHILD_RESOLUTION, 4);
    uint32_t confirm = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_CONFIRM);
    ASSERT_TRUE(confirm);
    FrameNotify(confirm, DLG_TIMEOUT_NOTIFY_EXPIRED, 0, 0);
    EXPECT_EQ(GrDeviceGetMode(nullptr), GR_MODE_WINDOWED);
    EXPECT_EQ(Selection(page, DLG_OPT_GRAPHICS_CHILD_RESOLUTION), 0);
    EXPECT_EQ(CtlDropListGetItemData(list, (uint32_t)Selection(page, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE)), 3);
    EXPECT_EQ(Metric(GR_MODE_WINDOWED, DLG_OPT_METRIC_MULTISAMPLE), 2u);
}

TEST_F(DlgOptionsTest, AntiAliasingValueOneIsFxaaAndRestrictedFullScreenOffersTwo) {
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, DLG_OPT_METRIC_CAPS, 0x43c00);
    PrefSetFlag(PREF_FLAG_POST_PROCESS, true);
    uint32_t page = FrameCreate(m_parent, 0, 5, DlgOptGraphicsProc, 0, nullptr);
    uint32_t list = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE);
    ASSERT_EQ(CtlDropListGetCount(list), 6u);
    Choose(page, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE, 1);
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_POST_PROC_FXAA));
    Choose(page, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE, 3);
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_POST_PROC_FXAA));
    EXPECT_EQ(Metric(GR_MODE_WINDOWED, DLG_OPT_METRIC_MULTISAMPLE), 2u);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_MULTI_SAMPLE), 2);
    FrameDestroy(page);

    GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_CAPS, 0x43c00);
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_NO_MULTISAMPLE, 1);
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_WIDTH, 1024);
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_HEIGHT, 768);
    GrDeviceSetMode(nullptr, GR_MODE_FULL_SCREEN);
    page = FrameCreate(m_parent, 0, 5, DlgOptGraphicsProc, 0, nullptr);
    list = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_MULTISAMPLE);
    ASSERT_EQ(CtlDropListGetCount(list), 2u);
    EXPECT_EQ(CtlDropListGetItemData(list, 1), 1);
}

TEST_F(DlgOptionsTest, AFailedValidationShowsTheMessageAndReverts) {
    uint32_t page = FrameCreate(m_parent, 0, 5, DlgOptGraphicsProc, 0, nullptr);
    // The driver refuses the new mode: once when the page reads a metric back, once when it
    // validates.
    m_driver->Script(DDI_CMD_CHECK_DEVICE, DDI_RESULT_FAILED);
    m_driver->Script(DDI_CMD_CHECK_DEVICE, DDI_RESULT_FAILED);
    Choose(page, DLG_OPT_GRAPHICS_CHILD_RESOLUTION, 3);
    EXPECT_TRUE(FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_FAILED));
    EXPECT_FALSE(FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_CONFIRM));
    EXPECT_EQ(GrDeviceGetMode(nullptr), GR_MODE_WINDOWED);
    EXPECT_EQ(Selection(page, DLG_OPT_GRAPHICS_CHILD_RESOLUTION), 0);
}

TEST_F(DlgOptionsTest, InterfaceSizeListOffersTheLargestSizesOnlyWithTheFeatureAndStoresTheChoice) {
    uint32_t page = FrameCreate(m_parent, 0, 5, DlgOptGraphicsProc, 0, nullptr);
    uint32_t list = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_SCALE);
    EXPECT_EQ(CtlDropListGetCount(list), FeatureIsEnabled(FEATURE_LARGEST_FONTS) ? 6u : 4u);
    EXPECT_EQ(FrameIsEnabled(list), !FrameIsInterfaceSizeAuto());
    Notify(page, DLG_OPT_GRAPHICS_CHILD_DPI, DLG_OPT_NOTIFY_UNCHECKED);
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_DPI_SCALING));
    Notify(page, DLG_OPT_GRAPHICS_CHILD_DPI, DLG_OPT_NOTIFY_CHECKED);
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_DPI_SCALING));
}

// ---- Advanced dialog

TEST_F(DlgOptionsTest, FrameRateListIsDisabledByTheSwitch) {
    for (uint32_t fps : {0u, 30u}) {
        ParamSetValue(PARAM_FPS, fps);
        uint32_t dialog = FrameCreate(m_parent, 0, 6, DlgOptAdvancedProc, 0, nullptr);
        EXPECT_EQ(FrameIsEnabled(FrameGetChild(dialog, DLG_OPT_ADVANCED_CHILD_FPS)), fps == 0);
        FrameDestroy(dialog);
    }
}

TEST_F(DlgOptionsTest, TextureQualityIsWrittenOnlyThroughItsOwnList) {
    uint32_t dialog = FrameCreate(m_parent, 0, 6, DlgOptAdvancedProc, 0, nullptr);
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, DLG_OPT_METRIC_TEXTURE_LOD, 2);
    // The list still shows 0: another control's apply leaves the metric alone.
    Choose(dialog, DLG_OPT_ADVANCED_CHILD_TERRAIN, 1);
    EXPECT_EQ(Metric(GR_MODE_WINDOWED, DLG_OPT_METRIC_TEXTURE_LOD), 2u);
    Choose(dialog, DLG_OPT_ADVANCED_CHILD_TEXTURES, 1);  // data 1
    EXPECT_EQ(Metric(GR_MODE_WINDOWED, DLG_OPT_METRIC_TEXTURE_LOD), 1u);
    EXPECT_EQ(Metric(GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_TEXTURE_LOD), 1u);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_TEXTURE_LOD), 1u);
}

TEST_F(DlgOptionsTest, PostProcessingOffKeepsBloomAndSsaoFlags) {
    PrefSetFlag(PREF_FLAG_POST_PROC_BLOOM_HD, true);
    PrefSetFlag(PREF_FLAG_POST_PROC_SSAO, true);
    PrefSetFlag(PREF_FLAG_POST_PROCESS, true);
    uint32_t dialog = FrameCreate(m_parent, 0, 6, DlgOptAdvancedProc, 0, nullptr);
    CtlBtnSetChecked(FrameGetChild(dialog, DLG_OPT_ADVANCED_CHILD_POST_PROCESS), 0);
    Notify(dialog, DLG_OPT_ADVANCED_CHILD_POST_PROCESS, DLG_OPT_NOTIFY_UNCHECKED);
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_POST_PROCESS));
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_POST_PROC_BLOOM_HD));
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_POST_PROC_SSAO));
}

TEST_F(DlgOptionsTest, GammaSliderAndStoredGammaAgree) {
    struct Case {
        uint32_t fixed;
        int32_t slider;
    };
    for (const Case& c : {Case{0, 166}, Case{65536, 166}, Case{32768, 0}, Case{229376, 1000}, Case{131072, 500}})
        EXPECT_EQ(DlgOptGammaToSlider(c.fixed), c.slider) << c.fixed;
    EXPECT_EQ(DlgOptSliderToGamma(0), 32768u);
    EXPECT_EQ(DlgOptSliderToGamma(1000), 229376u);
    EXPECT_EQ(DlgOptSliderToGamma(500), 131072u);

    uint32_t dialog = FrameCreate(m_parent, 0, 6, DlgOptAdvancedProc, 0, nullptr);
    EXPECT_EQ(SliderValue(dialog, DLG_OPT_ADVANCED_CHILD_GAMMA), 166);
    FrameSendMessage(FrameGetChild(dialog, DLG_OPT_ADVANCED_CHILD_GAMMA), CTL_SLIDER_MSG_SET_VALUE, 500, 0);
    Notify(dialog, DLG_OPT_ADVANCED_CHILD_GAMMA, CTL_SLIDER_NOTIFY_CHANGED, 500);
    EXPECT_EQ(Metric(GR_MODE_FULL_SCREEN, DLG_OPT_METRIC_GAMMA), 131072u);
    EXPECT_EQ(Metric(GR_MODE_WINDOWED, DLG_OPT_METRIC_GAMMA), 131072u);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_FULLSCREEN_GAMMA), 131072u);
}

TEST_F(DlgOptionsTest, AutoDetectLeavesShadersAndFrameRateAndTurnsVsyncOn) {
    uint32_t dialog = FrameCreate(m_parent, 0, 6, DlgOptAdvancedProc, 0, nullptr);
    Choose(dialog, DLG_OPT_ADVANCED_CHILD_SHADERS, 0);  // data 1
    Choose(dialog, DLG_OPT_ADVANCED_CHILD_FPS, 2);
    Notify(dialog, DLG_OPT_ADVANCED_CHILD_AUTO_DETECT, CTL_BTN_NOTIFY_CLICKED);
    EXPECT_EQ(Selection(dialog, DLG_OPT_ADVANCED_CHILD_SHADERS), 0);
    EXPECT_EQ(Selection(dialog, DLG_OPT_ADVANCED_CHILD_FPS), 2);
    EXPECT_EQ(Metric(GR_MODE_WINDOWED, DLG_OPT_METRIC_SHADER_QUALITY), 1u);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 2);
    EXPECT_EQ(Metric(GR_MODE_WINDOWED, DLG_OPT_METRIC_VSYNC), 1u);
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_VERTICAL_SYNC));
    EXPECT_EQ(SliderValue(dialog, DLG_OPT_ADVANCED_CHILD_GAMMA), 166);
}

// ---- Pages in common

TEST_F(DlgOptionsTest, BurstOfSizeChangesCostsOneDeferredRelayout) {
    uint32_t page = FrameCreate(m_parent, 0, 7, DlgOptGeneralProc, 0, nullptr);
    IFrameNotify(IFrameGet(FrameGetChild(page, 7)), FRAME_NOTIFY_LAYOUT, 0, 0);
    IFrameNotify(IFrameGet(FrameGetChild(page, 8)), FRAME_NOTIFY_LAYOUT, 0, 0);
    EXPECT_EQ(IFrameTimerCount(page), 1u);
    // The header is no control: its size changes start nothing.
    IFrameTimerRun(0);
    EXPECT_EQ(IFrameTimerCount(page), 0u);
    IFrameNotify(IFrameGet(FrameGetChild(page, DLG_OPT_GENERAL_CHILD_HEADER)), FRAME_NOTIFY_LAYOUT, 0, 0);
    EXPECT_EQ(IFrameTimerCount(page), 0u);
}

}  // namespace
