// The interface brought up on whole screens (TestScreen), each in a process of its own: the
// start-up on the screen's device, the root's children, the game menu and the window
// buttons against committed pictures (MG_UPDATE_PICTURES=1 writes them), the global keys by
// UI state, and the link question.

#include "Client/Ui/UiRoot.h"

#include "Client/AgentView/AvApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Pref/PrData.h"
#include "Tests/Support/TestLogLines.h"
#include "Client/Ui/Account/ActDlgConciseSkill.h"
#include "Engine/Controls/CtlBtn.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/UiFrameQueue.h"
#include "Client/Ui/UiIcon.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcCharList.h"
#include "Base/Rtl/Handle.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiReconnect.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Client/Ui/UiTestHome.h"
#include "Client/Ui/UiWindowButton.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Controls/CtlText.h"
#include "Client/Ui/UiInput.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Tests/Support/TestSupport.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestMmetFile.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The item client's state slot, which the item pictures consult, before any context exists.
const bool s_itemSlot = (ItemCliRegisterSlot(), true);

// The physical keys the tests press: the default table binds F11 to the options and F12 to
// the game menu; F9 is bound to the in-world options for the test.
constexpr unsigned KEY_OPTIONS = 42;
constexpr unsigned KEY_GAME_MENU = 43;
constexpr unsigned KEY_OPTIONS_IN_GAME = 40;
constexpr unsigned KEY_HIDE_INTERFACE = 72;
constexpr unsigned KEY_ALTERNATE_LANGUAGE = 113;
constexpr unsigned KEY_NET_GRAPH = 41;

std::string Reference(const char* name) {
    return std::string(MG_UI_TEST_DATA) + "/" + name + ".png";
}

// The program's start-up as far as the interface, run in the screen's context: the
// preferences, UiInit on the screen's device, the test forms, the root.
void StartUi(TestScreen& screen, bool borderless = true, const char16_t* email = nullptr,
             const char16_t* character = nullptr) {
    ASSERT_TRUE(screen.IsOpen());
    PrefInit();
    MainCliRecord record = {};
    const char16_t password[] = u"secret";
    memcpy(record.password, password, sizeof(password));
    for (unsigned i = 0; email && email[i] && i + 1 < MAIN_CLI_EMAIL_CHARS; ++i)
        record.email[i] = email[i];
    for (unsigned i = 0; character && character[i] && i + 1 < MAIN_CLI_CHARACTER_CHARS; ++i)
        record.securityCharacterName[i] = character[i];
    record.values[2] = 100;
    ASSERT_TRUE(IUiInitOnDevice(record, screen.Device()));
    FrameLoadForms(MG_UI_TEST_DATA_W u"/UiForms.ini");
    // The window buttons show on a borderless window.
    if (borderless)
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, 16, 1);
    uint32_t remap[FRAME_KEY_REMAP_ENTRIES];
    FrameGetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap);
    remap[KEY_OPTIONS_IN_GAME] = UI_KEY_OPTIONS_IN_GAME;
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap);
    UiCreateRoot();
}

// The archive belongs to the test's thread, before the screen's context starts.
// So is the install's registry, in a home of the test's own.
struct UiArchive {
    UiArchive() : home("UiRootScreen") {
        archive.MakeFolder("UiRootScreen");
        EXPECT_TRUE(archive.Open());
    }
    UiTestHome home;
    TestDataArchive archive;
};

// The boxes' buttons draw the game's button arts; framed fixtures, one hue a family, stand in.
void WriteButtonArts(UiArchive& archive) {
    HArchive a = archive.archive.Get();
    const uint32_t arts[][3] = {
        {UI_CTL_BTN_ART_CHECK_DISABLED, 0xFF606060, 0xFF303030},
        {UI_CTL_BTN_ART_CHECK_DOWN, 0xFFE0E0E0, 0xFF6070A0},
        {UI_CTL_BTN_ART_CHECK_UP, 0xFFE0E0E0, 0xFF303850},
        {UI_CTL_BTN_ART_DEFAULT_DOWN, 0xFFC0C0C0, 0xFF808080},
        {UI_CTL_BTN_ART_DEFAULT_UP, 0xFFC0C0C0, 0xFF404040},
        {UI_CTL_BTN_ART_FIRST_DOWN, 0xFFE0C080, 0xFFA08040},
        {UI_CTL_BTN_ART_FIRST_UP, 0xFFE0C080, 0xFF504020},
        {UI_CTL_BTN_ART_SECOND_DOWN, 0xFF80C0E0, 0xFF4080A0},
        {UI_CTL_BTN_ART_SECOND_UP, 0xFF80C0E0, 0xFF204050},
        {UI_CTL_BTN_ART_DISABLED, 0xFF505050, 0xFF282828},
        {UI_CTL_BTN_ART_HIGHLIGHT, 0xFF808080, 0xFF808080},
    };
    for (const auto& art : arts)
        uictltest::WriteArt(a, art[0], uictltest::Art({32, 32}, art[1], art[2]), {32, 32});
    uictltest::WriteArt(a, UI_CTL_BTN_ART_CHECK_IMAGES, uictltest::Art({128, 32}, 0xFF101010, 0, 6), {128, 32});
    FileArchiveWaitCommitted(a);
}

