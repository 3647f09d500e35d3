// The options window drawn on a whole screen (TestScreen, llvmpipe) against committed
// pictures (MG_UPDATE_PICTURES=1 writes them): the general page, the graphics page with its
// confirmation counting down, and the advanced graphics dialog. Fixture arts stand in for the
// game's and a string file of the test gives the labels.

#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/Dialog/DlgOptAdvanced.h"
#include "Client/Ui/Dialog/DlgOptGraphics.h"
#include "Client/Ui/Controls/UiCtlPlace.h"
#include "Client/Ui/Dialog/DlgCustomize.h"
#include "Client/Ui/Dialog/DlgDevText.h"
#include "Client/Ui/Dialog/DlgKey.h"
#include "Client/Ui/Game/GmViewCustomize.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/Dialog/DlgOptions.h"
#include "Client/Ui/UiScreen.h"
#include "Engine/Gr/Img/ImgTestPillow.h"
#include "Client/Ui/UiTestHome.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrDevice.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace uictltest;

// The labels the pictures show, by text id; every other id reads empty.
const std::map<uint32_t, const char16_t*> LABELS = {
    {1345, u"Options"}, {38697, u"General"}, {38700, u"Graphics"}, {38701, u"Sound"}, {38699, u"Keys"},
    {38698, u"Interface"}, {38702, u"General options"}, {1377, u"Language"}, {56290, u"Voices"},
    {1378, u"Chat filter"}, {78873, u"Clock"}, {79794, u"Start scene"}, {31686, u"Floater size"},
    {100272, u"Field of view"}, {100273, u"Camera turn"}, {1379, u"None"}, {78874, u"Local"}, {91, u"Hills"},
    {79621, u"Hide account"}, {78871, u"Lock compass"}, {1392, u"Mouse acts"}, {1393, u"Mouse walks"},
    {1394, u"Invert mouse"}, {76863, u"Short skill text"}, {100269, u"Friends only"}, {100271, u"Timestamps"},
    {55297, u"Effect tips"}, {55110, u"Hotkey tips"}, {100286, u"Fold bags"}, {100287, u"Show rarity"},
    {1476, u"Other names"}, {1478, u"Target names"}, {73529, u"Auto target"}, {73530, u"Auto select"},
    {1405, u"Highlight"}, {78225, u"Fade tags"}, {1415, u"Double tap"}, {55111, u"Keep windows"},
    {56289, u"Skill floaters"}, {79622, u"Pinning"}, {79623, u"Drag menu"}, {1349, u"Graphics"},
    {1350, u"Resolution"}, {1353, u"Refresh"}, {1364, u"Anti-aliasing"}, {1395, u"Interface size"},
    {79619, u"Follow DPI"}, {1357, u"Quality"}, {1358, u"Low"}, {1359, u"High"}, {1351, u"Window"},
    {1352, u"%str1%"}, {1355, u"Default"}, {1354, u"%num1% Hz"}, {1360, u"None"}, {1397, u"Auto"},
    {1373, u"Keep this display mode?"}, {1416, u"%str1% (%num1%)"}, {30, u"Revert"}, {1374, u"Keep"},
    {1366, u"Advanced"}, {1388, u"Terrain"}, {1383, u"Reflections"}, {1406, u"Textures"}, {1400, u"Shadows"},
    {44168, u"Shaders"}, {78865, u"Frame rate"}, {1368, u"Gamma"}, {1389, u"Low"}, {1384, u"None"},
    {1407, u"High"}, {1401, u"None"}, {44169, u"Low"}, {73189, u"Force filtering"}, {1365, u"Post effects"},
    {1369, u"Vertical sync"}, {94122, u"Sharp player"}, {78869, u"No detail fade"}, {1367, u"Auto-detect"},
    {79605, u"Gamepad"}, {1380, u"Mild"}, {1381, u"Strict"}, {92, u"Coast"}, {51763, u"Desert"},
    {57877, u"Isles"}, {78875, u"Server"}, {78876, u"Both"}, {1390, u"Medium"}, {1391, u"High"},
    {1385, u"Low"}, {1386, u"Medium"}, {1387, u"High"}, {1408, u"Medium"}, {1409, u"Low"}, {1402, u"Low"},
    {1403, u"Medium"}, {1404, u"High"}, {100274, u"Ultra"}, {44170, u"Medium"}, {44171, u"High"},
    {78866, u"30"}, {78867, u"60"}, {78868, u"90"}, {79610, u"Sharp interface"}, {79608, u"Bloom"},
    {79609, u"Ambient shade"}, {79607, u"Smoothing"}, {1361, u"2x"}, {1362, u"4x"}, {1363, u"8x"},
    // The key-binding page.
    {38703, u"Key bindings"}, {167, u"Actions"}, {169, u"Bound keys"}, {168, u"Press a key"}, {20, u"Bind"},
    {21, u"Unbind"}, {41930, u"Defaults"}, {41982, u"Revert"}, {1, u"Nothing captured"},
    {164, u"Now: %str1%"}, {165, u"unbound"}, {1417, u"Walk forward"}, {1418, u"Walks ahead while held."},
    {1421, u"Target %num1%"}, {50552, u"Screenshot"}, {80955, u"Map"}, {100298, u"Unnamed"},
    {1530, u"Escape"}, {1542, u"Up"}, {1585, u"Keypad 8"},
    // The customisation page and the text-style list.
    {8, u"%str1%"}, {38704, u"Customize"}, {758, u"Drag a frame to move it."}, {760, u"Arrow keys nudge it."}, {41, u"Sample text"},
};
constexpr uint32_t STRINGS_PER_FILE = 131072;

