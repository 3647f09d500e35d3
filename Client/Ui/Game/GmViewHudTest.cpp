// The game view's HUD and floating dialogs: what each build creates for a player, an observer
// and the mobile HUD, the show types over the fixed children, the dialogs' placements, the
// dialog table's open, close and toggle rules, the start menu and the children's notifications.

#include "Client/Ui/Game/GmViewDialogs.h"
#include "Client/Ui/Game/GmViewHud.h"

#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/MsnTeam.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Client/Pref/PrApi.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewIntro.h"
#include "Client/Ui/Game/GmViewPlace.h"
#include "Engine/Frame/FrTimer.h"
#include "Client/Ui/Game/Hud/GmStartMenu.h"
#include "Client/Ui/Game/Hud/ProximityInteractionList.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <algorithm>

#include <string>
#include <vector>

namespace {

GmViewMapInfo Outpost() { return GmViewMapInfo{GM_VIEW_MAP_OUTPOST, 100, 2, 1, 0, 0, 1, false, false}; }
GmViewMapInfo GameMap() { return GmViewMapInfo{GM_VIEW_MAP_GAME, 101, 2, 3, 0, 0, 2, false, false}; }

class GmViewHudTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        UiDistrictCountsCreate();
        // Remembering dialogs dirties the preferences, which reads the clock.
        TimeSetRealTime(1, TimeGetSystemMs());
        GmStartMenuReset();
        IMissionCliConfigClear();
        m_view = FrameCreate(m_parent, GM_VIEW_STYLE, CONTROL_GAME_VIEW, GmViewFrameProc, 0, nullptr);
        FrameSetRect(m_view, Vec2{0, 0}, Vec2{1280, 720});
    }
    void TearDown() override {
        IFrameDestroyRoot();
        IMissionCliConfigClear();
        IGmViewDialogsSetHandheld(false);
        GmViewHudReset();
        UiDialogFixture::TearDown();
        UiDistrictCountsDestroy();
    }
    void Rebuild(const GmViewMapInfo& map, bool mobile = false) {
        FrameDestroy(m_view);
        IMissionCliConfigSetInt("MobileHUD", mobile ? 1 : 0);
        m_view = FrameCreate(m_parent, GM_VIEW_STYLE, CONTROL_GAME_VIEW, GmViewFrameProc, 0, nullptr);
        FrameSetRect(m_view, Vec2{0, 0}, Vec2{1280, 720});
        // The creation built the view for the mission client's map; a rebuild starts bare.
        FrameDestroyChildren(m_view);
        GmViewBuildFor(m_view, 0, map);
    }
    // Preferences change in their own context; the view's is the test's again after.
    template <typename F> void InPrefs(F f) {
        PropContext* view = PropContextGet();
        Run(f);
        PropContextSet(view);
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_view, code); }
    uint32_t DialogFrame(unsigned d) { return Child(d + GM_VIEW_DIALOG_FIRST_CODE); }
    void Notify(uint32_t code, uint32_t notify, uintptr_t data = 0, uint32_t frame = 0) {
        FrameNotification n = {frame ? frame : Child(code), code, notify, data, 0};
        IFrameSendMessage(IFrameGet(m_view), FRAME_MSG_CHILD_NOTIFY, (uintptr_t)&n, 0);
    }
    std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

    uint32_t m_view = 0;
};

struct HudChild {
    uint32_t code;
    const char16_t* name;  // null: no name
    uint32_t title;        // 0: none (the test's texts hold none of these ids, so they stay undecoded)
    int32_t layer;
};

