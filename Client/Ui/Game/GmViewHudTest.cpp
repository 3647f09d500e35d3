// The game view's HUD and floating dialogs: what each build creates for a player, an observer
// and the mobile HUD, the show types over the fixed children, the dialogs' placements, the
// dialog table's open, close and toggle rules, the start menu and the children's notifications.

#include "Client/Ui/Game/GmViewDialogs.h"
#include "Client/Ui/Game/GmViewHud.h"

#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Game/GmView.h"
#include "Client/Ui/Game/GmViewPlace.h"
#include "Client/Ui/Game/Hud/GmStartMenu.h"
#include "Client/Ui/Game/Hud/ProximityInteractionList.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

GmViewMapInfo Outpost() { return GmViewMapInfo{GM_VIEW_MAP_OUTPOST, 100, 2, 1, 0, 0, 1, false}; }
GmViewMapInfo GameMap() { return GmViewMapInfo{GM_VIEW_MAP_GAME, 101, 2, 3, 0, 0, 2, false}; }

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
        if (c.map.chapter5 && c.map.kind == GM_VIEW_MAP_GAME)
            EXPECT_EQ(Child(125), 0u);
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

}  // namespace
