// The interface's services and languages without a screen: placement, key images, region
// names and link checks as tables; links opened through a recording opener on PATH; the
// language check by screen, territory, home region and rights.

#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiServices.h"

#include "Client/Const/Tool/ConstMission.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Net/GameLib/GmDistrict.h"
#include "Client/Ui/Game/GmApi.h"
#include "Client/Ui/Game/Skill/SkillIconCache.h"
#include "Client/Pref/PrTestContext.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/Game/Hud/DnStat.h"
#include "Client/Ui/UiInput.h"
#include "Client/Ui/UiWindowButton.h"
#include "Client/Ui/UiTestHome.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(UiServicesTest, PlacementAnchorsFollowTheNearerEdgeOrTheCentre) {
    struct Case {
        float x, y, w, h;
        bool force;
        uint32_t anchor;
    } cases[] = {
        {0, 0, 10, 10, false, UI_ANCHOR_LEFT | UI_ANCHOR_BOTTOM},
        {90, 0, 10, 10, false, UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM},
        {90, 90, 10, 10, false, UI_ANCHOR_RIGHT | UI_ANCHOR_TOP},  // far right, top (y up)
        {45, 45, 10, 10, false, 0},                                // centred both ways
        {45, 45, 10, 10, true, UI_ANCHOR_LEFT | UI_ANCHOR_BOTTOM},
        {46, 0, 10, 10, true, UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM},
        {20, 70, 10, 10, false, UI_ANCHOR_LEFT | UI_ANCHOR_TOP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiPlacementAnchor({c.x, c.y}, {c.w, c.h}, {100, 100}, c.force), c.anchor)
            << c.x << "," << c.y << " force " << c.force;
}

TEST(UiServicesTest, KeyCapsAndGamepadButtonsMapToTheirImages) {
    struct Case {
        uint32_t key;
        int32_t image;
    } keys[] = {{49, 0}, {57, 8}, {96, 0}, {104, 8}, {48, 9}, {95, 9}, {32, 10}, {43, 21},
                {31, -1}, {44, -1}, {58, -1}, {105, -1}, {65, -1}};
    for (const Case& c : keys)
        EXPECT_EQ(UiInputKeyCapIndex(c.key), c.image) << c.key;
    EXPECT_EQ(UiInputGamepadButtonIndex(1), 0u);
    EXPECT_EQ(UiInputGamepadButtonIndex(20), 19u);
    EXPECT_EQ(UiInputGamepadButtonIndex(0), 31u);  // no button: the last image
    EXPECT_DEATH(UiInputGamepadButtonIndex(21), "buttonId");
}

TEST(UiServicesTest, RegionTextIds) {
    const std::pair<int32_t, uint32_t> cases[] = {{0, 2576}, {1, 2580}, {2, 2578}, {3, 2581}, {4, 2579},
                                                  {5, 2577}, {6, 2577}, {-2, 2575}, {7, 100298}, {-1, 100298}};
    for (auto [region, text] : cases)
        EXPECT_EQ(UiDistrictRegionTextId(region), text) << region;
}

TEST(UiServicesTest, OnlyWebAddressesWithoutBlanksOrControlsAreSafe) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/", true},
        {"http://example.com/a?b=c&d", true},
        {"HTTPS://example.com", true},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\t", false},
        {"https://example.com/\x7f", false},
        {"-https://example.com", false},
        {"", false},
        {nullptr, false},
    };
    for (auto [url, safe] : cases)
        EXPECT_EQ(UiUrlIsSafe(url), safe) << (url ? url : "(null)");
}

// The game frame's references keep the skill-icon cache; the last one frees it.
TEST(UiServicesTest, TheSkillIconCacheLivesWithItsReferences) {
    EXPECT_FALSE(SkillIconCacheExists());
    EXPECT_DEATH(GmApiIconCacheTrim(), "SkillIconCacheExists");
    GmApiIconCacheAcquire();
    GmApiIconCacheAcquire();
    GmApiIconCacheRelease();
    EXPECT_TRUE(SkillIconCacheExists());
    GmApiIconCacheTrim();
    EXPECT_EQ(SkillIconCacheCount(), 0u);
    GmApiIconCacheRelease();
    EXPECT_FALSE(SkillIconCacheExists());
}