TEST_F(GmViewHudTest, TheHudIsBuiltForAPlayerAnObserverAndTheMobileHud) {
    const std::vector<HudChild> player = {
        {103, u"NpcDialogue1", 731, 0}, {104, u"NpcDialogue2", 732, 0}, {11, u"Bundle", 734, 2},
        {14, u"Compass", 735, -1},      {77, u"Effects", 737, -3},       {106, u"Hint", 741, 0},
        {85, u"LevelProgress", 739, 0}, {90, u"MissionProgress", 742, 0}, {112, u"SkillBar", 745, 0},
        {115, u"SkillWarmup", 747, 1},  {114, u"SkillUpkeep", 748, 0},   {119, u"StatEnergy", 738, 1},
        {120, u"StatHealth", 740, 1},   {124, u"BtnTrade", 39368, 0},    {125, u"WeaponBar", 752, 0},
        {123, u"TaskTracker", 79570, -1}, {82, u"InputGuide", 79568, 0}, {105, u"Blurb", 733, 0},
        {13, u"Chat", 845, 0},          {15, u"DamageMonitor", 51742, 1}, {79, u"DnStat", 57883, 0},
        {16, u"StClock", 78872, 10},    {91, u"MissionStatus", 59866, 4}, {107, u"NotifyText", 51771, 0},
        {113, u"SkillMonitor", 746, 1}, {121, u"StartMenuBar", 749, 8},  {122, u"Target", 750, 0},
    };
    const std::vector<HudChild> observer = {
        {96, u"ObserveAuto", 743, 0}, {98, u"ObservedPartiesHud", 744, -4}, {13, u"Chat", 845, 0},
        {121, u"StartMenuBar", 749, 8}, {122, u"Target", 750, 0}};
    const std::vector<HudChild> mobile = {
        {103, u"NpcDialogue1", 731, 0}, {84, u"JoystickRegion", 0, -1}, {12, u"CameraSwipeZone", 0, -1},
        {93, u"MobileActionCluster", 0, 0}, {95, nullptr, 0, 8}, {14, nullptr, 735, -1}, {77, nullptr, 737, -3},
        {85, nullptr, 739, 0}, {13, nullptr, 845, 0}, {113, nullptr, 746, 1}, {94, nullptr, 0, 8},
        {122, nullptr, 750, 0}, {119, nullptr, 738, 1}, {114, nullptr, 748, 0}};
    std::vector<HudChild> outpost = player;
    outpost.push_back({78, u"District", 736, 0});
    GmViewMapInfo watched = GameMap();
    watched.observer = true;
    GmViewMapInfo chapter5 = GameMap();
    chapter5.chapter5 = true;
    GmViewMapInfo chapter5Outpost = Outpost();
    chapter5Outpost.chapter5 = true;
    struct Case {
        const char* name;
        GmViewMapInfo map;
        bool mobile;
        const std::vector<HudChild>* present;
        std::vector<uint32_t> absent;
    } cases[] = {
        {"player", GameMap(), false, &player, {96, 98, 84, 12, 93, 95, 94, 78, 7, 102}},
        {"observer", watched, false, &observer, {103, 104, 11, 112, 124, 125, 14, 77, 85}},
        {"mobile", GameMap(), true, &mobile, {112, 125, 121}},
        {"chapter 5 game map", chapter5, false, &player, {}},
        {"chapter 5 outpost", chapter5Outpost, false, &outpost, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild(c.map, c.mobile);
        for (const HudChild& expected : *c.present) {
            if (c.map.chapter5 && c.map.kind == GM_VIEW_MAP_GAME && expected.code == 125)
                continue;
            SCOPED_TRACE(expected.code);
            uint32_t child = Child(expected.code);
            ASSERT_NE(child, 0u);
            Frame* frame = IFrameGet(child);
            if (expected.name)
                EXPECT_EQ(IFrameFindChildByName(IFrameGet(m_view), expected.name), frame);
            else
                EXPECT_EQ(frame->relation.m_keyName.m_nameHash, 0u);
            EXPECT_EQ(frame->relation.m_layer, expected.layer);
        }
        for (uint32_t code : c.absent)
            EXPECT_EQ(Child(code), 0u) << code;
        if (c.map.chapter5 && c.map.kind == GM_VIEW_MAP_GAME) {
            EXPECT_EQ(Child(125), 0u);
        }
        if (!c.map.observer) {
            // The trade button waits for a trade partner.
            EXPECT_TRUE(GmViewHudIsTradeButtonHidden());
            EXPECT_FALSE(FrameIsShown(Child(124)));
        }
    }
}

// The HUD's order: the player's target children come before the static ones, the start menu's
// bar after the chat.
TEST_F(GmViewHudTest, TheHudIsCreatedInItsOrder) {
    Rebuild(GameMap());
    std::vector<uint32_t> order;
    for (uint32_t child = FrameGetRelative(m_view, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(m_view, FRAME_RELATION_NEXT_SIBLING, child))
        order.push_back(FrameGetChildCode(child));
    const std::vector<uint32_t> expected = {103, 104, 11, 14, 77, 106, 85, 90, 112, 115, 114, 119, 120, 124, 125,
                                            123, 82, 105, 13, 15, 79, 16, 91, 107, 113, 121, 122};
    std::vector<uint32_t> hud;
    for (uint32_t code : order)
        if (std::find(expected.begin(), expected.end(), code) != expected.end())
            hud.push_back(code);
    EXPECT_EQ(hud, expected);
}

// A cinematic hides show type 1 over codes 10..145: a dialog opened meanwhile is made hidden
// and shows when it ends; the map intro's type covers 11..143 only.
TEST_F(GmViewHudTest, ShowTypesHideRangesAndDialogsOpenedMeanwhile) {
    Rebuild(GameMap());
    FrameSendMessage(m_view, UI_MSG_CINEMATIC_RUNNING, 1, 0);
    EXPECT_FALSE(FrameIsShown(Child(GM_VIEW_CHILD_CHAT)));
    uint32_t friends = GmViewOpenDialog(m_view, DLG_FRIENDS, true, 0);
    ASSERT_NE(friends, 0u);
    EXPECT_FALSE(FrameIsShown(friends));
    FrameSendMessage(m_view, UI_MSG_CINEMATIC_RUNNING, 0, 0);
    EXPECT_TRUE(FrameIsShown(friends));
    EXPECT_TRUE(FrameIsShown(Child(GM_VIEW_CHILD_CHAT)));

    struct Case {
        unsigned type;
        uint32_t first, last;
    } cases[] = {{GM_VIEW_SHOW_CINEMATIC, 10, 145}, {GM_VIEW_SHOW_MAP_INTRO, 11, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GmViewShowControlRange(m_view, c.type, false);
        for (uint32_t code : {c.first - 1, c.first, c.last, c.last + 1}) {
            if (code >= std::size(GmViewGetState()->visibility))
                continue;
            bool inside = code >= c.first && code <= c.last;
            EXPECT_EQ((GmViewGetState()->visibility[code] >> c.type) & 1, inside ? 1u : 0u) << code;
        }
        EXPECT_FALSE(FrameIsShown(Child(GM_VIEW_CHILD_CHAT)));
        GmViewShowControlRange(m_view, c.type, true);
        EXPECT_TRUE(FrameIsShown(Child(GM_VIEW_CHILD_CHAT)));
        EXPECT_EQ(GmViewGetState()->visibility[c.first], 0u);
    }
    EXPECT_ASSERT(GmViewShowControlRange(m_view, 3, true), "No valid case for switch variable");
    EXPECT_ASSERT(GmViewShowControl(m_view, 146, true, 1), "code < GM_VIEW_FIXED_CHILDREN");
    EXPECT_ASSERT(GmViewShowControl(m_view, 10, true, 4), "showType < SHOW_TYPES");
}

TEST_F(GmViewHudTest, ThePlacementTableAndTheDialogsSavedPlacements) {
    struct Case {
        bool observer;
        unsigned count;
        uint32_t firstCode, lastCode;
    } cases[] = {{false, 29, 11, 82}, {true, 9, 13, 122}};
    for (const Case& c : cases) {
        GmViewMapInfo map = GameMap();
        map.observer = c.observer;
        Rebuild(map);
        GmViewPlacementRecord record = {};
        GmViewGetPlacementTable(m_view, &record);
        EXPECT_EQ(record.view, m_view);
        EXPECT_EQ(record.count, c.count);
        EXPECT_EQ(record.codes[0], c.firstCode);
        EXPECT_EQ(record.codes[c.count - 1], c.lastCode);
        EXPECT_EQ(record.firstFreeCode, 147u);
        EXPECT_ASSERT(GmViewApplyPlacement(m_view, c.count), "customizeIndex < create.codeCount");
    }
    // An observer's view ignores a player-only preference.
    uint32_t target = Child(GM_VIEW_CHILD_TARGET);
    ASSERT_NE(target, 0u);
    InPrefs([] { PrefSetWindowOpen(33, false); });
    EXPECT_TRUE(FrameIsShown(target));

    // The chrome event saves where the player left a dialog: its own preference, the merchant's
    // 95, the party window's 75.
    Rebuild(Outpost());
    struct Saved {
        uint32_t frame;
        unsigned pref;
    };
    std::vector<Saved> saved;
    saved.push_back({GmViewOpenDialog(m_view, DLG_QUEST, true, 0), 82});
    saved.push_back({GmViewOpenDialog(m_view, DLG_VENDOR, true, 0), 95});
    uint32_t party = FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_WINDOW, nullptr, 0, nullptr);
    saved.push_back({party, 75});
    float x = 40;
    for (const Saved& s : saved) {
        ASSERT_NE(s.frame, 0u);
        FrameSetPlacement(s.frame, {FRAME_PLACE_LEFT | FRAME_PLACE_TOP, x, 30, x + 200, 130});
        InPrefs([&] {
            UiDialogChromeEvent event = {s.frame};
            FrameSendMessage(m_view, UI_MSG_DIALOG_CHROME_EVENT, (uintptr_t)&event, 0);
        });
        const PrefWindow* record = nullptr;
        InPrefs([&] { record = PrefGetWindow(s.pref); });
        EXPECT_EQ(record->left, x) << s.pref;
        EXPECT_EQ(record->right, x + 200) << s.pref;
        x += 10;
    }
}

TEST_F(GmViewHudTest, TheMobileLayoutAt1280By720) {
    Rebuild(GameMap(), true);
    FrameSetRect(Child(GM_VIEW_CHILD_JOYSTICK), Vec2{1, 1}, Vec2{1, 1});
    FrameCreate(m_view, 0, GM_VIEW_CHILD_GAMEPAD_TARGETING, nullptr, 0, nullptr);
    GmViewMobileLayout(m_view, 1280, 720);
    struct Case {
        uint32_t code;
        float x, y, w, h;
    } cases[] = {
        {GM_VIEW_CHILD_JOYSTICK, 0, 0, 384, 720},
        {GM_VIEW_CHILD_CAMERA_SWIPE, 384, 144, 896, 576},
        {GM_VIEW_CHILD_GAMEPAD_TARGETING, 678.4f, 264, 192, 128},
        {GM_VIEW_CHILD_LEVEL_PROGRESS, 485, 696, 310, 20},
        {GM_VIEW_CHILD_HEALTH, 485, 676, 155, 20},
        {GM_VIEW_CHILD_ENERGY, 640, 676, 155, 20},
        {GM_VIEW_CHILD_TARGET, 480, 644, 320, 32},
        {GM_VIEW_CHILD_SKILL_MONITOR, 480, 604, 320, 40},
        {GM_VIEW_CHILD_SKILL_UPKEEP, 480, 536, 320, 68},
        {GM_VIEW_CHILD_MOBILE_START_MENU, 0, 0, 72, 72},
        {GM_VIEW_CHILD_MOBILE_BUTTON, 1244, 684, 36, 36},
        {GM_VIEW_CHILD_EFFECTS, 0, 0, 1280, 180},
        {GM_VIEW_CHILD_COMPASS, 4, 0, 176, 176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        uint32_t child = Child(c.code);
        ASSERT_NE(child, 0u);
        // Placed from the view's bottom-left corner, both edges each way.
        FramePlacement placement;
        FrameGetPlacement(child, &placement);
        EXPECT_EQ(placement.flags & (FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM), FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        if (c.code != GM_VIEW_CHILD_COMPASS) {
            EXPECT_NEAR(placement.x1, c.x, 0.01f);
            EXPECT_NEAR(placement.y1, c.y, 0.01f);
        }
        EXPECT_NEAR(placement.x2 - placement.x1, c.w, 0.01f);
        EXPECT_NEAR(placement.y2 - placement.y1, c.h, 0.01f);
    }
}

TEST_F(GmViewHudTest, GamepadTargetingFollowsTheGamepadsMode) {
    Rebuild(GameMap());
    const uint32_t mask = GmViewGetState()->agentOptions.markerMask | GM_VIEW_TARGETING_MARKERS_GAME_MAP;
    GmViewSetMarkerBits(GM_VIEW_TARGETING_MARKERS_GAME_MAP, true);
    FrameGamepadModeMsg on = {};
    on.gamepadIndex = 0;
    IFrameSendMessage(IFrameGet(m_view), FRAME_MSG_GAMEPAD_MODE, (uintptr_t)&on, 0);
    uint32_t targeting = Child(GM_VIEW_CHILD_GAMEPAD_TARGETING);
    ASSERT_NE(targeting, 0u);
    EXPECT_EQ(GmViewGetState()->agentOptions.markerMask & GM_VIEW_TARGETING_MARKERS_GAME_MAP, 0u);
    EXPECT_TRUE(GmViewGetState()->gamepadTargeting);

    ProximityInteractionList* list = ProximityInteractionListGet();
    list->Clear();
    for (uint32_t agent : {5u, 6u, 7u})
        list->Append(agent);
    FrameRegisterMessage(m_parent, UI_MSG_PROXIMITY_INTERACTIONS);
    s_testFrameCalls.clear();
    FrameGamepadModeMsg off = {};
    off.gamepadIndex = -1;
    IFrameSendMessage(IFrameGet(m_view), FRAME_MSG_GAMEPAD_MODE, (uintptr_t)&off, 0);
    EXPECT_EQ(Child(GM_VIEW_CHILD_GAMEPAD_TARGETING), 0u);
    EXPECT_EQ(GmViewGetState()->agentOptions.markerMask, mask);
    EXPECT_EQ(list->Count(), 0u);
    std::vector<uintptr_t> removed;
    for (const TestFrameCall& call : s_testFrameCalls)
        if (call.msgId == UI_MSG_PROXIMITY_INTERACTIONS)
            removed.push_back(call.wparam);
    EXPECT_EQ(removed, (std::vector<uintptr_t>{7, 6, 5}));

    // Elsewhere than a game map the other bits; an observer never targets.
    Rebuild(Outpost());
    IFrameSendMessage(IFrameGet(m_view), FRAME_MSG_GAMEPAD_MODE, (uintptr_t)&on, 0);
    EXPECT_EQ(GmViewGetState()->agentOptions.markerMask & GM_VIEW_TARGETING_MARKERS, 0u);
    GmViewMapInfo watched = GameMap();
    watched.observer = true;
    Rebuild(watched);
    IFrameSendMessage(IFrameGet(m_view), FRAME_MSG_GAMEPAD_MODE, (uintptr_t)&on, 0);
    EXPECT_EQ(Child(GM_VIEW_CHILD_GAMEPAD_TARGETING), 0u);
}

TEST_F(GmViewHudTest, AnAgentIdPastItsRangeMakesNoFrame) {
    uint32_t code = 0;
    EXPECT_TRUE(GmViewAgentChildCode(GM_VIEW_RANGE_SPEECH, 0xFFFFFF, &code));
    EXPECT_EQ(code, 0x2FFFFFFu);
    code = 0;
    EXPECT_FALSE(GmViewAgentChildCode(GM_VIEW_RANGE_SPEECH, 0x1000000, &code));
    EXPECT_EQ(code, 0u);
}

TEST_F(GmViewHudTest, PartyMarkersAreNotMadeWhereTheMapForbidsThem) {
    GmViewMapInfo type1 = Outpost();
    type1.type = 1;
    GmViewMapInfo region19 = Outpost();
    region19.region = 19;
    GmViewMapInfo region13 = Outpost();
    region13.region = 13;
    GmViewMapInfo flags = Outpost();
    flags.flags = 0x10;
    for (const GmViewMapInfo& map : {GameMap(), type1, region19, region13, flags}) {
        Rebuild(map);
        FrameCreate(m_view, 0, GM_VIEW_RANGE_PARTY_MARKER, nullptr, 0, nullptr);
        GmViewCreatePartyMarker(m_view, 3);
        // Nothing is made, and nothing is taken down.
        EXPECT_NE(Child(GM_VIEW_RANGE_PARTY_MARKER), 0u);
    }
}

// Dialogs by the table: an open dialog is brought forward, a create argument re-creates it,
// closing records the remembered state even when nothing was open, and an index past the
// table or a template kind past its map is the program's mistake.
TEST_F(GmViewHudTest, DialogsOpenCloseAndRecreateByTheTable) {
    Rebuild(Outpost());
    uint32_t friends = GmViewOpenDialog(m_view, DLG_FRIENDS, true, 0);
    ASSERT_NE(friends, 0u);
    EXPECT_EQ(FrameGetChildCode(friends), 32u);
    EXPECT_TRUE(FrameHasClass(friends, UiCtlDlgProc));
    EXPECT_EQ(FrameGetGamepadFlags(friends) & GM_VIEW_DIALOG_GAMEPAD_FLAGS, GM_VIEW_DIALOG_GAMEPAD_FLAGS);
    bool open = false;
    InPrefs([&] { open = PrefIsWindowOpen(61); });
    EXPECT_TRUE(open);
    EXPECT_EQ(GmViewOpenDialog(m_view, DLG_FRIENDS, true, 0), friends);
    uint32_t again = GmViewOpenDialog(m_view, DLG_FRIENDS, true, 7);
    EXPECT_NE(again, friends);
    EXPECT_FALSE(FrameIsValid(friends));
    EXPECT_EQ(DialogFrame(DLG_FRIENDS), again);

    EXPECT_EQ(GmViewOpenDialog(m_view, DLG_FRIENDS, false, 0), 0u);
    EXPECT_EQ(DialogFrame(DLG_FRIENDS), 0u);
    InPrefs([&] {
        open = PrefIsWindowOpen(61);
        PrefSetWindowOpen(61, true);
    });
    EXPECT_FALSE(open);
    // Closing a dialog that is not open still records it closed.
    GmViewOpenDialog(m_view, DLG_FRIENDS, false, 0);
    InPrefs([&] { open = PrefIsWindowOpen(61); });
    EXPECT_FALSE(open);
    // A dialog that does not remember leaves its preference's open bit alone.
    InPrefs([&] { PrefSetWindowOpen(60, false); });
    GmViewOpenDialog(m_view, DLG_DYE, true, 0);
    InPrefs([&] { open = PrefIsWindowOpen(60); });
    EXPECT_FALSE(open);

    for (unsigned kind = 0; kind < 7; ++kind)
        EXPECT_EQ(GmViewTemplateDialog(kind), 47 + kind);
    EXPECT_ASSERT(GmViewTemplateDialog(7), "templatesDialog < arrsize(templateToDialogMap)");
    EXPECT_ASSERT(GmViewOpenDialog(m_view, GM_VIEW_DIALOGS, true, 0), "dialog < arrsize(s_floatingDialogs)");
}

TEST_F(GmViewHudTest, TheChromesPinNeedsAPreferenceAndItsFlag) {
    struct Case {
        unsigned dialog;
        bool pinPref;
        uint32_t chrome;
    } cases[] = {
        {DLG_FRIENDS, true, 0x159},  {DLG_FRIENDS, false, 0x059},  {DLG_FEAT_BOARD, true, 0x059},
        {DLG_AGENT_COMMANDER0, true, 0x163}, {DLG_INVENTORY, false, 0x041}, {DLG_VOTE, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GmViewDialogChrome(c.dialog, c.pinPref), c.chrome) << c.dialog << " " << c.pinPref;
}

TEST_F(GmViewHudTest, ClosingEveryDialogSparesTheTrade) {
    Rebuild(Outpost());
    for (unsigned d : {DLG_FRIENDS, DLG_TRADE, DLG_PARTY_MINIONS})
        ASSERT_NE(GmViewOpenDialog(m_view, d, true, 0), 0u);
    EXPECT_TRUE(GmViewCloseDialogs(m_view, false));
    EXPECT_EQ(DialogFrame(DLG_FRIENDS), 0u);
    EXPECT_EQ(DialogFrame(DLG_PARTY_MINIONS), 0u);
    EXPECT_NE(DialogFrame(DLG_TRADE), 0u);
    EXPECT_FALSE(GmViewCloseDialogs(m_view, false));
    for (unsigned d : {DLG_FRIENDS, DLG_PARTY_MINIONS})
        GmViewOpenDialog(m_view, d, true, 0);
    EXPECT_TRUE(GmViewCloseDialogs(m_view, true));
    EXPECT_EQ(DialogFrame(DLG_FRIENDS), 0u);
    EXPECT_NE(DialogFrame(DLG_PARTY_MINIONS), 0u);
    EXPECT_NE(DialogFrame(DLG_TRADE), 0u);

    for (unsigned d : {DLG_NPC_INTERACT, DLG_PARTY_CONTEXT_MENU, DLG_NPC_INTERACT_VENDOR, DLG_QUEST})
        GmViewOpenDialog(m_view, d, true, 0);
    GmViewCloseInteractionDialogs(m_view);
    for (unsigned d : {DLG_NPC_INTERACT, DLG_PARTY_CONTEXT_MENU, DLG_NPC_INTERACT_VENDOR})
        EXPECT_EQ(DialogFrame(d), 0u) << d;
    EXPECT_NE(DialogFrame(DLG_QUEST), 0u);
}

TEST_F(GmViewHudTest, OnAHandheldTheInventoryAndTheBagsGoTogether) {
    Rebuild(Outpost());
    IGmViewDialogsSetHandheld(true);
    GmViewOpenDialog(m_view, DLG_INVENTORY, true, 0);
    EXPECT_NE(DialogFrame(DLG_INVENTORY), 0u);
    EXPECT_NE(DialogFrame(DLG_INV_AGGREGATE), 0u);
    GmViewOpenDialog(m_view, DLG_INVENTORY, false, 0);
    EXPECT_EQ(DialogFrame(DLG_INVENTORY), 0u);
    EXPECT_EQ(DialogFrame(DLG_INV_AGGREGATE), 0u);
}

// The build reopens what was left open: a dialog with a start-menu item only while the item
// is available, one without only when it reopens anyway, never one that does not remember.
TEST_F(GmViewHudTest, RememberedDialogsReopenAtTheNextBuild) {
    InPrefs([] {
        for (unsigned pref : {61u, 57u, 96u, 54u, 60u})
            PrefSetWindowOpen(pref, true);
        PrefSetWindowOpen(82, false);
    });
    GmStartMenuSetItemEnabled(1, false);
    Rebuild(Outpost());
    EXPECT_NE(DialogFrame(DLG_FRIENDS), 0u);
    EXPECT_EQ(DialogFrame(DLG_ATTRIBUTES), 0u);
    EXPECT_NE(DialogFrame(DLG_PARTY_MINIONS), 0u);
    EXPECT_EQ(DialogFrame(DLG_AGENT_COMMANDER0), 0u);
    EXPECT_EQ(DialogFrame(DLG_DYE), 0u);
    EXPECT_EQ(DialogFrame(DLG_QUEST), 0u);
}

// The first key bound to a dialog's action names its hot key, and follows the bindings.
TEST_F(GmViewHudTest, ADialogsHotKeyTextIsItsFirstBoundKey) {
    CTestTextFileWriter writer;
    for (uint32_t id = 0; id < STRINGS_PER_FILE; ++id)
        writer.AddUtf16(id == 8 ? u"%str1%" : u"text " + std::u16string(1, (char16_t)(u'A' + id)));
    m_loader.AddFile(m_path, writer.Bytes()).present = false;
    Rebuild(Outpost());
    std::vector<uint32_t> saved(FRAME_KEY_REMAP_ENTRIES), remap(FRAME_KEY_REMAP_ENTRIES);
    FrameGetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, saved.data());
    for (uint32_t k = 0; k < FRAME_KEY_REMAP_ENTRIES; ++k)
        remap[k] = saved[k] == 185 ? k : saved[k];
    remap['P'] = 185;
    remap['K'] = 185;
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
    uint32_t friends = GmViewOpenDialog(m_view, DLG_FRIENDS, true, 0);
    Arrive();
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(friends)), u"K");
    remap['K'] = 'K';
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
    for (int i = 0; i < 4; ++i)
        TextCacheTick(200);
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(friends)), u"P");
    remap['P'] = 'P';
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
    for (int i = 0; i < 4; ++i)
        TextCacheTick(200);
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(friends)), u"");
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, saved.data());
}