void EndScreen(TestScreen& screen) {
    UiShutdown();
    PrefShutdown();
    screen.Quit();
}

uint32_t Style(uint32_t frameId) {
    return IFrameGet(frameId)->style;
}

TEST_SCREEN(UiRootScreenTest, InitAndCreateRootBringUpTheRootItsButtonsAndTheGame) {
    UiArchive archive;
    // The buttons' faces, six cells of their own colours, stand in for the game's art.
    uictltest::WriteArt(archive.archive.Get(), UI_WINDOW_BUTTON_ART, uictltest::Art({128, 32}, 0xFF101010, 0, 6),
                        {128, 32});
    FileArchiveWaitCommitted(archive.archive.Get());
    // The start-up's display mode is the preferences' default window size, which the picture
    // must span to show the buttons in its top right corner.
    TestScreenParams params;
    params.width = 1024;
    params.height = 768;
    TestScreen screen(params);
    StartUi(screen);
    uint32_t root = UiRootGetFrame();
    ASSERT_NE(root, 0u);
    EXPECT_EQ(FrameGetParent(root), IFrameGetId(IFrameGetRoot()));
    for (uint32_t code : {UI_ROOT_CHILD_GAME, UI_ROOT_CHILD_BTN_EXIT, UI_ROOT_CHILD_BTN_RESTORE, UI_ROOT_CHILD_BTN_MIN})
        EXPECT_NE(FrameGetChild(root, code), 0u) << code;
    EXPECT_EQ(FrameGetChild(root, UI_ROOT_CHILD_MOCK_DEVICE), 0u);
    // The game starts at the pregame's log-in screen.
    EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_PREGAME_LOGIN);
    // The password left the kept record for its one-shot holder.
    EXPECT_EQ(UiLoginRecordGet()->password[0], 0);
    char16_t password[MAIN_CLI_PASSWORD_CHARS];
    EXPECT_TRUE(UiLoginTakePassword(password, MAIN_CLI_PASSWORD_CHARS));
    EXPECT_EQ(std::u16string(password), u"secret");
    EXPECT_FALSE(UiLoginTakePassword(password, MAIN_CLI_PASSWORD_CHARS));
    EXPECT_EQ(password[0], 0);
    // The faces' art is read by now.
    screen.Tick();
    ASSERT_NE(IUiWindowButtonGetImages(), nullptr);
    CIGrTexture* faces = IGrTextureGet(IFrameImageListGetPage(IUiWindowButtonGetImages(), 0, 0));
    IGrTexturePrepare(faces);
    ASSERT_TRUE(IGrTextureIsReady(faces));
    screen.Tick(3);
    // On a borderless window the three buttons show at the top right.
    for (uint32_t code : {UI_ROOT_CHILD_BTN_EXIT, UI_ROOT_CHILD_BTN_RESTORE, UI_ROOT_CHILD_BTN_MIN})
        EXPECT_TRUE(FrameIsVisible(FrameGetChild(root, code))) << code;
    FrameBox exit = FrameGetFrameRect(FrameGetChild(root, UI_ROOT_CHILD_BTN_EXIT));
    EXPECT_EQ(exit.x1 - exit.x0, 21);
    screen.ExpectPicture(Reference("root-window-buttons"), 3, 64);
    EndScreen(screen);
}