// A stand-in opener first on PATH that appends each call's arguments to a file.
class RecordingOpener {
public:
    RecordingOpener() : m_folder(TestMakeTempFolder("UiOpener")), m_oldPath(getenv("PATH") ? getenv("PATH") : "") {
        std::filesystem::path opener = m_folder / "xdg-open";
        TestWriteFile(opener, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> \"$(dirname \"$0\")/calls\"\n");
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        setenv("PATH", (m_folder.string() + ":" + m_oldPath).c_str(), 1);
    }
    ~RecordingOpener() {
        setenv("PATH", m_oldPath.c_str(), 1);
        std::filesystem::remove_all(m_folder);
    }
    // The calls once count have come (a generous bound ends the wait).
    std::string Calls(unsigned count) {
        std::string calls;
        for (int i = 0; i < 1000; ++i) {
            calls = std::filesystem::exists(m_folder / "calls") ? TestReadFile((m_folder / "calls").string()) : "";
            if (std::count(calls.begin(), calls.end(), '\n') >= (long)count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return calls;
    }

private:
    std::filesystem::path m_folder;
    std::string m_oldPath;
};

TEST(UiServicesTest, TheBrowserGetsOnlyTheHttpsLinkAndOnlyOnce) {
    RecordingOpener opener;
    EXPECT_FALSE(UiLaunchUrl("javascript:alert(document.cookie)"));
    EXPECT_FALSE(UiLaunchUrl("file:///etc/passwd"));
    EXPECT_FALSE(UiLaunchUrl("https://example.com/a --new-window"));
    EXPECT_FALSE(UiLaunchUrl(nullptr));
    EXPECT_TRUE(UiLaunchUrl("https://example.com/help?topic=1"));
    // Give a wrongly opened link time to show, then read what the opener saw.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(opener.Calls(1), "1|https://example.com/help?topic=1\n");
}

// The language check and choice: the preferences in their context, a "Game" frame whose
// children make the UI state, the installed territory in a registry of the test's own.
class UiLanguageTest : public prtest::PrefFixture {
protected:
    UiLanguageTest() : m_home("UiLanguage") {}
    void SetUp() override {
        PrefFixture::SetUp();
        Run([this] {
            IFrameCreateRoot();
            // The pregame's scene needs an interactive context, which this world has not.
            IUiGameSetPregameProc(FrameDefProc);
            m_game = FrameCreate(0, 0, 2, UiGameFrameProc, 0, u"Game");
        });
        IUiLanguageReset();
        IMissionCliReset();
    }
    void TearDown() override {
        Run([] {
            IFrameDestroyRoot();
            IFrameReleaseIds();
            IUiGameSetPregameProc(nullptr);
        });
        IGcApiSetHomeRegion(0);
        IMissionCliReset();
        IUiLanguageReset();
        PrefFixture::TearDown();
    }
    // The state's child of "Game" alone (-1: none).
    void SetState(int child) {
        Run([&] {
            FrameDestroyChildren(m_game);
            if (child >= 0)
                FrameCreate(m_game, 0, (uint32_t)child, nullptr, 0, nullptr);
        });
    }

    UiTestHome m_home;
    uint32_t m_game = 0;
};

TEST_F(UiLanguageTest, TheCheckByStateTerritoryRegionAndRights) {
    struct Case {
        const char* name;
        int child;          // -1: no screen (state 10)
        uint32_t territory; // 0: none installed
        uint32_t homeRegion;
        bool gameMaster;
        int32_t language;
        unsigned use;
        bool allowed;
        uint32_t reason;
    } cases[] = {
        {"text 7 in the world", CONTROL_GAME_VIEW, 0, 1, false, 7, 0, false, 2},
        {"text 7 with no screen", -1, 0, 1, false, 7, 0, false, 2},
        {"text 7 for a game master", CONTROL_GAME_VIEW, 0, 5, true, 7, 0, false, 2},
        {"audio 6 is no audio language", CONTROL_GAME_VIEW, 0, 1, false, 6, 1, false, 2},
        {"a stored 18", CONTROL_GAME_VIEW, 0, 1, false, 18, 0, false, 2},
        {"a stored -1", CONTROL_GAME_VIEW, 0, 1, false, -1, 1, false, 2},
        {"audio 7 in region 5", CONTROL_GAME_VIEW, 0, 5, false, 7, 1, true, 0},
        {"audio 7 in region 6", CONTROL_GAME_VIEW, 0, 6, false, 7, 1, true, 0},
        {"audio 7 elsewhere", CONTROL_GAME_VIEW, 0, 1, false, 7, 1, false, 1},
        {"text 6 in the store", CONTROL_STORE, 0, 1, false, 6, 0, false, 3},
        {"text 11 in the store", CONTROL_STORE, 0, 1, false, 11, 0, false, 3},
        {"text 17 in the store", CONTROL_STORE, 0, 1, false, 17, 0, false, 3},
        {"text 5 in the store", CONTROL_STORE, 0, 1, false, 5, 0, true, 0},
        {"text 6 in the store, game master", CONTROL_STORE, 0, 1, true, 6, 0, true, 0},
        {"text 3 in region 5, game master", CONTROL_GAME_VIEW, 0, 5, true, 3, 0, true, 0},
        {"text 0 in region 5", CONTROL_GAME_VIEW, 0, 5, false, 0, 0, false, 4},
        {"audio 0 in region 6", CONTROL_GAME_VIEW, 0, 6, false, 0, 1, true, 0},
        {"audio 2 in region 6", CONTROL_GAME_VIEW, 0, 6, false, 2, 1, false, 4},
        {"text 2 in region 1", CONTROL_GAME_VIEW, 0, 1, false, 2, 0, true, 0},
        {"no screen, territory 2", -1, 2, 5, false, 3, 0, true, 0},
        {"no screen, territory 5, text 0", -1, 5, 1, false, 0, 0, false, 0},
        {"no screen, territory 6, text 3", -1, 6, 1, false, 3, 0, false, 0},
        {"no screen, territory 5, audio 0", -1, 5, 1, false, 0, 1, true, 0},
        {"no screen, territory 5, audio 7", -1, 5, 1, false, 7, 1, true, 0},
        {"no screen, territory 5, audio 1", -1, 5, 1, false, 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetState(c.child);
        m_home.SetTerritory(c.territory ? c.territory : 0xFFFFFFFF);
        IGcApiSetHomeRegion(c.homeRegion);
        IMissionCliSetPlayerFlags(c.gameMaster ? (uint32_t)PLAYER_FLAG_GAME_MASTER : 0u);
        bool allowed = false;
        uint32_t reason = 99;
        Run([&] { allowed = UiLanguageCheck(c.language, c.use, &reason); });
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(reason, c.reason);
    }
}

TEST_F(UiLanguageTest, TrySetRefusesAStoredLanguageOutsideTheTableInsteadOfStopping) {
    SetState(CONTROL_GAME_VIEW);
    IGcApiSetHomeRegion(1);
    Run([&] {
        uint32_t reason = 0;
        EXPECT_FALSE(UiLanguageTrySet(18, LANGUAGE_USE_TEXT, &reason));
        EXPECT_EQ(reason, (uint32_t)UI_LANGUAGE_REFUSED_INVALID);
        EXPECT_FALSE(UiLanguageTrySet(200, LANGUAGE_USE_AUDIO, &reason));
        EXPECT_EQ(reason, (uint32_t)UI_LANGUAGE_REFUSED_INVALID);
        EXPECT_EQ(UiLanguageGet(LANGUAGE_USE_TEXT), -1);
        EXPECT_TRUE(UiLanguageTrySet(3, LANGUAGE_USE_TEXT, &reason));
        EXPECT_EQ(UiLanguageGet(LANGUAGE_USE_TEXT), 3);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), 3u);
        EXPECT_EQ(TextGetLanguage(), 3u);
        EXPECT_EQ(MissionCliGetTextLanguage(), 3u);
    });
    EXPECT_DEATH(UiLanguageSet(18, LANGUAGE_USE_TEXT), "language");
    EXPECT_DEATH(UiLanguageGet(2), "use < LANGUAGE_USES");
}

TEST_F(UiLanguageTest, SettingTheChosenLanguageAgainChangesNothing) {
    SetState(CONTROL_GAME_VIEW);
    IGcApiSetHomeRegion(1);
    Run([&] {
        UiLanguageSet(2, LANGUAGE_USE_TEXT);
        // Whatever changed the text system since, the same choice is not applied again.
        TextSetLanguage(5);
        prtest::s_broadcasts.clear();
        UiLanguageSet(2, LANGUAGE_USE_TEXT);
        EXPECT_EQ(TextGetLanguage(), 5u);
        EXPECT_TRUE(prtest::s_broadcasts.empty());
    });
}

// The alternate-language key: held, texts show in the alternate; released, the choice again.
TEST_F(UiLanguageTest, TheAlternateLanguageKeyOverridesWhileHeld) {
    SetState(CONTROL_GAME_VIEW);
    IGcApiSetHomeRegion(1);
    Run([&] {
        ASSERT_TRUE(UiLanguageTrySet(3, LANGUAGE_USE_TEXT, nullptr));
        // A chosen language other than 0: the key shows language 0.
        UiLanguageShowAlternate();
        EXPECT_EQ(UiLanguageGetEffective(LANGUAGE_USE_TEXT), 0);
        EXPECT_EQ(TextGetLanguage(), 0u);
        EXPECT_EQ(UiLanguageGet(LANGUAGE_USE_TEXT), 3);
        UiLanguageEndAlternate();
        EXPECT_EQ(UiLanguageGetEffective(LANGUAGE_USE_TEXT), 3);
        EXPECT_EQ(TextGetLanguage(), 3u);
        // Language 0 chosen: the key shows the alternate (the stored language).
        ASSERT_TRUE(UiLanguageTrySet(0, LANGUAGE_USE_TEXT, nullptr));
        PrefSetValue(PREF_VALUE_LANGUAGE, 4);
        UiLanguageShowAlternate();
        EXPECT_EQ(UiLanguageGetEffective(LANGUAGE_USE_TEXT), 4);
        EXPECT_EQ(TextGetLanguage(), 4u);
        UiLanguageEndAlternate();
        EXPECT_EQ(UiLanguageGetEffective(LANGUAGE_USE_TEXT), 0);
        EXPECT_EQ(TextGetLanguage(), 0u);
        // Nothing to show when the alternate is 0 too.
        PrefSetValue(PREF_VALUE_LANGUAGE, 0);
        UiLanguageShowAlternate();
        EXPECT_EQ(UiLanguageGetEffective(LANGUAGE_USE_TEXT), 0);
    });
}

}  // namespace