TEST_F(GmViewHudTest, StartMenuItemsOpenTheirDialogsOrMobilePages) {
    struct Case {
        unsigned item;
        uint32_t code;      // the child the item opens, 0 none
        uint32_t broadcast;
        int32_t mobilePage;  // -1: the same with the mobile HUD
    } cases[] = {
        {0, 38, 0, 5},  {1, 27, 0, 4},  {2, 29, 0, 15}, {3, 0, UI_MSG_OPEN_GAME_MENU, -1},
        {4, 32, 0, 1},  {5, 33, 0, 2},  {6, 35, 0, 3},  {7, 36, 0, 5},
        {8, 145, 0, -1}, {9, 42, 0, 8}, {10, 45, 0, 9}, {11, 97, 0, -1},
        {12, 0, UI_MSG_OPEN_OPTIONS, -1}, {14, 49, 0, 11}, {15, 59, 0, 13}, {16, 61, 0, 14},
    };
    for (bool mobile : {false, true}) {
        Rebuild(Outpost(), mobile);
        FrameRegisterMessage(m_parent, UI_MSG_OPEN_GAME_MENU);
        FrameRegisterMessage(m_parent, UI_MSG_OPEN_OPTIONS);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "item " << c.item << (mobile ? " mobile" : ""));
            s_testFrameCalls.clear();
            GmStartMenuDoItem(m_view, c.item);
            if (mobile && c.mobilePage >= 0) {
                uint32_t menu = Child(GM_VIEW_CHILD_MOBILE_MENU);
                ASSERT_NE(menu, 0u);
                EXPECT_EQ(FrameGetUserData(menu), (uintptr_t)c.mobilePage);
                EXPECT_EQ(Child(c.code), 0u);
                GmStartMenuDoItem(m_view, c.item);
                EXPECT_EQ(Child(GM_VIEW_CHILD_MOBILE_MENU), 0u);
                continue;
            }
            if (c.code) {
                EXPECT_NE(Child(c.code), 0u);
                if (c.code != 97) {
                    // A second press closes what the first opened; the map intro fades out.
                    GmStartMenuDoItem(m_view, c.item);
                    if (c.code == GM_VIEW_CHILD_MAP_INTRO)
                        EXPECT_FALSE(GmViewIsMapIntroShowing(m_view));
                    else
                        EXPECT_EQ(Child(c.code), 0u);
                }
            }
            if (c.broadcast) {
                bool heard = false;
                for (const TestFrameCall& call : s_testFrameCalls)
                    heard |= call.msgId == c.broadcast;
                EXPECT_TRUE(heard);
            }
        }
    }
    // An item that is not available does nothing.
    Rebuild(Outpost());
    GmStartMenuSetItemEnabled(4, false);
    GmStartMenuDoItem(m_view, 4);
    EXPECT_EQ(DialogFrame(DLG_FRIENDS), 0u);
}

