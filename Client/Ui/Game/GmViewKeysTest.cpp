// The game view's key actions: escape's order down to the cancel, the map intro's hold on the
// keys, start-menu gating, names shown while their key is held, the templates keys, the
// hero-skill groups and the debug keys' gate.

#include "Client/Ui/Game/GmViewKeys.h"

#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Game/GmViewIntro.h"
#include "Client/Ui/Game/GmViewTargeting.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Client/Chat/ChatEdit.h"
#include "Client/Ui/Game/GmViewTestFixture.h"

namespace {

using namespace gmviewtest;
using GmViewKeysTest = GmViewFixture;

constexpr uint32_t KEY_FRIENDS = 185;

// Escape closes the dialogs first and a target before them; with nothing left it is the
// cancel, which tells the compass to stop commanding.
TEST_F(GmViewKeysTest, EscapeWithNothingToCancelFallsBackToTheCancelAction) {
    Rebuild(GameMap());
    FrameDestroy(FrameGetChild(m_view, GM_VIEW_CHILD_COMPASS));
    FrameCreate(m_view, 0, GM_VIEW_CHILD_COMPASS, TestFrameProc<1>, 0, nullptr);
    auto compassCancels = [] {
        unsigned count = 0;
        for (const TestFrameCall& call : s_testFrameCalls)
            count += call.proc == 1 && call.msgId == 89 && call.wparam == 8;
        return count;
    };
    GmViewSetTarget(33);
    GmViewOpenDialog(m_view, DLG_FRIENDS, true, 0);
    s_testFrameCalls.clear();
    KeyDown(302);
    EXPECT_EQ(GmViewGetState()->target, 0u);
    EXPECT_NE(DialogFrame(DLG_FRIENDS), 0u);
    KeyDown(302);
    EXPECT_EQ(DialogFrame(DLG_FRIENDS), 0u);
    EXPECT_EQ(compassCancels(), 0u);
    KeyDown(302);
    EXPECT_EQ(compassCancels(), 1u);
    KeyDown(175);
    EXPECT_EQ(compassCancels(), 2u);
}

// While the map intro shows only its own key and escape act, and escape closes it.
TEST_F(GmViewKeysTest, WithTheMapIntroShownOnlyItsKeyAndEscapeAct) {
    Rebuild(Outpost());
    KeyDown(140);
    ASSERT_TRUE(GmViewIsMapIntroShowing(m_view));
    for (uint32_t action : {KEY_FRIENDS, 138u, 206u, 227u}) {
        KeyDown(action);
        EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_DIALOG_FIRST_CODE + DLG_FRIENDS), 0u) << action;
        EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_DIALOG_FIRST_CODE + DLG_ATTRIBUTES), 0u) << action;
    }
    KeyDown(302);
    EXPECT_FALSE(GmViewIsMapIntroShowing(m_view));
    KeyDown(KEY_FRIENDS);
    EXPECT_NE(DialogFrame(DLG_FRIENDS), 0u);
    // The intro's key toggles it both ways.
    KeyDown(140);
    EXPECT_TRUE(GmViewIsMapIntroShowing(m_view));
    KeyDown(140);
    EXPECT_FALSE(GmViewIsMapIntroShowing(m_view));
}

// A dialog's key opens and closes it, unless its start-menu item is disabled now.
TEST_F(GmViewKeysTest, ADisabledStartMenuItemsKeyDoesNothing) {
    Rebuild(Outpost());
    const GmViewDialogEntry& friends = GmViewDialogGet(DLG_FRIENDS);
    ASSERT_EQ(friends.key, KEY_FRIENDS);
    ASSERT_LT(friends.menu, START_MENU_ITEMS);
    GmStartMenuSetItemEnabled(friends.menu, false);
    KeyDown(KEY_FRIENDS);
    EXPECT_EQ(DialogFrame(DLG_FRIENDS), 0u);
    GmStartMenuSetItemEnabled(friends.menu, true);
    KeyDown(KEY_FRIENDS);
    EXPECT_NE(DialogFrame(DLG_FRIENDS), 0u);
    KeyDown(KEY_FRIENDS);
    EXPECT_EQ(DialogFrame(DLG_FRIENDS), 0u);
}