struct OptionsArchive {
    OptionsArchive() : home("DlgOptionsScreen") {
        data.MakeFolder("DlgOptionsScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, UI_CTL_DLG_ART_BUTTONS, Art({128, 16}, 0xFF101010, 0, 8), {128, 16});
        WriteArt(a, UI_CTL_DLG_ART_BORDER, Art({128, 128}, 0xFFE0E0E0, 0xFF404850), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_TITLE, Art({128, 32}, 0xFFC0A060, 0xFF605030), {128, 32});
        WriteArt(a, UI_CTL_DLG_ART_BODY_FIXED, Art({128, 128}, 0xFFA0A0A0, 0xFF303840), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_BODY_BOTH, Art({128, 128}, 0xFF607080, 0xFF283038), {128, 128});
        WriteArt(a, UI_CTL_BTN_ART_CHECK_IMAGES, Art({128, 32}, 0xFF000000, 0, 6), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_ENABLED, Art({128, 32}, 0xFFA0A0A0, 0xFF303040), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_DISABLED, Art({128, 32}, 0xFF505050, 0xFF202020), {128, 32});
        WriteArt(a, UI_CTL_SLIDER_ART_TRACK, Art({32, 16}, 0xFF909090, 0xFF202020), {32, 16});
        WriteArt(a, UI_CTL_SLIDER_ART_THUMB, Art({16, 16}, 0xFFE0C080, 0xFF806020), {16, 16});
        WriteArt(a, UI_CTL_TAB_PANEL_ART, Art({32, 32}, 0xFF708090, 0xFF202830), {32, 32});
        WriteArt(a, UI_CTL_BTN_ART_TAB_CHECKED, Art({32, 32}, 0xFFE0C080, 0xFF403020), {32, 32});
        WriteArt(a, UI_CTL_BTN_ART_TAB_UNCHECKED, Art({32, 32}, 0xFF808080, 0xFF202020), {32, 32});
        WriteArt(a, UI_CTL_BTN_ART_FIRST_UP, Art({32, 32}, 0xFFC0C0C0, 0xFF404040), {32, 32});
        FileArchiveWaitCommitted(a);
    }
    UiTestHome home;
    TestDataArchive data;
};

std::vector<std::u16string> s_strings;
// The text system keeps the path for as long as the screen lives.
std::u16string s_path;

void LoadLabels(CTestTextFileLoader* loader) {
    s_path = TestArchivePath(1000);
    const std::u16string& path = s_path;
    uint32_t last = LABELS.rbegin()->first;
    s_strings.assign(last + 1, u"");
    for (const auto& [id, text] : LABELS)
        s_strings[id] = text;
    std::vector<const char16_t*> texts;
    for (const std::u16string& s : s_strings)
        texts.push_back(s.c_str());
    CtlTestLoadStrings(loader, path, texts.data(), (uint32_t)texts.size(), STRINGS_PER_FILE);
    // The general page decodes each language's name in that language: they share the file.
    const char16_t* paths[] = {path.c_str()};
    for (uint32_t language = 1; language < 11; ++language)
        TextSetLanguageFiles(language, 1, paths);
}

// Every art read and every text decoded before the picture.
void Settle(TestScreen& screen) {
    for (int i = 0; i < 20; ++i)
        screen.Tick();
}

bool EnumModes(void*, uint32_t index, uint32_t* width, uint32_t* height, uint32_t* bits, uint32_t* rate) {
    static const uint32_t modes[][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
    if (index >= 3)
        return false;
    *width = modes[index][0];
    *height = modes[index][1];
    *bits = 32;
    *rate = 60;
    return true;
}

uint32_t OpenWindow(float width, float height) {
    PrefInit();
    IDlgOptGraphicsSetEnumMode(EnumModes, nullptr);
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t window = DlgOptionsCreate(root, DLG_OPTIONS_STYLE_FULL, 0);
    FrameSetRectEx(window, {10, 10}, {width, height}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return window;
}

void Close(TestScreen& screen) {
    IDlgOptGraphicsSetEnumMode(nullptr, nullptr);
    PrefShutdown();
    screen.Quit();
}

TEST_SCREEN(DlgOptionsScreenTest, TheGeneralPage) {
    OptionsArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 720;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    uint32_t window = OpenWindow(620, 700);
    Settle(screen);
    EXPECT_TRUE(FrameIsVisible(DlgOptionsGetPage(window, DLG_OPTIONS_PAGE_GENERAL)));
    screen.ExpectPicture(Reference("options-general"), 3, 64);
    Close(screen);
}

TEST_SCREEN(DlgOptionsScreenTest, TheGraphicsPageCountingDownItsConfirmation) {
    OptionsArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 720;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    uint32_t window = OpenWindow(620, 700);
    FrameSendMessage(FrameGetChild(window, DLG_OPTIONS_CHILD_TABS), CTL_PAGE_MSG_SELECT, DLG_OPTIONS_PAGE_GRAPHICS, 0);
    Settle(screen);
    uint32_t page = DlgOptionsGetPage(window, DLG_OPTIONS_PAGE_GRAPHICS);
    ASSERT_TRUE(page);
    // The largest full-screen entry, as the player picks it.
    uint32_t list = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_RESOLUTION);
    int32_t last = (int32_t)CtlDropListGetCount(list) - 1;
    FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)last, 0);
    FrameNotify(list, CTL_DROP_LIST_NOTIFY_SELECT, (uintptr_t)last, 0);
    uint32_t confirm = FrameGetChild(page, DLG_OPT_GRAPHICS_CHILD_CONFIRM);
    ASSERT_TRUE(confirm);
    screen.Advance(3.0f);
    Settle(screen);
    EXPECT_TRUE(FrameIsValid(confirm));
    screen.ExpectPicture(Reference("options-graphics-confirm"), 3, 64);
    Close(screen);
}