TEST_SCREEN(UiRootScreenTest, TheGameMenuIsDrawnOverTheRoot) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen);
    uint32_t root = UiRootGetFrame();
    uint32_t game = FrameGetChild(root, UI_ROOT_CHILD_GAME);
    FrameCreate(game, 0, CONTROL_GAME_VIEW, nullptr, 0, nullptr);
    screen.KeyDown(KEY_GAME_MENU);
    screen.KeyUp(KEY_GAME_MENU);
    screen.Tick(3);
    uint32_t menu = FrameGetChild(root, UI_ROOT_CHILD_GAME_MENU);
    ASSERT_NE(menu, 0u);
    // Resume, character selection (in the world), log out and quit.
    for (uint32_t code = 1; code <= 4; ++code)
        EXPECT_NE(FrameGetChild(menu, code), 0u) << code;
    // Each button 150 units wide, inside the menu.
    FrameBox menuRect = FrameGetFrameRect(menu);
    FrameBox button = FrameGetFrameRect(FrameGetChild(menu, 1));
    EXPECT_EQ(button.x1 - button.x0, 150);
    EXPECT_GE(button.x0, menuRect.x0);
    EXPECT_LE(button.x1, menuRect.x1);
    screen.ExpectPicture(Reference("game-menu"), 3, 64);
    EndScreen(screen);
}

// The menu's buttons as notifications of the menu: resume closes it; character selection and
// log out close it and leave the game, log out forgetting the automatic log-in.
TEST_SCREEN(UiRootScreenTest, TheGameMenuButtonsCloseItAndLeaveTheGame) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen);
    static std::vector<std::pair<uint32_t, uint32_t>> s_leaves;
    FrameRegisterMessage(
        UI_MSG_GAME_LEAVE,
        [](void*, uint32_t, uintptr_t words, uintptr_t) {
            s_leaves.push_back({((const uint32_t*)words)[0], ((const uint32_t*)words)[1]});
        },
        nullptr);
    uint32_t root = UiRootGetFrame();
    FrameCreate(FrameGetChild(root, UI_ROOT_CHILD_GAME), 0, CONTROL_GAME_VIEW, nullptr, 0, nullptr);
    auto open = [&] {
        screen.KeyDown(KEY_GAME_MENU);
        screen.KeyUp(KEY_GAME_MENU);
        screen.Tick();
        return FrameGetChild(root, UI_ROOT_CHILD_GAME_MENU);
    };
    uint32_t menu = open();
    ASSERT_NE(menu, 0u);
    // The resume button's click.
    FrameNotify(FrameGetChild(menu, 1), FRAME_NOTIFY_EX, 0, 0);
    screen.Tick();
    EXPECT_EQ(FrameGetChild(root, UI_ROOT_CHILD_GAME_MENU), 0u);
    EXPECT_TRUE(s_leaves.empty());
    menu = open();
    FrameNotify(FrameGetChild(menu, 2), FRAME_NOTIFY_EX, 0, 0);
    screen.Tick();
    EXPECT_EQ(FrameGetChild(root, UI_ROOT_CHILD_GAME_MENU), 0u);
    ASSERT_EQ(s_leaves.size(), 1u);
    EXPECT_EQ(s_leaves[0], std::make_pair(1u, 1u));
    // The world is being left now, where the menu stays shut; back in the world, as after a
    // new connection, for the next button.
    EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_GAME_LEAVING);
    IUiGameSetFlags(0);
    PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, 2);
    PrefSetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN, true);
    menu = open();
    FrameNotify(FrameGetChild(menu, 3), FRAME_NOTIFY_EX, 0, 0);
    screen.Tick();
    ASSERT_EQ(s_leaves.size(), 2u);
    EXPECT_EQ(s_leaves[1], std::make_pair(1u, 0u));
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LAST_LOGIN_METHOD), 0u);
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN));
    EndScreen(screen);
}