// The names key shows the opposite of the names preference while it is held, and the
// preference again when it comes up; the foe names key the same with its own.
TEST_F(GmViewKeysTest, HoldingTheNamesKeyInvertsItsPreferenceWhileHeld) {
    Rebuild(GameMap());
    struct Case {
        uint32_t action;
        unsigned pref;
        uint32_t flag;
    } cases[] = {{137, 89, GM_VIEW_FLAG_SHOW_NAMES_HELD}, {148, 90, GM_VIEW_FLAG_SHOW_FOE_NAMES_HELD}};
    for (const Case& c : cases) {
        for (bool pref : {false, true}) {
            SCOPED_TRACE(c.action * 10 + pref);
            InPrefs([&] { PrefSetFlag(c.pref, pref); });
            KeyDown(c.action);
            EXPECT_EQ((GmViewGetState()->flags & c.flag) != 0, !pref);
            const uint32_t held = GmViewGetState()->nameMask;
            KeyUp(c.action);
            EXPECT_EQ((GmViewGetState()->flags & c.flag) != 0, pref);
            EXPECT_NE(GmViewGetState()->nameMask, held);
        }
    }
}

// The templates keys ask whether their menu is open: closed it opens, open it closes. The
// skill and equipment loads (209, 212) are a PvP character's only.
TEST_F(GmViewKeysTest, TemplatesKeysToggleTheirMenusAndLoadsNeedAPvpCharacter) {
    Rebuild(Outpost());
    auto open = [&](unsigned kind) { return DialogFrame(GmViewTemplateDialog(kind)) != 0; };
    KeyDown(209);
    EXPECT_FALSE(open(2));
    KeyDown(212);
    EXPECT_FALSE(open(5));
    KeyDown(210);
    EXPECT_TRUE(open(3));
    KeyDown(210);
    EXPECT_FALSE(open(3));
    KeyDown(213);
    EXPECT_TRUE(open(6));
}

// The hero-skill actions: eight slots for each of heroes 0..2 from 229 and 3..6 from 262.
TEST(GmViewKeysRules, HeroSkillGroupsMapToHeroAndSlot) {
    struct Case {
        uint32_t action;
        bool valid;
        unsigned hero, slot;
    } cases[] = {
        {228, false, 0, 0}, {229, true, 0, 0}, {236, true, 0, 7}, {237, true, 1, 0}, {252, true, 2, 7},
        {253, false, 0, 0}, {261, false, 0, 0}, {262, true, 3, 0}, {270, true, 4, 0}, {285, true, 5, 7},
        {286, true, 6, 0},  {293, true, 6, 7}, {294, false, 0, 0},
    };
    for (const Case& c : cases) {
        unsigned hero = 99, slot = 99;
        EXPECT_EQ(GmViewHeroSkillKey(c.action, &hero, &slot), c.valid) << c.action;
        if (c.valid) {
            EXPECT_EQ(hero, c.hero) << c.action;
            EXPECT_EQ(slot, c.slot) << c.action;
        }
    }
}

// Debug keys are a game master's, and only with key flags 6.
TEST_F(GmViewKeysTest, DebugKeysNeedAGameMasterAndKeyFlagsSix) {
    Rebuild(GameMap());
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t saved = mission->playerFlags;
    struct Case {
        bool gameMaster;
        uint32_t keyFlags;
        bool handled;
    } cases[] = {{false, 6, false}, {true, 0, false}, {true, 4, false}, {true, 6, true}};
    for (const Case& c : cases) {
        mission->playerFlags = c.gameMaster ? saved | PLAYER_FLAG_GAME_MASTER : saved & ~PLAYER_FLAG_GAME_MASTER;
        EXPECT_EQ(GmViewOnDebugKey(m_view, 69, c.keyFlags), c.handled) << c.gameMaster << " " << c.keyFlags;
    }
    // Key 70 flips the free camera and claims the keys again.
    mission->playerFlags = saved | PLAYER_FLAG_GAME_MASTER;
    const uint32_t free = GmCamGetModeRequest(CAM_REQUEST_FREE);
    KeyDown(70, 6);
    EXPECT_NE(GmCamGetModeRequest(CAM_REQUEST_FREE), free);
    KeyDown(70, 6);
    EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_FREE), free);
    mission->playerFlags = saved;
}