TEST_F(GmViewHudTest, TheStartMenusChildrenPerformAndReplaceItems) {
    Rebuild(Outpost());
    Notify(126 + 4, 7);
    EXPECT_NE(DialogFrame(DLG_FRIENDS), 0u);
    Notify(GM_VIEW_CHILD_START_MENU_BAR, 11, 15);
    EXPECT_NE(DialogFrame(DLG_QUEST), 0u);
    uint32_t data[3] = {2, 8, 9};
    Notify(GM_VIEW_CHILD_START_MENU_BAR, 10, (uintptr_t)data);
    uint32_t icon = Child(126 + 2);
    ASSERT_NE(icon, 0u);
    Notify(126 + 2, 10);
    EXPECT_NE(Child(126 + 2), 0u);
    EXPECT_NE(Child(126 + 2), icon);
    // Items from a child that name no item are logged and dropped.
    Notify(GM_VIEW_CHILD_START_MENU_BAR, 11, 17);
    Notify(GM_VIEW_CHILD_MOBILE_BUTTON, 7, 0, Child(GM_VIEW_CHILD_TARGET));
    EXPECT_EQ(FrameGetUserData(Child(GM_VIEW_CHILD_MOBILE_MENU)), 5u);
    // The icons the start menu flags come with every build, item by item.
    GmStartMenuSetIconShown(3, true);
    GmStartMenuSetIconShown(16, true);
    Rebuild(Outpost());
    EXPECT_NE(Child(126 + 3), 0u);
    EXPECT_NE(Child(126 + 16), 0u);
    EXPECT_EQ(Child(126 + 4), 0u);
}