namespace {

TEST(UiInputTest, TheTuningFileGivesItsValuesAndTheDefaultsTheRest) {
    IUiLoadInputSettingsText(u"\xFEFF"
                             u"GamepadAutorunCancelAngle=60\r\n"
                             u"GamepadCursorDiameter=32\r\n"
                             u"GamepadCursorSpeeds=0.5,1.5,2\r\n"
                             u"CtlViewSwipeUnitConfig=1,2,3,4\r\n"
                             u"GameViewSwipeZoneUnitConfig=5,4,3,2,1\r\n");
    const UiInputSettings* s = UiInputGetSettings();
    ASSERT_TRUE(s->loaded);
    EXPECT_NEAR(s->autorunCancelCos, 0.5f, 1e-5f);
    EXPECT_EQ(s->cursorDiameter, 32);
    EXPECT_EQ(s->cursorOverlaySize, 14);  // default
    EXPECT_FLOAT_EQ(s->cursorDeadzoneX, 0.05f);
    EXPECT_FLOAT_EQ(UiInputGetDefaultCursorSpeed(), 1.5f);
    // Four values of five are not taken; five are.
    EXPECT_FALSE(s->viewSwipe.set);
    ASSERT_TRUE(s->gameViewSwipe.set);
    EXPECT_FLOAT_EQ(s->gameViewSwipe.values[0], 5);
    IUiLoadInputSettingsText(u"\xFEFF");
    EXPECT_FLOAT_EQ(UiInputGetSettings()->gameViewSwipe.values[1], 0.75f);
    EXPECT_FLOAT_EQ(UiInputGetDefaultCursorSpeed(), 1);
    EXPECT_EQ(UiInputSpeedToSlider(1.234f), 124);
    EXPECT_FLOAT_EQ(UiInputSliderToSpeed(124), 1.23f);
}

}  // namespace