// The three global keys in each UI state: which of the game menu and the options opened,
// and the options' style.
TEST_SCREEN(UiRootScreenTest, TheGlobalKeysActByUiState) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen);
    uint32_t root = UiRootGetFrame();
    uint32_t game = FrameGetChild(root, UI_ROOT_CHILD_GAME);
    struct Case {
        const char* name;
        int child;  // the child of "Game" that makes the state; -1 none
        uint32_t state;
        unsigned key;
        bool menu;
        uint32_t optionsStyle;  // 0: no options window
    } cases[] = {
        {"no screen, menu", -1, UI_STATE_NONE, KEY_GAME_MENU, true, 0},
        {"no screen, options", -1, UI_STATE_NONE, KEY_OPTIONS, false, 0},
        {"account, menu", CONTROL_ACCOUNT_CREATE, UI_STATE_ACCOUNT, KEY_GAME_MENU, false, 0},
        {"account, options", CONTROL_ACCOUNT_CREATE, UI_STATE_ACCOUNT, KEY_OPTIONS, false, 4128},
        {"account, in-world options", CONTROL_ACCOUNT_CREATE, UI_STATE_ACCOUNT, KEY_OPTIONS_IN_GAME, false, 0},
        {"store, menu", CONTROL_STORE, UI_STATE_STORE, KEY_GAME_MENU, true, 0},
        {"loading, menu", CONTROL_LOADING, UI_STATE_LOADING, KEY_GAME_MENU, false, 0},
        {"loading, options", CONTROL_LOADING, UI_STATE_LOADING, KEY_OPTIONS, false, 0},
        {"game, menu", CONTROL_GAME_VIEW, UI_STATE_GAME, KEY_GAME_MENU, true, 0},
        {"game, options", CONTROL_GAME_VIEW, UI_STATE_GAME, KEY_OPTIONS, false, 32},
        {"game, in-world options", CONTROL_GAME_VIEW, UI_STATE_GAME, KEY_OPTIONS_IN_GAME, false, 8224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDestroyChildren(game);
        for (uint32_t code : {UI_ROOT_CHILD_GAME_MENU, UI_ROOT_CHILD_OPTIONS})
            if (uint32_t child = FrameGetChild(root, code))
                FrameDestroy(child);
        screen.Tick();
        if (c.child >= 0)
            FrameCreate(game, 0, (uint32_t)c.child, nullptr, 0, nullptr);
        ASSERT_EQ(UiGetState(), c.state);
        screen.KeyDown(c.key);
        screen.KeyUp(c.key);
        screen.Tick();
        EXPECT_EQ(FrameGetChild(root, UI_ROOT_CHILD_GAME_MENU) != 0, c.menu);
        uint32_t options = FrameGetChild(root, UI_ROOT_CHILD_OPTIONS);
        EXPECT_EQ(options ? Style(options) & 0xFFFF : 0u, c.optionsStyle);
    }
    // An options key closes the window the last case opened, and opens it again.
    ASSERT_NE(FrameGetChild(root, UI_ROOT_CHILD_OPTIONS), 0u);
    screen.KeyDown(KEY_OPTIONS);
    screen.KeyUp(KEY_OPTIONS);
    screen.Tick();
    EXPECT_EQ(FrameGetChild(root, UI_ROOT_CHILD_OPTIONS), 0u);
    screen.KeyDown(KEY_OPTIONS);
    screen.KeyUp(KEY_OPTIONS);
    screen.Tick();
    EXPECT_NE(FrameGetChild(root, UI_ROOT_CHILD_OPTIONS), 0u);
    EndScreen(screen);
}

TEST_SCREEN(UiRootScreenTest, TheHideAndNetGraphKeysActWithTheirModifiers) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen);
    EXPECT_TRUE(FrameIsInterfaceShown());
    screen.KeyDown(FRAME_KEY_CONTROL);
    screen.KeyDown(FRAME_KEY_SHIFT);
    screen.KeyDown(KEY_HIDE_INTERFACE);
    screen.KeyUp(KEY_HIDE_INTERFACE);
    screen.Tick();
    EXPECT_FALSE(FrameIsInterfaceShown());
    EXPECT_FALSE(AvIsDrawEnabled());
    screen.KeyDown(KEY_HIDE_INTERFACE);
    screen.KeyUp(KEY_HIDE_INTERFACE);
    screen.Tick();
    EXPECT_TRUE(FrameIsInterfaceShown());
    EXPECT_TRUE(AvIsDrawEnabled());
    screen.KeyUp(FRAME_KEY_CONTROL);
    // Shift with key 41: the network graphs, on and off.
    screen.KeyDown(KEY_NET_GRAPH);
    screen.KeyUp(KEY_NET_GRAPH);
    screen.Tick();
    EXPECT_TRUE(UiRootIsNetGraphShown());
    screen.Advance(1.5f);
    screen.KeyDown(KEY_NET_GRAPH);
    screen.KeyUp(KEY_NET_GRAPH);
    screen.Tick();
    EXPECT_EQ(GrDeviceGetDebugMode(nullptr), 0u);
    EndScreen(screen);
}