TEST_F(GmViewHudTest, DialogAndChildNotificationsReachTheirTargets) {
    Rebuild(Outpost());
    FrameRegisterMessage(m_parent, UI_MSG_TRAVEL_RETURN);
    FrameRegisterMessage(m_parent, UI_MSG_CORE_ACTION);
    auto heard = [](uint32_t msgId) {
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.msgId == msgId)
                return true;
        return false;
    };
    auto got = [](int proc, uint32_t msgId) {
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == proc && call.msgId == msgId)
                return true;
        return false;
    };
    // A close request from any dialog closes it.
    GmViewOpenDialog(m_view, DLG_QUEST, true, 0);
    Notify(59, FRAME_NOTIFY_CLOSE);
    EXPECT_EQ(DialogFrame(DLG_QUEST), 0u);

    // The inventory: the bags shown, closed, asked about; the equipment sets toggled.
    uint32_t inventory = GmViewOpenDialog(m_view, DLG_INVENTORY, true, 0);
    FrameSubclass(inventory, TestFrameProc<5>, 0);
    GmViewOpenDialog(m_view, DLG_INV_AGGREGATE, true, 0);
    uint32_t bagsOpen = 7;
    Notify(36, 9, (uintptr_t)&bagsOpen);
    EXPECT_EQ(bagsOpen, 1u);
    s_testFrameCalls.clear();
    Notify(38, 2);
    EXPECT_TRUE(got(5, 85));
    Notify(38, 3);
    EXPECT_TRUE(got(5, 86));
    Notify(36, 8);
    EXPECT_EQ(DialogFrame(DLG_INV_AGGREGATE), 0u);
    Notify(36, 9, (uintptr_t)&bagsOpen);
    EXPECT_EQ(bagsOpen, 0u);
    Notify(36, 10);
    EXPECT_NE(DialogFrame(DLG_INV_EQUIP_SET), 0u);
    Notify(36, 10);
    EXPECT_EQ(DialogFrame(DLG_INV_EQUIP_SET), 0u);
    // Not a player-versus-player character: no PvP item window.
    Notify(36, 11);
    EXPECT_EQ(DialogFrame(DLG_PVP_ITEM_CREATE), 0u);

    // The party window's context menu and mission selection.
    uint32_t party = FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_WINDOW, TestFrameProc<6>, 0, nullptr);
    Notify(GM_VIEW_CHILD_PARTY_WINDOW, 10, 3);
    ASSERT_NE(DialogFrame(DLG_PARTY_CONTEXT_MENU), 0u);
    uint32_t half[3] = {4, 0, 0};
    Notify(47, 7, (uintptr_t)half);
    EXPECT_NE(DialogFrame(DLG_PARTY_CONTEXT_MENU), 0u);
    s_testFrameCalls.clear();
    uint32_t both[3] = {4, 0, 9};
    Notify(47, 7, (uintptr_t)both);
    EXPECT_EQ(DialogFrame(DLG_PARTY_CONTEXT_MENU), 0u);
    EXPECT_TRUE(got(6, 86));
    Notify(GM_VIEW_CHILD_PARTY_WINDOW, 9, 0);
    ASSERT_NE(DialogFrame(DLG_SELECT_MISSION), 0u);
    s_testFrameCalls.clear();
    Notify(62, 3);
    EXPECT_TRUE(got(6, 92));
    uint32_t pair[2] = {1, 2};
    Notify(62, 7, (uintptr_t)pair);
    EXPECT_TRUE(got(6, 90));
    // From an observed party frame the mission selection is refused.
    GmViewOpenDialog(m_view, DLG_SELECT_MISSION, false, 0);
    uint32_t spawned = FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_SPAWNED, nullptr, 0, nullptr);
    Notify(GM_VIEW_CHILD_PARTY_SPAWNED, 9, 0, spawned);
    EXPECT_EQ(DialogFrame(DLG_SELECT_MISSION), 0u);
    (void)party;

    // The trade: no partner hides the button; the inventory opens beside it.
    Notify(73, 3);
    EXPECT_TRUE(GmViewHudIsTradeButtonHidden());
    EXPECT_FALSE(FrameIsShown(Child(GM_VIEW_CHILD_TRADE_BUTTON)));
    GmViewOpenDialog(m_view, DLG_INVENTORY, false, 0);
    Notify(73, 8);
    EXPECT_NE(DialogFrame(DLG_INVENTORY), 0u);
    EXPECT_FALSE(FrameIsShown(Child(GM_VIEW_CHILD_TRADE_BUTTON)));

    // The level progress opens the deck builder, the return prompt travels, the trade button
    // acts on the target, the map intro hides.
    Notify(GM_VIEW_CHILD_LEVEL_PROGRESS, 7);
    EXPECT_NE(DialogFrame(DLG_DECK_BUILDER), 0u);
    s_testFrameCalls.clear();
    Notify(GM_VIEW_CHILD_RETURN_CONFIRM, 12, 0, m_view);
    EXPECT_TRUE(heard(UI_MSG_TRAVEL_RETURN));
    GmViewSetTarget(12);
    Notify(GM_VIEW_CHILD_TRADE_BUTTON, 7);
    bool targeted = false;
    for (const TestFrameCall& call : s_testFrameCalls)
        targeted |= call.msgId == UI_MSG_CORE_ACTION && call.wparam == 12;
    EXPECT_TRUE(targeted);
    GmStartMenuDoItem(m_view, 8);
    ASSERT_NE(Child(GM_VIEW_CHILD_MAP_INTRO), 0u);
    // The intro covers the HUD once it has faded in (view timer 1).
    IFrameTimerRun(0.31f);
    EXPECT_FALSE(FrameIsShown(Child(GM_VIEW_CHILD_CHAT)));
    Notify(GM_VIEW_CHILD_MAP_INTRO, 7);
    EXPECT_FALSE(GmViewIsMapIntroShowing(m_view));
    EXPECT_TRUE(FrameIsShown(Child(GM_VIEW_CHILD_CHAT)));
}