namespace {

TEST(UiRootPartsTest, TheWindowButtonsFacesAndTheDownloadLine) {
    EXPECT_EQ(UiWindowButtonImage(UI_WINDOW_BUTTON_STYLE_EXIT, false), 0u);
    EXPECT_EQ(UiWindowButtonImage(UI_WINDOW_BUTTON_STYLE_EXIT, true), 1u);
    EXPECT_EQ(UiWindowButtonImage(UI_WINDOW_BUTTON_STYLE_RESTORE, false), 2u);
    EXPECT_EQ(UiWindowButtonImage(UI_WINDOW_BUTTON_STYLE_RESTORE, true), 3u);
    EXPECT_EQ(UiWindowButtonImage(UI_WINDOW_BUTTON_STYLE_MIN, false), 4u);
    EXPECT_EQ(UiWindowButtonImage(UI_WINDOW_BUTTON_STYLE_MIN, true), 5u);
    char16_t text[16];
    DnStatFormat(true, 42, text, 16);
    EXPECT_EQ(std::u16string(text), u"42%");
    DnStatFormat(true, 250, text, 16);
    EXPECT_EQ(std::u16string(text), u"100%");
    DnStatFormat(false, 42, text, 16);
    EXPECT_EQ(text[0], 0);
    // Switching the line off forgets the error it showed.
    DnStatSetEnabled(true);
    DnStatSetError(7);
    EXPECT_EQ(DnStatGetError(), 7u);
    DnStatSetEnabled(false);
    EXPECT_EQ(DnStatGetError(), 0u);
    EXPECT_FALSE(DnStatIsEnabled());
}

}  // namespace