// The alternate-language key (the default table's key 113): held, the texts show in
// language 0; released, the chosen language again.
TEST_SCREEN(UiRootScreenTest, TheAlternateLanguageKeyShowsLanguageZeroWhileHeld) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen);
    ASSERT_TRUE(UiLanguageTrySet(3, LANGUAGE_USE_TEXT, nullptr));
    EXPECT_EQ(TextGetLanguage(), 3u);
    screen.KeyDown(KEY_ALTERNATE_LANGUAGE);
    screen.Tick();
    EXPECT_EQ(TextGetLanguage(), 0u);
    EXPECT_EQ(UiLanguageGet(LANGUAGE_USE_TEXT), 3);
    screen.KeyUp(KEY_ALTERNATE_LANGUAGE);
    screen.Tick();
    EXPECT_EQ(TextGetLanguage(), 3u);
    EndScreen(screen);
}

// A link with the warning on asks first; declined, it is reported as not opened.
TEST_SCREEN(UiRootScreenTest, AWarnedLinkAsksAndADeclinedOneIsReported) {
    UiArchive archive;
    WriteButtonArts(archive);
    TestScreen screen;
    StartUi(screen, false);
    static std::vector<std::string> s_declined;
    FrameRegisterMessage(
        UI_MSG_URL_OPENED, [](void*, uint32_t, uintptr_t url, uintptr_t) { s_declined.push_back((const char*)url); },
        nullptr);
    PrefSetFlag(PREF_FLAG_WARN_ON_URL_LAUNCH_GENERIC, true);
    uint32_t root = UiRootGetFrame();
    UiOpenUrl("https://example.com/help");
    screen.Tick(3);
    uint32_t box = FrameGetChild(root, UI_ROOT_CHILD_URL_QUESTION);
    ASSERT_NE(box, 0u);
    // Yes is the box's Enter button, No its plain one.
    ASSERT_NO_FATAL_FAILURE(uictltest::ArtReady(UI_CTL_BTN_ART_FIRST_UP));
    ASSERT_NO_FATAL_FAILURE(uictltest::ArtReady(UI_CTL_BTN_ART_DEFAULT_UP));
    screen.Tick();
    screen.ExpectPicture(Reference("url-question"), 3, 64);
    // A second link replaces the question.
    UiOpenUrl("https://example.com/other");
    screen.Tick();
    uint32_t second = FrameGetChild(root, UI_ROOT_CHILD_URL_QUESTION);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, box);
    // An empty address by broadcast is dropped, not a stop.
    FrameBroadcastMessage(UI_MSG_OPEN_URL, 0, 0);
    FrameBroadcastMessage(UI_MSG_OPEN_URL, (uintptr_t) "", 0);
    // No: button 2 of the box.
    uint32_t no = FrameGetChild(second, 2);
    ASSERT_NE(no, 0u);
    FrameNotify(no, FRAME_NOTIFY_EX, 0, 0);
    screen.Tick();
    ASSERT_EQ(s_declined.size(), 1u);
    EXPECT_EQ(s_declined[0], "https://example.com/other");
    // Yes with "don't ask again" ticked: the browser gets the link and the warning goes off.
    std::filesystem::path opener = TestMakeTempFolder("UiRootOpener");
    TestInstallOpener(opener, getenv("PATH") ? getenv("PATH") : "");
    UiOpenUrl("https://example.com/yes");
    screen.Tick();
    uint32_t third = FrameGetChild(root, UI_ROOT_CHILD_URL_QUESTION);
    ASSERT_NE(third, 0u);
    FrameNotify(third, DLG_MSG_NOTIFY_CHECK, 1, 0);
    FrameNotify(third, DLG_MSG_NOTIFY_BTN5, 0, 0);
    screen.Tick();
    EXPECT_EQ(TestOpenerSeen(opener), "1\nhttps://example.com/yes\n");
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_WARN_ON_URL_LAUNCH_GENERIC));
    std::filesystem::remove_all(opener);
    EndScreen(screen);
}

// The material effects of the interface's file id are loaded at start-up; none by name.
TEST_SCREEN(UiRootScreenTest, TheStartUpLoadsTheMaterialEffectsByFileId) {
    UiArchive archive;
    TestMmetFile effects;
    effects.effects = {{7, 0, {{1, 0, 0, 0, 0}}}};
    effects.colors = {0xFF0000FF};
    ASSERT_TRUE(TestModelWriteArchive(MODEL_EFFECTS_UI_FILE_ID, 0, effects.Write()));
    FileArchiveWaitCommitted(archive.archive.Get());
    TestScreen screen;
    StartUi(screen);
    EXPECT_TRUE(ModelEffectGetTableById()->loaded);
    EXPECT_EQ(ModelEffectGetTableById()->colorTextures.size(), 1u);
    EXPECT_FALSE(ModelEffectGetTableByName()->loaded);
    // Their textures go while the device is there.
    ModelEffectsClearAll();
    EndScreen(screen);
}