// Which search each targeting key runs with which filter: key flag bit 2 turns the cycling keys
// round, and the filters follow the map and the viewer.
TEST(GmViewKeysRules, TargetSearchKeysAndTheirFilters) {
    constexpr unsigned NEAREST = GM_VIEW_SEARCH_NEAREST, NEXT = GM_VIEW_SEARCH_NEXT, PREVIOUS = GM_VIEW_SEARCH_PREVIOUS,
                       RIGHT = GM_VIEW_SEARCH_RIGHT, LEFT = GM_VIEW_SEARCH_LEFT, NONE = GM_VIEW_SEARCH_NONE;
    struct Case {
        uint32_t action, keyFlags;
        bool gameMap, observer;
        unsigned search;
        uint32_t filter;
    } cases[] = {
        {147, 0, true, false, NEAREST, 0x2008},       {147, 0, false, false, NEAREST, 0x2000001},
        {149, 0, true, false, NEXT, 0x2008},          {149, 4, true, false, PREVIOUS, 0x2008},
        {149, 2, true, false, NEXT, 0x2008},          {158, 0, false, false, PREVIOUS, 0x2000001},
        {158, 4, false, false, NEXT, 0x2000001},      {188, 0, true, false, NEAREST, 0x0A000093},
        {188, 0, true, true, NEAREST, 0x08000093},    {188, 0, false, false, NEAREST, 0xA0},
        {195, 0, true, false, NEAREST, 0x1000600},    {196, 0, false, false, NEXT, 0x1000600},
        {196, 4, false, false, PREVIOUS, 0x1000600},  {197, 0, true, false, PREVIOUS, 0x1000600},
        {197, 4, true, false, NEXT, 0x1000600},       {305, 0, true, false, RIGHT, 0x2008},
        {306, 0, false, true, LEFT, 0x2000001},       {148, 0, true, false, NONE, 0},
        {300, 0, true, false, NONE, 0},
    };
    for (const Case& c : cases) {
        const GmViewSearchKey key = GmViewSearchForKey(c.action, c.keyFlags, c.gameMap, c.observer);
        EXPECT_EQ(key.search, c.search) << c.action << " flags " << c.keyFlags;
        EXPECT_EQ(key.filter, c.filter) << c.action << " flags " << c.keyFlags << " game map " << c.gameMap;
    }
}

// The chat keys talk to the chat window: start typing, open or close by its typing state, and
// reply to the last whisper; a whisper to the target needs a player's character as the target.
TEST_F(GmViewKeysTest, ChatKeysTalkToTheChatWindow) {
    Rebuild(Outpost());
    FrameDestroy(FrameGetChild(m_view, GM_VIEW_CHILD_CHAT));
    FrameCreate(m_view, 0, GM_VIEW_CHILD_CHAT, TestFrameProc<1>, 0, nullptr);
    bool typing = false;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (hdr.msgId != 87)
            return false;
        *result = typing;
        return true;
    };
    auto heard = [&](uint32_t action, uint32_t keyFlags) {
        s_testFrameCalls.clear();
        KeyDown(action, keyFlags);
        std::vector<uint32_t> ids;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 1 && call.msgId >= 85 && call.msgId <= 90)
                ids.push_back(call.msgId);
        return ids;
    };
    using Ids = std::vector<uint32_t>;
    EXPECT_EQ(heard(136, 0), (Ids{89, 86}));
    GmViewSetTarget(0);
    EXPECT_EQ(heard(136, GM_VIEW_KEY_FLAG_1), Ids{}) << "no target, no whisper";
    EXPECT_EQ(heard(161, 0), (Ids{87, 85}));
    typing = true;
    EXPECT_EQ(heard(161, 0), (Ids{87, 88}));
    EXPECT_EQ(heard(190, 0), (Ids{89})) << "no whisper to reply to yet";
    ChatEditActivate();
    ChatEditAddReplyName(u"Someone");
    EXPECT_EQ(heard(190, 0), (Ids{89, 90}));
    ChatEditDeactivate();
    ChatEditReset();
    s_testFrameClasses[1].handler = nullptr;
}

// The start-menu key opens the mobile start menu's menu; the party
// window's key reaches it unless the player hid it.
TEST_F(GmViewKeysTest, StartMenuAndPartyWindowKeysReachTheirChildren) {
    Rebuild(GameMap());
    for (uint32_t code : {(uint32_t)GM_VIEW_CHILD_MOBILE_START_MENU, (uint32_t)GM_VIEW_CHILD_PARTY_WINDOW})
        while (uint32_t old = FrameGetChild(m_view, code))
            FrameDestroy(old);
    FrameCreate(m_view, 0, GM_VIEW_CHILD_MOBILE_START_MENU, TestFrameProc<2>, 0, nullptr);
    FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_WINDOW, TestFrameProc<3>, 0, nullptr);
    auto count = [](int proc, uint32_t msgId) {
        unsigned n = 0;
        for (const TestFrameCall& call : s_testFrameCalls)
            n += call.proc == proc && call.msgId == msgId;
        return n;
    };
    s_testFrameCalls.clear();
    KeyDown(303);
    EXPECT_EQ(count(2, 97), 1u);
    KeyDown(309);
    EXPECT_EQ(count(3, 85), 1u);
    GmViewSetShowType(GM_VIEW_CHILD_PARTY_WINDOW, GM_VIEW_SHOW_CUSTOMIZE, true);
    KeyDown(309);
    EXPECT_EQ(count(3, 85), 1u) << "hidden by the player";
    GmViewSetShowType(GM_VIEW_CHILD_PARTY_WINDOW, GM_VIEW_SHOW_CUSTOMIZE, false);
}