namespace {

// The services that read preferences and the session: skill icons, the preferred district
// and the interface's preference value tables.
class UiServicesPrefTest : public prtest::PrefFixture {
protected:
    void TearDown() override {
        IGcApiSetHomeRegion(0);
        NetGameClientSetRegion(0);
        IMissionCliReset();
        IMissionCliConfigClear();
        PrefFixture::TearDown();
    }
};

TEST_F(UiServicesPrefTest, TheSkillIconByRegionFeatureAndPreference) {
    ConstSkillData row = {};
    row.icon = 100;
    row.altIcon = 200;
    row.largeIcon = 300;
    ConstSkillData plain = {};
    plain.icon = 100;
    struct Case {
        const char* name;
        const ConstSkillData* row;
        uint32_t homeRegion;
        bool allowHd;
        int feature;  // -1: the server sent nothing
        bool pref;
        uint32_t icon;
    } cases[] = {
        {"the icon", &row, 0, false, -1, true, 100},
        {"the alternate in region 5", &row, 5, false, -1, true, 200},
        {"the alternate in region 6", &row, 6, false, -1, true, 200},
        {"no alternate to take", &plain, 5, false, -1, true, 100},
        {"HD by default with the preference", &row, 0, true, -1, true, 300},
        {"HD over the alternate", &row, 5, true, -1, true, 300},
        {"HD not allowed by the caller", &row, 0, false, 1, true, 100},
        {"HD switched off by the server", &row, 0, true, 0, true, 100},
        {"HD preference off", &row, 5, true, 1, false, 200},
        {"no HD icon", &plain, 0, true, 1, true, 100},
    };
    for (const Case& c : cases) {
        IGcApiSetHomeRegion(c.homeRegion);
        IMissionCliConfigClear();
        if (c.feature >= 0)
            IMissionCliConfigSetInt("HdUi", (uint32_t)c.feature);
        uint32_t icon = 0;
        Run([&] {
            PrefSetFlag(PREF_FLAG_HD_UI, c.pref);
            icon = IUiSkillRowIconFileId(*c.row, c.allowHd);
        });
        EXPECT_EQ(icon, c.icon) << c.name;
    }
}

TEST_F(UiServicesPrefTest, FeatureSwitchesTakeTheServersValueOverTheirDefault) {
    for (unsigned f = 0; f < FEATURES; ++f)
        EXPECT_EQ(FeatureIsEnabled(f), f != 0 && f != 2 && f != 3) << f;
    IMissionCliConfigSetInt("Gamepad Auto-Target Switching", 7);
    IMissionCliConfigSetInt("HdUi", 0);
    EXPECT_TRUE(FeatureIsEnabled(FEATURE_GAMEPAD_AUTO_TARGET_SWITCHING));
    EXPECT_FALSE(FeatureIsEnabled(FEATURE_HD_UI));
    EXPECT_EQ(MissionCliConfigGetInt("MsgQueueFlushMs", 16), 16u);
}

TEST_F(UiServicesPrefTest, ThePreferredDistrictFromTheLastVisitOrTheSession) {
    // Region 2 offers languages 0, 2, 3, 4, 5, 9 and 10; the others language 0 alone.
    // Missions of client type 19 go to the international districts.
    const uint32_t international = 19, ordinary = 3;
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t lastTerritory, lastLanguage;
        uint32_t session, home, districtLanguage;
        int32_t territory;
        uint32_t language;
    } cases[] = {
        {"the last visit", ordinary, 2, 3, 1, 1, 4, 2, 3},
        {"a language the territory lacks: the district's", ordinary, 2, 1, 1, 1, 4, 2, 4},
        {"the district's made valid", ordinary, 2, 1, 1, 1, 7, 2, 0},
        {"a language above 10", ordinary, 2, 11, 1, 1, 9, 2, 9},
        {"no last territory: the session's", ordinary, 7, 2, 2, 1, 0, 2, 2},
        {"no session region: the home region", ordinary, 7, 5, 7, 2, 0, 2, 5},
        {"home region 5 keeps an international mission", international, 2, 3, 2, 5, 0, 2, 3},
        {"home region 1 makes it international", international, 2, 3, 2, 1, 0, DISTRICT_REGION_ANY, 0},
    };
    for (const Case& c : cases) {
        NetGameClientSetRegion((int32_t)c.session);
        IGcApiSetHomeRegion(c.home);
        IMissionCliSetDistrictLanguage(c.districtLanguage);
        int32_t territory = -1;
        uint32_t language = 99;
        Run([&] {
            PrefSetValue(PREF_VALUE_DISTRICT_LAST_VISITED_TERRITORY, c.lastTerritory);
            PrefSetValue(PREF_VALUE_DISTRICT_LAST_VISITED_LANGUAGE, c.lastLanguage);
            IUiGetPreferredDistrictOfType(c.type, &territory, &language);
        });
        EXPECT_EQ(territory, c.territory) << c.name;
        EXPECT_EQ(language, c.language) << c.name;
    }
    int32_t territory;
    uint32_t language;
    EXPECT_DEATH(UiGetPreferredDistrict(MISSIONS, &territory, &language), "");
    EXPECT_DEATH(UiGetPreferredDistrict(0, nullptr, &language), "");
    EXPECT_DEATH(UiGetPreferredDistrict(0, &territory, nullptr), "");
}