// Pop-ups still queued at exit go with the frames, and only then is the shared queue freed
// (freeing it first would find it holding them): the shutdown neither stops nor leaves one shown.
TEST_SCREEN(UiRootScreenTest, TheShutdownEmptiesTheSharedPopUpQueue) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen);
    UiFrameQueueCreate create = {1, 0};
    uint32_t queue = FrameCreate(UiRootGetFrame(), 0, 40, UiFrameQueueProc, (uintptr_t)&create, nullptr);
    ASSERT_NE(queue, 0u);
    for (uint32_t code : {1u, 2u})
        UiFrameQueueEnqueue(queue, FrameDefProc, 0, 0, code);
    EXPECT_NE(UiFrameQueueGetActive(), 0u);
    EndScreen(screen);
    EXPECT_EQ(UiFrameQueueGetActive(), 0u);
}

// With an account, a password and a character the first pregame logs in by itself; the
// password's holder is then empty, so a later return to log-in cannot log in again.
TEST_SCREEN(UiRootScreenTest, TheFirstPregameLogsInByItselfAndOnlyOnce) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen, true, u"ada@example.com", u"Ada");
    uint32_t game = FrameGetChild(UiRootGetFrame(), UI_ROOT_CHILD_GAME);
    ASSERT_NE(FrameGetChild(game, CONTROL_PREGAME), 0u);
    EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_PREGAME_LOGIN);
    EXPECT_EQ(std::u16string(MissionCliGetText()), u"ada@example.com");
    char16_t password[MAIN_CLI_PASSWORD_CHARS];
    EXPECT_FALSE(UiLoginTakePassword(password, MAIN_CLI_PASSWORD_CHARS));

    // The log-in: the pregame goes on to character selection with the account's name, and
    // the account's home region becomes the installation's territory.
    OsRegKey* install = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
    OsRegWriteString(install, u"Path", u"/tmp");
    OsRegClose(install);
    IGcApiSetHomeRegion(2);
    uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
    const char16_t account[] = u"bryn@example.com";
    memcpy(record + GC_LOGIN_OFFSET_ACCOUNT, account, sizeof(account));
    // An account with a character: its selection stays up instead of opening creation.
    TestCharEntry zed;
    zed.name = u"Zed";
    TestCharEntryAdd(zed);
    FrameNotify(FrameGetChild(game, CONTROL_PREGAME), UI_PREGAME_NOTIFY_LOGGED_IN, (uintptr_t)record, 0);
    EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_PREGAME_CHAR_SELECT);
    EXPECT_EQ(std::u16string(MissionCliGetText()), u"bryn@example.com");
    EXPECT_EQ(InGetTerritory(), 2u);
    IGcApiSetHomeRegion(0);

    // Logging out from the world: log-in again, by hand this time.
    FrameCreate(game, 0, CONTROL_GAME_VIEW, nullptr, 0, nullptr);
    IUiGameSetFlags(UI_GAME_FLAG_LEAVING | UI_GAME_FLAG_LOG_OUT);
    const uint32_t reason[1] = {0};
    FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)reason, 0);
    EXPECT_EQ(UiGetState(), (uint32_t)UI_STATE_PREGAME_LOGIN);
    EXPECT_FALSE(UiLoginTakePassword(password, MAIN_CLI_PASSWORD_CHARS));
    GcCharListClear();
    EndScreen(screen);
}

// The icon caches hold the device's textures: the interface's end empties them.
TEST_SCREEN(UiRootScreenTest, TheShutdownEmptiesTheIconCaches) {
    UiArchive archive;
    TestScreen screen;
    ASSERT_TRUE(s_itemSlot);
    StartUi(screen);
    for (uint32_t item : {1u, 2u})
        HandleClose(UiIconGetItem(item));
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ITEM), 2u);
    EndScreen(screen);
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ITEM), 0u);
}