TEST_F(GmViewHudTest, PartyMarkerRulesOfTheMapAndTheirColours) {
    GmViewMapInfo type1 = Outpost();
    type1.type = 1;
    GmViewMapInfo region19 = Outpost();
    region19.region = 19;
    GmViewMapInfo region13 = Outpost();
    region13.region = 13;
    GmViewMapInfo flag10 = Outpost();
    flag10.flags = 0x10;
    GmViewMapInfo flag80000 = Outpost();
    flag80000.flags = 0x80000;
    GmViewMapInfo otherFlags = Outpost();
    otherFlags.flags = 0x40000;
    const struct {
        const char* name;
        GmViewMapInfo map;
        bool markers;
    } maps[] = {{"outpost", Outpost(), true},     {"game map", GameMap(), false}, {"type 1", type1, false},
                {"region 19", region19, false}, {"region 13", region13, false}, {"flag 0x10", flag10, false},
                {"flag 0x80000", flag80000, false}, {"other flags", otherFlags, true}};
    for (const auto& m : maps)
        EXPECT_EQ(GmViewMapHasPartyMarkers(m.map), m.markers) << m.name;
    CharCliDisplay self = {{5, 1}}, other = {{5, 2}}, elsewhere = {{6, 1}};
    EXPECT_EQ(GmViewPartyMarkerColour(5, &self), GM_VIEW_PARTY_MARKER_WHITE);
    EXPECT_EQ(GmViewPartyMarkerColour(5, &other), GM_VIEW_PARTY_MARKER_OTHER);
    EXPECT_EQ(GmViewPartyMarkerColour(5, &elsewhere), 0u);
    EXPECT_EQ(GmViewPartyMarkerColour(5, nullptr), 0u);
}