TEST(UiServicesTest, TheInterfacesPreferenceValueTables) {
    struct Case {
        unsigned pref;
        std::vector<PrefMapping> rows;
    } cases[] = {
        {PREF_VALUE_LAST_LOGIN_METHOD, {{0, 0}, {1, 1}, {2, 2}}},
        {PREF_VALUE_AUTO_TOURN_PARTY_SORT, {{0, 0}, {1, 1}}},
        {PREF_VALUE_SKILL_LIST_FILTER_RARITY, {{2, 2}, {0, 0}, {1, 1}}},
        {PREF_VALUE_SKILL_LIST_SORT_METHOD, {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}}},
        {PREF_VALUE_SKILL_LIST_VIEW_MODE, {{2, 2}, {0, 0}, {1, 1}}},
        {PREF_VALUE_PREGAME_SCENE, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {PREF_VALUE_LANGUAGE, {}},
        {PREF_VALUE_DISTRICT_LAST_VISITED_TERRITORY, {}},
    };
    for (const Case& c : cases) {
        const PrefMapping* table = reinterpret_cast<const PrefMapping*>(1);
        unsigned count = 99;
        UiPrefGetAllowedValues(c.pref, &table, &count);
        ASSERT_EQ(count, c.rows.size()) << c.pref;
        if (!count) {
            EXPECT_EQ(table, nullptr) << c.pref;
        }
        for (unsigned i = 0; i < count; ++i) {
            EXPECT_EQ(table[i].value, c.rows[i].value) << c.pref << " row " << i;
            EXPECT_EQ(table[i].stored, c.rows[i].stored) << c.pref << " row " << i;
        }
    }
}

}  // namespace