// The one-time question of how skill descriptions read comes with a log-in while it is
// pending, once at a time, and no more once answered.
TEST_SCREEN(UiRootScreenTest, TheConciseTextOfferComesAfterALogInUntilItIsAnswered) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen);
    uint32_t game = FrameGetChild(UiRootGetFrame(), UI_ROOT_CHILD_GAME);
    uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
    const char16_t account[] = u"bryn@example.com";
    memcpy(record + GC_LOGIN_OFFSET_ACCOUNT, account, sizeof(account));
    auto logIn = [&] {
        FrameNotify(FrameGetChild(game, CONTROL_PREGAME), UI_PREGAME_NOTIFY_LOGGED_IN, (uintptr_t)record, 0);
    };
    auto offer = [&] {
        uint32_t child = FrameGetChild(game, CONTROL_CONCISE_SKILL_OFFER);
        return child && !FrameIsDestroying(child) ? child : 0u;
    };
    PrefSetFlag(PREF_FLAG_OFFER_CONCISE_SKILL_TEXT, false);
    logIn();
    EXPECT_EQ(offer(), 0u);
    PrefSetFlag(PREF_FLAG_OFFER_CONCISE_SKILL_TEXT, true);
    logIn();
    uint32_t dialog = offer();
    ASSERT_NE(dialog, 0u);
    logIn();
    EXPECT_EQ(offer(), dialog) << "one offer at a time";
    FrameNotify(FrameGetChild(dialog, ACT_DLG_CONCISE_CHILD_SECOND), CTL_BTN_NOTIFY_CLICKED, 0, 0);
    EXPECT_EQ(offer(), 0u);
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_OFFER_CONCISE_SKILL_TEXT));
    screen.Tick();
    logIn();
    EXPECT_EQ(offer(), 0u) << "answered";
    GcCharListClear();
    EndScreen(screen);
}

// A log-in starts the account's preferences over and applies the ones the server keeps for it;
// a log-in without them leaves the defaults and says so.
TEST_SCREEN(UiRootScreenTest, ALogInAppliesTheAccountsPreferences) {
    UiArchive archive;
    TestScreen screen;
    StartUi(screen);
    uint32_t game = FrameGetChild(UiRootGetFrame(), UI_ROOT_CHILD_GAME);
    uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
    auto logIn = [&] {
        FrameNotify(FrameGetChild(game, CONTROL_PREGAME), UI_PREGAME_NOTIFY_LOGGED_IN, (uintptr_t)record, 0);
    };
    // An account value with a fixed default, neither clamped nor mapped.
    unsigned ACCOUNT_VALUE = 0;
    for (; ACCOUNT_VALUE < PREF_VALUES; ++ACCOUNT_VALUE) {
        const PrefValueRow& row = s_prefValueRows[ACCOUNT_VALUE];
        if (row.location == PREF_LOCATION_ACCT && row.defaultKind == PREF_DEFAULT_CONST && !row.clamp && !row.mapped)
            break;
    }
    ASSERT_LT(ACCOUNT_VALUE, (unsigned)PREF_VALUES);
    PrefResetServerLocations();
    uint32_t byDefault = PrefGetValue(ACCOUNT_VALUE);
    PrefSetValue(ACCOUNT_VALUE, byDefault + 5);
    TArray<uint8_t> block;
    PrefBuildBlock(PREF_LOCATION_ACCT, &block);
    IGcApiStoreAuthData(block.Count(), block.Ptr());
    IGcApiSetAuthDataState(0);
    PrefSetValue(ACCOUNT_VALUE, byDefault);
    logIn();
    EXPECT_EQ(PrefGetValue(ACCOUNT_VALUE), byDefault + 5) << "the server's block applied";

    IGcApiSetAuthDataState(-1);
    {
        TestLogLines log;
        logIn();
        auto errors = log.ReadErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("preferences"), std::string::npos) << errors[0];
    }
    EXPECT_EQ(PrefGetValue(ACCOUNT_VALUE), byDefault) << "the defaults again";
    IGcApiStoreAuthData(0, nullptr);
    GcCharListClear();
    EndScreen(screen);
}

// An error box over the game: the message box in the game's chrome with its one button.
TEST_SCREEN(UiRootScreenTest, AnErrorBoxIsDrawnOverTheGame) {
    UiArchive archive;
    WriteButtonArts(archive);
    TestScreen screen;
    StartUi(screen, false);
    uint32_t game = FrameGetChild(UiRootGetFrame(), UI_ROOT_CHILD_GAME);
    uint32_t box = UiErrorCreateForCode(game, 30, 5);
    ASSERT_NE(box, 0u);
    screen.Tick(3);
    ASSERT_NO_FATAL_FAILURE(uictltest::ArtReady(UI_CTL_BTN_ART_FIRST_UP));
    screen.Tick();
    ASSERT_NE(FrameGetChild(FrameGetChild(box, 0), DLG_MSG_CTL_BTN5), 0u);
    screen.ExpectPicture(Reference("error-box"), 3, 64);
    EndScreen(screen);
}