// An observer's party frames: the toggle flips them all and keeps the choice in flag
// preference 36; closing the last shown one turns the preference off.
TEST_F(GmViewHudTest, AnObserversPartyFramesFollowTheToggleAndTheirCloses) {
    GmViewMapInfo watched = GameMap();
    watched.observer = true;
    InPrefs([] { PrefSetFlag(36, true); });
    Rebuild(watched);
    EXPECT_FALSE(GmViewHudIsPartyHidden());
    uint32_t party = FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_WINDOW, nullptr, 0, nullptr);
    uint32_t spawned = FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_SPAWNED, nullptr, 0, nullptr);
    bool shownPref = true;
    InPrefs([&] { GmViewTogglePartyWindow(m_view); });
    EXPECT_TRUE(GmViewHudIsPartyHidden());
    EXPECT_FALSE(FrameIsShown(party));
    EXPECT_FALSE(FrameIsShown(spawned));
    InPrefs([&] { shownPref = PrefGetFlag(36); });
    EXPECT_FALSE(shownPref);
    InPrefs([&] { GmViewTogglePartyWindow(m_view); });
    EXPECT_TRUE(FrameIsShown(party));
    EXPECT_TRUE(FrameIsShown(spawned));
    InPrefs([&] { shownPref = PrefGetFlag(36); });
    EXPECT_TRUE(shownPref);
    // The party window asks to close: hidden by its own show type; with no observed frame
    // counted, none is left shown.
    InPrefs([&] { Notify(GM_VIEW_CHILD_PARTY_WINDOW, 7); });
    EXPECT_FALSE(FrameIsShown(party));
    InPrefs([&] { shownPref = PrefGetFlag(36); });
    EXPECT_FALSE(shownPref);
    // A player's view ignores those closes.
    Rebuild(GameMap());
    party = FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_WINDOW, nullptr, 0, nullptr);
    Notify(GM_VIEW_CHILD_PARTY_WINDOW, 7);
    EXPECT_TRUE(FrameIsShown(party));
}

TEST_F(GmViewHudTest, TheMobileStartMenuAnswersItsMessages) {
    Rebuild(GameMap(), true);
    uint32_t menu = Child(GM_VIEW_CHILD_MOBILE_START_MENU);
    ASSERT_NE(menu, 0u);
    GmViewMobileStartMenuAnswer answer = {7, 0};
    EXPECT_EQ(FrameSendMessage(menu, 96, 0, (uintptr_t)&answer), 1u);
    EXPECT_EQ(answer.createWord, 0u);
    EXPECT_FLOAT_EQ(answer.scale, 0.65f);
    EXPECT_EQ(FrameSendMessage(menu, 94, 0, 0), 0u);
    EXPECT_EQ(Child(GM_VIEW_CHILD_MOBILE_MENU), 0u);
    FrameSendMessage(menu, 97, 0, 0);
    EXPECT_NE(Child(GM_VIEW_CHILD_MOBILE_MENU), 0u);
    // The mobile button's own answer.
    uint32_t words[5] = {9, 9, 9, 9, 9};
    FrameSendMessage(Child(GM_VIEW_CHILD_MOBILE_BUTTON), 95, 0, (uintptr_t)words);
    EXPECT_EQ(std::vector<uint32_t>(words, words + 5), (std::vector<uint32_t>{3, 0, 0, 0, 0}));
}

// Each HUD child's title names its text: a string file whose range takes in the ids, each
// string naming its own id.
TEST_F(GmViewHudTest, TheHudsTitlesAreTheirTexts) {
    std::vector<std::u16string> strings(80000);
    for (uint32_t id : {731u, 732u, 734u, 735u, 737u, 739u, 741u, 742u, 745u, 746u, 749u, 750u, 845u, 51742u,
                        57883u, 78872u, 59866u, 51771u, 79570u, 79568u, 39368u, 752u, 747u, 748u, 738u, 740u, 733u})
        for (char c : std::to_string(id))
            strings[id] += (char16_t)c;
    // The fixture's language 0 has its file; these go in as language 1.
    TextSetDownloadFunc([](uint32_t) {}, 1u << 17);
    const std::u16string path = TestArchivePath(1001);
    const char16_t* paths[] = {path.c_str()};
    TextSetLanguageFiles(1, 1, paths);
    CTestTextFileWriter writer;
    for (const std::u16string& text : strings)
        writer.AddUtf16(text);
    m_loader.AddFile(path, writer.Bytes());
    TextSetLanguage(1);
    Rebuild(GameMap());
    Arrive();
    const struct {
        uint32_t code, title;
    } cases[] = {{103, 731}, {104, 732}, {11, 734},  {14, 735},     {77, 737},    {106, 741},  {85, 739},
                 {90, 742},  {112, 745}, {115, 747}, {114, 748},    {119, 738},   {120, 740},  {124, 39368},
                 {125, 752}, {123, 79570}, {82, 79568}, {105, 733}, {13, 845},    {15, 51742}, {79, 57883},
                 {16, 78872}, {91, 59866}, {107, 51771}, {113, 746}, {121, 749},  {122, 750}};
    for (const auto& c : cases) {
        uint32_t child = Child(c.code);
        ASSERT_NE(child, 0u) << c.code;
        std::string title;
        for (const char16_t* p = FrameGetTitle(child); *p; ++p)
            title += (char)*p;
        EXPECT_EQ(title, std::to_string(c.title)) << c.code;
    }
}