namespace {

// What a key action's picture shows: a key cap by the bound key, a gamepad button by the
// first binding while a gamepad is in use.
TEST_F(UiServicesPrefTest, TheKeyImageOfAnActionByKeyOrGamepadBinding) {
    constexpr uint32_t ACTION = 302;
    struct Case {
        const char* name;
        uint32_t boundKey;  // 0: not bound
        bool found;
        uint32_t kind;
        uint32_t index;
    } cases[] = {
        {"digit 1", 49, true, UI_KEY_IMAGE_KEY_CAP, 0},
        {"pad 8", 104, true, UI_KEY_IMAGE_KEY_CAP, 8},
        {"digit 0", 48, true, UI_KEY_IMAGE_KEY_CAP, 9},
        {"key 43", 43, true, UI_KEY_IMAGE_KEY_CAP, 21},
        {"a letter has no picture", 65, false, UI_KEY_IMAGE_NONE, 77},
        {"unbound", 0, false, UI_KEY_IMAGE_NONE, 77},
    };
    for (const Case& c : cases) {
        uint32_t kind = 99, index = 77, key = 0;
        bool found = false;
        Run([&] {
            std::vector<uint32_t> remap(FRAME_KEY_REMAP_ENTRIES);
            for (uint32_t k = 0; k < FRAME_KEY_REMAP_ENTRIES; ++k)
                remap[k] = k == c.boundKey && c.boundKey ? ACTION : k;
            FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
            found = UiInputGetActionKeyImage(ACTION, nullptr, &index, &key, nullptr, &kind);
        });
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(key, c.boundKey) << c.name;
    }

    // A gamepad in use: the first binding's button, the binding copied out.
    uint32_t kind = 0, index = 0, family = 9;
    bool found = false, unbound = true;
    FrameGamepadBinding binding = {};
    Run([&] {
        FrameEnableGamepad();
        uint32_t buttons[GAMEPAD_BUTTON_COUNT][3] = {};
        buttons[3][2] = ACTION;  // button 3's hold key
        const uint32_t axes[GAMEPAD_AXIS_COUNT] = {};
        FrameGamepadSetBindings(0, GAMEPAD_BUTTON_COUNT, buttons, GAMEPAD_AXIS_COUNT, axes);
        FrameSetGamepadMode(true, 0);
        family = UiInputGetGamepadFamily();
        found = UiInputGetActionKeyImage(ACTION, nullptr, &index, nullptr, &binding, &kind);
        unbound = UiInputGetActionKeyImage(ACTION + 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        FrameSetGamepadMode(false, -1);
    });
    EXPECT_EQ(family, 1u);
    EXPECT_TRUE(found);
    EXPECT_EQ(kind, UI_KEY_IMAGE_GAMEPAD);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(binding.key, ACTION);
    EXPECT_EQ(binding.button, 3u);
    EXPECT_EQ(binding.slot, 2u);
    EXPECT_FALSE(unbound);
    EXPECT_EQ(UiInputGetGamepadFamily(), 0u);
    EXPECT_DEATH(UiInputGetGamepadButtonImage(1, 3, nullptr, nullptr), "family");
}

}  // namespace