TEST_SCREEN(DlgOptionsScreenTest, TheAdvancedGraphicsDialog) {
    OptionsArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 720;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    PrefInit();
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t dialog = FrameCreate(root, 0, 0, DlgOptAdvancedProc, 0, u"Advanced");
    FrameSubclass(dialog, UiCtlDlgProc, UI_CTL_DLG_TITLE | UI_CTL_DLG_NO_CLOSE_KEYS);
    FrameSetRectEx(dialog, {20, 20}, {600, 660}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    Settle(screen);
    screen.ExpectPicture(Reference("options-advanced"), 3, 64);
    PrefShutdown();
    screen.Quit();
}

TEST_SCREEN(DlgOptionsScreenTest, TheKeyBindingPage) {
    OptionsArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 720;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    uint32_t window = OpenWindow(620, 700);
    FrameSendMessage(FrameGetChild(window, DLG_OPTIONS_CHILD_TABS), CTL_PAGE_MSG_SELECT, DLG_OPTIONS_PAGE_KEYS, 0);
    Settle(screen);
    uint32_t page = DlgOptionsGetPage(window, DLG_OPTIONS_PAGE_KEYS);
    ASSERT_TRUE(page);
    // A captured key: the key text says what it does now.
    FrameNotify(FrameGetChild(page, DLG_KEY_CHILD_CAPTURE), DLG_KEY_NOTIFY_CAPTURED, 9, 0);
    Settle(screen);
    screen.ExpectPicture(Reference("options-keys"), 3, 64);
    Close(screen);
}

// The shot's file, decoded by Pillow, is the frame on the screen within the JPEG's loss.
TEST_SCREEN(DlgOptionsScreenTest, AScreenshotIsTheScreenWithinTheJpegLoss) {
    OptionsArchive archive;
    std::filesystem::path pictures = TestMakeTempFolder("DlgOptionsShot");
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    TestScreenParams params;
    params.width = 640;
    params.height = 480;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    OpenWindow(600, 440);
    Settle(screen);
    UiScreenshotBegin(true);
    screen.Tick();
    std::vector<uint32_t> shown = screen.Picture();
    UiScreenshotTake();
    std::vector<uint32_t> decoded;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(TestPillowDecode(pictures / "Screens" / "tn001.jpg", &decoded, &width, &height));
    ASSERT_EQ(width, params.width);
    ASSERT_EQ(height, params.height);
    uint64_t total = 0;
    size_t far = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            int a = (int)((shown[i] >> shift) & 0xFF), b = (int)((decoded[i] >> shift) & 0xFF);
            int d = a > b ? a - b : b - a;
            total += (uint64_t)d;
            far += d > 32;
        }
    EXPECT_LT((double)total / (double)(shown.size() * 3), 3.0);
    EXPECT_LT(far, shown.size() * 3 / 100);
    unsetenv("XDG_PICTURES_DIR");
    std::filesystem::remove_all(pictures);
    Close(screen);
}