// Walking's keys go to walking, which closes the interaction dialogs; an observer does not walk
// and the key goes nowhere.
TEST_F(GmViewKeysTest, WalkingKeysWalkAndCloseTheInteractionDialogs) {
    Rebuild(GameMap());
    GmWalkReset();
    GmViewOpenDialog(m_view, DLG_NPC_INTERACT, true, 0);
    ASSERT_NE(DialogFrame(DLG_NPC_INTERACT), 0u);
    KeyDown(WALK_KEY_FORWARD);
    EXPECT_EQ(GmWalkGetInputs().forward, 1u);
    EXPECT_EQ(DialogFrame(DLG_NPC_INTERACT), 0u);
    KeyUp(WALK_KEY_FORWARD);
    EXPECT_EQ(GmWalkGetInputs().forward, 0u);

    GmViewMapInfo observed = GameMap();
    observed.observer = true;
    Rebuild(observed);
    GmWalkReset();
    KeyDown(WALK_KEY_FORWARD);
    EXPECT_EQ(GmWalkGetInputs().forward, 0u);
    GmWalkReset();
}

// Hero commands go to the compass: the index of the heroes commanded, or the cancel of all
// commands; an action that commands no one is refused.
TEST_F(GmViewKeysTest, HeroCommandKeysTellTheCompassWhomToCommand) {
    Rebuild(GameMap());
    while (uint32_t old = FrameGetChild(m_view, GM_VIEW_CHILD_COMPASS))
        FrameDestroy(old);
    FrameCreate(m_view, 0, GM_VIEW_CHILD_COMPASS, TestFrameProc<1>, 0, nullptr);
    struct Case {
        uint32_t action, msgId, index;
    } cases[] = {
        {214, 89, 0}, {215, 89, 1}, {217, 89, 3}, {258, 89, 4}, {261, 89, 7}, {175, 89, 8}, {219, 90, 0},
    };
    for (const Case& c : cases) {
        s_testFrameCalls.clear();
        KeyDown(c.action);
        std::vector<std::pair<uint32_t, uintptr_t>> heard;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 1 && (call.msgId == 89 || call.msgId == 90))
                heard.push_back({call.msgId, call.wparam});
        EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uintptr_t>>{{c.msgId, c.index}})) << c.action;
    }
    ErrorsLogged();
    EXPECT_FALSE(GmViewCommandHeroes(m_view, 218));
    EXPECT_EQ(ErrorsLogged(), 1u);
}

// A game master's key 68 flips the concise skill descriptions while it is held and flips them
// back when it comes up; for anyone else it does nothing.
TEST_F(GmViewKeysTest, TheConciseQuickToggleHoldsOnlyWhileItsKeyIsDown) {
    Rebuild(GameMap());
    constexpr unsigned CONCISE = 50;
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t saved = mission->playerFlags;
    InPrefs([] { PrefSetFlag(CONCISE, false); });
    mission->playerFlags = saved & ~PLAYER_FLAG_GAME_MASTER;
    KeyDown(68, 6);
    EXPECT_FALSE(PrefGetFlag(CONCISE));
    mission->playerFlags = saved | PLAYER_FLAG_GAME_MASTER;
    KeyDown(68, 6);
    EXPECT_TRUE(PrefGetFlag(CONCISE));
    EXPECT_NE(GmViewGetState()->flags & GM_VIEW_FLAG_CONCISE_TOGGLE, 0u);
    // A repeat while held changes nothing.
    KeyDown(68, 6);
    EXPECT_TRUE(PrefGetFlag(CONCISE));
    KeyUp(68);
    EXPECT_FALSE(PrefGetFlag(CONCISE));
    EXPECT_EQ(GmViewGetState()->flags & GM_VIEW_FLAG_CONCISE_TOGGLE, 0u);
    mission->playerFlags = saved;
}

}  // namespace