// Another observed party frame beside the notifying one while the shown frames are fewer than
// the teams, centred over the rectangle and standing on its bottom; never without a game map.
TEST_F(GmViewHudTest, ObservedPartyFramesSpawnUpToTheTeamCount) {
    GmViewMapInfo watched = GameMap();
    watched.observer = true;
    Rebuild(watched);
    uint32_t party = FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_WINDOW, nullptr, 0, nullptr);
    FrameSetRect(party, Vec2{10, 10}, Vec2{120, 80});
    FrameLayoutPass();
    const float rect[4] = {400, 300, 600, 200};
    // The mission client has no game map yet: nothing, and no stop.
    Notify(GM_VIEW_CHILD_PARTY_WINDOW, 8, (uintptr_t)rect);
    EXPECT_EQ(GmViewHudObservedPartyFrames(), 0u);
    IMissionCliGetContext()->map = MISSION_MAP_GAME;
    for (uint32_t team : {1u, 2u, 3u})
        MsnTeamOnAdded(team, team, 0, 0, 0, u"Team");
    ASSERT_EQ(MissionCliGetTeamCount(), 3u);
    Notify(GM_VIEW_CHILD_PARTY_WINDOW, 8, (uintptr_t)rect);
    Notify(GM_VIEW_CHILD_PARTY_WINDOW, 8, (uintptr_t)rect);
    Notify(GM_VIEW_CHILD_PARTY_WINDOW, 8, (uintptr_t)rect);
    EXPECT_EQ(GmViewHudObservedPartyFrames(), 2u);
    unsigned spawned = 0;
    for (uint32_t child = FrameGetRelative(m_view, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(m_view, FRAME_RELATION_NEXT_SIBLING, child)) {
        if (FrameGetChildCode(child) != GM_VIEW_CHILD_PARTY_SPAWNED)
            continue;
        ++spawned;
        FramePlacement placement;
        FrameGetPlacement(child, &placement);
        EXPECT_FLOAT_EQ(placement.x1, 440);
        EXPECT_FLOAT_EQ(placement.y1, 200);
    }
    EXPECT_EQ(spawned, 2u);
    IMissionCliReset();
}

// The UI messages that open, re-create, toggle or close dialogs.
TEST_F(GmViewHudTest, UiMessagesOpenAndCloseTheirDialogs) {
    Rebuild(Outpost());
    struct Case {
        uint32_t msgId;
        unsigned dialog;
        bool open;
    } cases[] = {
        {UI_MSG_ANNOUNCEMENT_OPEN, DLG_ANNOUNCEMENT, true}, {UI_MSG_STORAGE_OPEN, DLG_INV_ACCOUNT, true},
        {UI_MSG_SKILL_CAPTURE_OPEN, DLG_SKILL_CAPTURE, true}, {UI_MSG_AUTO_TOURN_OPEN, DLG_AUTO_TOURN, true},
        {UI_MSG_AUTO_TOURN_TOGGLE, DLG_AUTO_TOURN, false},  {UI_MSG_AUTO_TOURN_TOGGLE, DLG_AUTO_TOURN, true},
        {UI_MSG_FEAT_BOARD_OPEN, DLG_FEAT_BOARD, true},     {UI_MSG_STYLIST_TOGGLE, DLG_HAIR_STYLE, true},
        {UI_MSG_MERCENARY_ROSTER_OPEN, DLG_MERCENARY_ROSTER, true}, {UI_MSG_DYE_OPEN, DLG_DYE, true},
        {UI_MSG_REPORT_PLAYER, DLG_VOTE, true},
    };
    for (const Case& c : cases) {
        FrameSendMessage(m_view, c.msgId, 0, 0);
        EXPECT_EQ(DialogFrame(c.dialog) != 0, c.open) << std::hex << c.msgId;
    }
    // An announcement again comes in a new window.
    uint32_t announcement = DialogFrame(DLG_ANNOUNCEMENT);
    FrameSendMessage(m_view, UI_MSG_ANNOUNCEMENT_OPEN, 0, 0);
    EXPECT_NE(DialogFrame(DLG_ANNOUNCEMENT), announcement);
    GmViewOpenDialog(m_view, DLG_SALVAGE, true, 0);
    GmViewOpenDialog(m_view, DLG_INV_UPGRADE, true, 0);
    FrameSendMessage(m_view, UI_MSG_SALVAGE_CLOSE, 0, 0);
    FrameSendMessage(m_view, UI_MSG_ITEM_UPGRADE_CLOSE, 0, 0);
    EXPECT_EQ(DialogFrame(DLG_SALVAGE), 0u);
    EXPECT_EQ(DialogFrame(DLG_INV_UPGRADE), 0u);
    // The template manager once; a repeat is logged and keeps the window.
    FrameSendMessage(m_view, UI_MSG_TEMPLATES_MANAGE_OPEN, 0, 0);
    uint32_t manager = DialogFrame(51);
    ASSERT_NE(manager, 0u);
    FrameSendMessage(m_view, UI_MSG_TEMPLATES_MANAGE_OPEN, 0, 0);
    EXPECT_EQ(DialogFrame(51), manager);
    // A trade the player was asked into opens the inventory beside the trade window and keeps
    // the trade button hidden; a second start while it is open is logged and changes nothing.
    GmViewOpenDialog(m_view, DLG_INVENTORY, false, 0);
    const TradeUiStart invited = {0, 9};
    FrameSendMessage(m_view, UI_MSG_TRADE_START, (uintptr_t)&invited, 0);
    uint32_t trade = DialogFrame(DLG_TRADE);
    EXPECT_NE(trade, 0u);
    EXPECT_NE(DialogFrame(DLG_INVENTORY), 0u);
    EXPECT_TRUE(GmViewHudIsTradeButtonHidden());
    FrameSendMessage(m_view, UI_MSG_TRADE_START, (uintptr_t)&invited, 0);
    EXPECT_EQ(DialogFrame(DLG_TRADE), trade);
    // An NPC's words open the interaction dialog in place of the others; no words close it.
    GmViewOpenDialog(m_view, DLG_PARTY_CONTEXT_MENU, true, 0);
    const GadgetUiDialog words = {1, 31, u"Hello"};
    FrameSendMessage(m_view, UI_MSG_NPC_INTERACT_END, (uintptr_t)&words, 0);
    EXPECT_NE(DialogFrame(DLG_NPC_INTERACT), 0u);
    EXPECT_EQ(DialogFrame(DLG_PARTY_CONTEXT_MENU), 0u);
    EXPECT_EQ(GmViewGetState()->lastInteractionAgent, 31u);
    const GadgetUiDialog silent = {1, 31, nullptr};
    FrameSendMessage(m_view, UI_MSG_NPC_INTERACT_END, (uintptr_t)&silent, 0);
    EXPECT_EQ(DialogFrame(DLG_NPC_INTERACT), 0u);
    // A new party closes the party search and forgets it was open.
    InPrefs([] { PrefSetWindowOpen(76, true); });
    GmViewOpenDialog(m_view, DLG_PARTY_SEARCH, true, 0);
    InPrefs([&] { FrameSendMessage(m_view, UI_MSG_PARTY_MEMBERSHIP_CHANGED, 1, 0); });
    EXPECT_EQ(DialogFrame(DLG_PARTY_SEARCH), 0u);
    bool open = true;
    InPrefs([&] { open = PrefIsWindowOpen(76); });
    EXPECT_FALSE(open);
}

}  // namespace