// Handles over fixture elements: the focused one with its zones, one over an element whose
// size differs from the handle's by more than 8, and the page beside them.
TEST_SCREEN(DlgOptionsScreenTest, CustomisationHandlesOverFixtureElements) {
    OptionsArchive archive;
    TestScreenParams params;
    params.width = 800;
    params.height = 600;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    PrefInit();
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t host = FrameCreate(root, 0, 3, nullptr, 0, u"Hud");
    FrameSetRectEx(host, {0, 0}, {800, 600}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    struct Fixture {
        uint32_t code;
        Vec2 position, size;
        const char16_t* title;
    };
    const Fixture fixtures[] = {{1, {20, 20}, {180, 60}, u"Skill bar"},
                                {2, {600, 480}, {180, 100}, u"Compass"},
                                {3, {20, 400}, {120, 160}, u"Party"}};
    for (const Fixture& f : fixtures) {
        uint32_t element = FrameCreate(host, 0, f.code, nullptr, 0, nullptr);
        FrameSetRectEx(element, f.position, f.size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameSetTitle(element, TextBuildCodedArgs(8, {{TEXT_PARAM_STR1, f.title}}));
    }
    const GmViewCustomizeElement elements[] = {{1, 0, 10}, {2, 0, 11}, {3, 0, 12}};
    GmViewCustomizeSetElements(host, elements, 3, 100);
    // The elements' titles decoded, as the interface's have been long before the page opens.
    Settle(screen);
    uint32_t page = FrameCreate(root, 0, 4, DlgCustomizeProc, 0, nullptr);
    FrameSetRectEx(page, {260, 200}, {320, 240}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameBroadcastMessage(UI_MSG_CUSTOMIZE_MODE, 1, 0);
    Settle(screen);
    // The compass's handle grown past its element, the party's focused.
    FrameSetRectEx(FrameGetChild(host, 101), {590, 470}, {200, 120}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameSetFocus(FrameGetChild(host, 102));
    Settle(screen);
    screen.ExpectPicture(Reference("customize-handles"), 3, 64);
    GmViewCustomizeClear();
    PrefShutdown();
    screen.Quit();
}

TEST_SCREEN(DlgOptionsScreenTest, TheTextStyleList) {
    OptionsArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 720;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    PrefInit();
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t dialog = GmViewOpenDeveloperDialog(root, GM_VIEW_DEV_DIALOG_TEXT);
    ASSERT_TRUE(dialog);
    FrameSetRectEx(dialog, {20, 20}, {600, 680}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    Settle(screen);
    screen.ExpectPicture(Reference("dev-text-styles"), 3, 64);
    PrefShutdown();
    screen.Quit();
}

}  // namespace