// The reconnect dialog while it counts: Yes held, No free, the clock under the question.
TEST_SCREEN(UiRootScreenTest, TheReconnectDialogIsDrawnCounting) {
    UiArchive archive;
    WriteButtonArts(archive);
    TestScreen screen;
    StartUi(screen, false);
    uint32_t game = FrameGetChild(UiRootGetFrame(), UI_ROOT_CHILD_GAME);
    UiReconnectParam param = {1, TextBuildCoded(47344)};
    // As the game shows it.
    uint32_t dialog = UiReconnectCreate(game, 32, 31, param);
    ASSERT_NE(dialog, 0u);
    // The test forms do not place it: centred here, at its own size.
    Vec2 size = FrameGetDesiredSize(dialog);
    FrameSetRect(dialog, {(640 - size.x) / 2, (480 - size.y) / 2}, size);
    screen.Tick(3);
    ASSERT_NO_FATAL_FAILURE(uictltest::ArtReady(UI_CTL_BTN_ART_DEFAULT_UP));
    screen.Tick();
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, UI_RECONNECT_CHILD_YES)));
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, UI_RECONNECT_CHILD_NO)));
    screen.ExpectPicture(Reference("reconnect-counting"), 3, 64);
    EndScreen(screen);
}

}  // namespace

// The install's form and input files are read from beside the program, whatever the current
// folder: here beside the test program, with a form of a name no other test uses.
TEST_SCREEN(UiRootScreenTest, TheFormAndInputFilesBesideTheProgramAreRead) {
    UiArchive archive;
    char16_t program[MAX_PATH];
    ASSERT_TRUE(PathGetProgramName(program, MAX_PATH));
    char programUtf8[3 * MAX_PATH];
    ASSERT_TRUE(OsPathToSystem(programUtf8, sizeof(programUtf8), program));
    std::filesystem::path forms = std::filesystem::path(programUtf8).parent_path() / "Forms";
    bool made = std::filesystem::create_directories(forms);
    // Whatever fails, the files go and the current folder comes back.
    struct Cleanup {
        std::filesystem::path forms, current;
        bool made;
        ~Cleanup() {
            std::filesystem::current_path(current);
            std::filesystem::remove(forms / "UiForms.ini");
            std::filesystem::remove(forms / "UiInput.ini");
            if (made)
                std::filesystem::remove(forms);
        }
    } cleanup{forms, std::filesystem::current_path(), made};
    auto utf16 = [](const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes.push_back((char)(c & 0xFF));
            bytes.push_back((char)(c >> 8));
        }
        return bytes;
    };
    TestWriteFile(forms / "UiForms.ini",
                  utf16(u"[UiRootBesideTheProgram]\r\nDefSize=200,100\r\nInner=12,14,50,30,LT,0,0\r\n"));
    TestWriteFile(forms / "UiInput.ini", utf16(u"GamepadCursorDiameter=40\r\nGamepadCursorOverlaySize=14\r\n"));
    // The current folder is elsewhere: the names must not be taken from it.
    std::filesystem::path elsewhere = TestMakeTempFolder("UiRootBeside");
    std::filesystem::current_path(elsewhere);

    TestScreenParams params;
    params.width = 640;
    params.height = 480;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    TestLogLines lines;
    PrefInit();
    MainCliRecord record = {};
    record.values[2] = 100;
    ASSERT_TRUE(IUiInitOnDevice(record, screen.Device()));
    for (const std::string& line : lines.ReadErrors())
        EXPECT_EQ(line.find("Failed to load form file"), std::string::npos) << line;
    EXPECT_TRUE(UiInputGetSettings()->loaded);
    uint32_t window = FrameCreate(IFrameGetId(IFrameGetRoot()), 0, 0, CtlTextProc, 0, nullptr);
    FrameSetRectEx(window, {0, 0}, {200, 100}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    uint32_t inner = FrameCreate(window, 0, 0, CtlTextProc, 0, u"Inner");
    FrameSetForm(window, u"UiRootBesideTheProgram");
    screen.Tick(2);
    FrameBox outer = FrameGetFrameRect(window);
    FrameBox placed = FrameGetFrameRect(inner);
    EXPECT_EQ(placed.x0 - outer.x0, 12);
    EXPECT_EQ(placed.x1 - placed.x0, 50);
    EXPECT_EQ(placed.y1 - placed.y0, 30);
    FrameDestroy(window);
    EndScreen(screen);
    std::filesystem::remove_all(elsewhere);
}
