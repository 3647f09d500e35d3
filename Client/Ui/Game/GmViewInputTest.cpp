// The game view's input: mouse look by one look button, the wheel by notches, the cursor
// query's answers, the salvage kit's decisions, refused select flags and targets that are no
// agent.

#include "Client/Ui/Game/GmViewInput.h"

#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Char/Cli/CharCliVendor.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Base/Os/Linux/Exe/OsTime.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Client/Ui/Game/GmCamState.h"
#include "Client/Ui/Game/GmViewIntro.h"
#include "Client/Ui/Game/GmWalk.h"
#include "Client/Ui/Game/GmViewTestFixture.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrMouse.h"

namespace {

using namespace gmviewtest;
using GmViewInputTest = GmViewFixture;

constexpr unsigned MOUSE_LOOK = 5;

// Either look button alone turns mouse look on and its release off; both together do not.
TEST_F(GmViewInputTest, OneLookButtonStartsMouseLookAndBothTogetherDoNot) {
    Rebuild(GameMap());
    struct Case {
        const char* name;
        uint32_t button, state;
        bool look;
    } cases[] = {
        {"right", 1, 0x2, true},          {"middle", 2, 0x4, true},         {"middle with right", 2, 0x6, false},
        {"right with middle", 1, 0x6, false}, {"left", 0, 0x1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GmCamSetModeRequest(MOUSE_LOOK, 0);
        FrameMouseMsg down = {};
        down.button = c.button;
        down.buttonState = c.state;
        Send(FRAME_MSG_MOUSE_DOWN, (uintptr_t)&down);
        EXPECT_EQ(GmCamGetModeRequest(MOUSE_LOOK) != 0, c.look);
        Send(FRAME_MSG_MOUSE_UP, (uintptr_t)&down);
        EXPECT_EQ(GmCamGetModeRequest(MOUSE_LOOK), 0u);
    }
}

// The wheel zooms by whole notches of 120; less is no zoom (the camera's input timer stays).
TEST_F(GmViewInputTest, AWheelDeltaBelowANotchDoesNotZoom) {
    Rebuild(GameMap());
    for (float delta : {119.0f, -119.0f, 0.0f, 120.0f, -240.0f}) {
        SCOPED_TRACE(delta);
        GmCamGetState()->timers[CAM_TIMER_INPUT] = 5;
        FrameMouseMsg wheel = {};
        wheel.amount = delta;
        Send(FRAME_MSG_MOUSE_WHEEL, (uintptr_t)&wheel);
        EXPECT_EQ(GmCamGetState()->timers[CAM_TIMER_INPUT] == 0, fabsf(delta) >= 120);
    }
}

// The cursor the view answers for each kind of hit; false where the output stays.
TEST(GmViewInputRules, TheCursorQueryByKind) {
    GmViewCursorFacts game = {};
    game.gameMap = true;
    GmViewCursorFacts cinematic = game;
    cinematic.cinematic = true;
    GmViewCursorFacts outpost = {};
    outpost.outpost = true;
    GmViewCursorFacts flagged = game;
    flagged.itemFlags = 0x100;
    GmViewCursorFacts inBag = game;
    inBag.itemInBag = true;
    GmViewCursorFacts kind8 = outpost;
    kind8.dataKind = 8;
    GmViewCursorFacts gadget = game;
    gadget.hoverValid = gadget.hoverGadgetFlag = true;
    GmViewCursorFacts hovered = game;
    hovered.hoverValid = true;
    struct Case {
        const char* name;
        uint32_t kind;
        GmViewCursorFacts facts;
        bool answered;
        uint32_t cursor;
    } cases[] = {
        {"nothing", 0, outpost, true, 1},         {"ground, game map", 3, game, true, 5},
        {"ground, cinematic", 3, cinematic, true, 0}, {"ground, outpost", 3, outpost, true, 0},
        {"item", 5, game, true, 5},               {"item flag 0x100", 5, flagged, true, 0},
        {"item in no bag", 6, game, true, 0},      {"item in a bag", 6, inBag, true, 5},
        {"kind 7", 7, outpost, true, 5},          {"kind 8, outpost", 8, outpost, true, 5},
        {"kind 8 of kind 8", 8, kind8, false, 77}, {"kind 8, game map", 8, game, false, 77},
        {"kind 9", 9, game, true, 9},             {"kind 10", 10, game, true, 10},
        {"no hover target", 15, game, false, 77}, {"gadget", 15, gadget, true, 15},
        {"other hover", 15, hovered, true, 0},    {"kind 4", 4, game, false, 77},
    };
    for (const Case& c : cases) {
        uint32_t cursor = 77;
        EXPECT_EQ(GmViewCursorFor(c.kind, c.facts, &cursor), c.answered) << c.name;
        EXPECT_EQ(cursor, c.cursor) << c.name;
    }
}

// What a salvage kit does with an item by its model, its flags and the kit.
TEST(GmViewInputRules, TheSalvageDecisions) {
    struct Case {
        const char* name;
        uint32_t model, flags, kit;
        uint32_t decision;
    } cases[] = {
        {"special, not rare", 1498, 0, 0, GM_VIEW_SALVAGE_CANCEL},
        {"flagged special, not rare", 1, 0x100, 0, GM_VIEW_SALVAGE_CANCEL},
        {"expert kit, plain", 1, 0, 3, GM_VIEW_SALVAGE_ACCEPT},
        {"expert kit, asks", 1, 0x20000, 3, GM_VIEW_SALVAGE_PROMPT},
        {"plain", 1, 0, 0, GM_VIEW_SALVAGE_ACCEPT},
        {"plain, asks", 1, 0x400000, 0, GM_VIEW_SALVAGE_DIALOG},
        {"plain, bit 23", 1, 0x800000, 0, GM_VIEW_SALVAGE_PROMPT_RARE},
        {"special rare", 1498, 0x10000, 0, GM_VIEW_SALVAGE_DIALOG},
        {"special rare, bit 23", 1498, 0x4800000, 0, GM_VIEW_SALVAGE_PROMPT_RARE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GmViewSalvageDecision(c.model, c.flags, c.kit), c.decision) << c.name;
}

// Select flags that cannot interact are refused and logged; an agent the views do not know
// is no action and no target.
TEST_F(GmViewInputTest, RefusedSelectFlagsAndUnknownAgents) {
    Rebuild(GameMap());
    ErrorsLogged();
    EXPECT_EQ(GmViewGetSelectAction(5, false, GM_VIEW_SELECT_NO_INTERACT), 6u);
    EXPECT_EQ(GmViewGetSelectAction(5, false, GM_VIEW_SELECT_DBL_CLICK), 6u);
    EXPECT_EQ(ErrorsLogged(), 2u);
    EXPECT_EQ(GmViewGetSelectAction(5, false, GM_VIEW_SELECT_DUE_TO_CLICK), 6u);
    EXPECT_EQ(ErrorsLogged(), 0u);
    GmViewSetTarget(0);
    GmViewGameTarget target = {GM_VIEW_SELECT_DUE_TO_CLICK, 5};
    Send(UI_MSG_GAME_TARGET, (uintptr_t)&target);
    EXPECT_EQ(GmViewGetState()->target, 0u);
}

// Merchants by kind: 6 talks in the NPC vendor dialog, the others in the vendor window, big
// for 8 and 9; a new conversation replaces the present one and remembers the agent.
TEST_F(GmViewInputTest, MerchantsOpenTheirDialogByKind) {
    Rebuild(Outpost());
    CharCliAccumValues values = {};
    values.kind = 6;
    values.vendorAgent = 40;
    values.justOpened = 1;
    Send(UI_MSG_CHAR_ACCUM_VALUES, (uintptr_t)&values);
    EXPECT_NE(DialogFrame(DLG_NPC_INTERACT_VENDOR), 0u);
    EXPECT_EQ(DialogFrame(DLG_VENDOR), 0u);
    EXPECT_EQ(GmViewGetState()->lastInteractionAgent, 40u);
    values.kind = 1;
    values.vendorAgent = 41;
    Send(UI_MSG_CHAR_ACCUM_VALUES, (uintptr_t)&values);
    EXPECT_EQ(DialogFrame(DLG_NPC_INTERACT_VENDOR), 0u);
    const uint32_t vendor = DialogFrame(DLG_VENDOR);
    ASSERT_NE(vendor, 0u);
    EXPECT_EQ(FrameGetUserData(vendor), 0u);
    EXPECT_EQ(GmViewGetState()->lastInteractionAgent, 41u);
    // The same conversation, a big kind: the window is re-used and made big.
    values.justOpened = 0;
    for (uint32_t kind : {8u, 9u}) {
        values.kind = kind;
        Send(UI_MSG_CHAR_ACCUM_VALUES, (uintptr_t)&values);
        EXPECT_EQ(DialogFrame(DLG_VENDOR), vendor) << kind;
        EXPECT_EQ(FrameGetUserData(vendor), 1u) << kind;
    }
}

// Clicks that only approach someone in a town count toward the hint to look around: the fifth
// raises it once and the count starts again.
TEST_F(GmViewInputTest, FiveClicksInATownRaiseTheHintOnceAndReset) {
    constexpr uint32_t PLAYER = 2, OWN = 30, OTHER = 31;
    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
    const float dims[4] = {-3000, -3000, 3000, 3000};
    AgentSetWorldDims(dims);
    AvInit();
    IMissionCliGetContext()->playerId = PLAYER;
    for (uint32_t agent : {OWN, OTHER}) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = CHAR_CLASS_PLAYER_BASE + (agent == OWN ? PLAYER : 3);
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{agent == OWN ? 50.0f : 150.0f, 50}, 0, nullptr};
        info.direction = {0, 1};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    ICharCliPlayerEntry(PLAYER, "test")->agent = OWN;
    ASSERT_TRUE(AvValidate(OTHER));
    GmViewMapInfo town = Outpost();
    town.type = 7;
    Rebuild(town);
    static unsigned s_hints;
    s_hints = 0;
    s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (hdr.msgId != UI_MSG_HINT)
            return false;
        ++s_hints;
        *result = 0;
        return true;
    };
    FrameRegisterMessage(m_parent, UI_MSG_HINT);
    const uint32_t doubleClick = GM_VIEW_SELECT_DUE_TO_CLICK | GM_VIEW_SELECT_DBL_CLICK;
    for (unsigned click = 1; click <= 6; ++click) {
        ASSERT_EQ(GmViewGetSelectAction(OTHER, false, doubleClick), 0u);
        GmViewSelectAgent(m_view, OTHER, false, doubleClick);
        EXPECT_EQ(s_hints, click >= 5 ? 1u : 0u) << click;
        EXPECT_FLOAT_EQ(GmViewGetState()->clickRate, click == 5 ? 0.0f : (float)(click % 5)) << click;
    }
    // Off a town the clicks do not count.
    Rebuild(Outpost());
    GmViewSelectAgent(m_view, OTHER, false, doubleClick);
    EXPECT_FLOAT_EQ(GmViewGetState()->clickRate, 0.0f);
    FrameUnregisterMessage(m_parent, UI_MSG_HINT);
    IMissionCliGetContext()->playerId = 0;
    CharCliPlayersClear();
    AgentDestroyAll(true);
    AvShutdown();
    CharDataShutdown();
    MapDestroy();
}

// Drops on the view by kind: the compass takes kind 0; gold from the inventory splits above one
// coin; an item from the inventory must be one the client knows; other sources drop nothing.
TEST_F(GmViewInputTest, DropsOnTheViewByKind) {
    Rebuild(GameMap());
    FrameDestroy(FrameGetChild(m_view, GM_VIEW_CHILD_COMPASS));
    FrameCreate(m_view, 0, GM_VIEW_CHILD_COMPASS, TestFrameProc<1>, 0, nullptr);
    s_testFrameCalls.clear();
    GmViewOnDrop(m_view, 0, 0, 77);
    unsigned compass = 0;
    for (const TestFrameCall& call : s_testFrameCalls)
        compass += call.proc == 1 && call.msgId == 85 && call.wparam == 77;
    EXPECT_EQ(compass, 1u);
    GmViewOnDrop(m_view, 3, 0, 250);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_GOLD_SPLIT), 0u);
    GmViewOnDrop(m_view, 3, 5, 250);
    EXPECT_NE(FrameGetChild(m_view, GM_VIEW_CHILD_GOLD_SPLIT), 0u);
    ErrorsLogged();
    GmViewOnDrop(m_view, 5, 0, 99);
    GmViewOnDrop(m_view, 15, 5, 99);
    EXPECT_EQ(ErrorsLogged(), 0u);
    GmViewOnDrop(m_view, 6, 5, 99);
    EXPECT_EQ(ErrorsLogged(), 1u);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_ITEM_SPLIT_DROP), 0u);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_DROP_QUESTION), 0u);
}

// A single item dropped within a minute of the last item prompt asks first; after a minute (as
// right after a build) it goes without a question; a stack goes to its split dialog.
TEST_F(GmViewInputTest, ASingleItemsDropAsksOnlyWithinAMinuteOfThePrompt) {
    Rebuild(GameMap());
    constexpr uint32_t ITEM = 7, STACK = 8;
    bool existed;
    IItemCliSetGeneral(IItemCliGetContext(), ItemCliGeneral{ITEM, 0x1234, 0, 0, 0, 0, 0, 0, 0}, &existed);
    IItemCliSetGeneral(IItemCliGetContext(), ItemCliGeneral{STACK, 0x1234, 0, 0, 0, 0, 0, 0, 0}, &existed);
    IItemCliFind(IItemCliGetContext(), STACK)->quantity = 5;
    const uint32_t now = (uint32_t)OsTimeCounterToMs(OsTimeGetCounter());
    // The build set the last prompt a minute back.
    GmViewConfirmDrop(m_view, ITEM);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_DROP_QUESTION), 0u);
    GmViewSetLastItemPrompt(now - 30000);
    GmViewConfirmDrop(m_view, ITEM);
    uint32_t question = FrameGetChild(m_view, GM_VIEW_CHILD_DROP_QUESTION);
    ASSERT_NE(question, 0u);
    EXPECT_EQ(FrameGetUserData(question), ITEM);
    GmViewSetLastItemPrompt(now - 61000);
    FrameDestroy(question);
    GmViewConfirmDrop(m_view, ITEM);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_DROP_QUESTION), 0u);
    GmViewConfirmDrop(m_view, STACK);
    EXPECT_NE(FrameGetChild(m_view, GM_VIEW_CHILD_ITEM_SPLIT_DROP), 0u);
}

// The map intro fades in, is fully shown by view timer 1 (the HUD it covers hides), fades out
// when hidden and shows again from fading out; hidden while fading in, the timer stops.
TEST_F(GmViewInputTest, TheMapIntroFadesAndItsTimer) {
    Rebuild(Outpost());
    const uint32_t chat = FrameGetChild(m_view, GM_VIEW_CHILD_CHAT);
    ASSERT_NE(chat, 0u);
    GmViewShowMapIntro(m_view, true);
    const uint32_t intro = FrameGetChild(m_view, GM_VIEW_CHILD_MAP_INTRO);
    ASSERT_NE(intro, 0u);
    EXPECT_EQ(FrameGetUserData(intro), GM_VIEW_INTRO_FADING_IN);
    EXPECT_FLOAT_EQ(FrameGetOpacity(intro), 0.0f);
    EXPECT_EQ(IFrameTimerCount(m_view), 1u);
    EXPECT_TRUE(FrameIsShown(chat));
    FrameContentTick(0.15f);
    EXPECT_NEAR(FrameGetOpacity(intro), 0.5f, 0.01f);
    IFrameTimerRun(0.31f);
    FrameContentTick(0.2f);
    EXPECT_EQ(FrameGetUserData(intro), GM_VIEW_INTRO_SHOWN);
    EXPECT_NE(GmViewGetState()->flags & GM_VIEW_FLAG_INTRO_SHOWN, 0u);
    EXPECT_FALSE(FrameIsShown(chat));
    // Shown again while showing: nothing changes.
    GmViewShowMapIntro(m_view, true);
    EXPECT_EQ(FrameGetUserData(intro), GM_VIEW_INTRO_SHOWN);
    // The wheel does not zoom behind a fully shown intro.
    GmCamGetState()->timers[CAM_TIMER_INPUT] = 5;
    FrameMouseMsg wheel = {};
    wheel.amount = 240;
    Send(FRAME_MSG_MOUSE_WHEEL, (uintptr_t)&wheel);
    EXPECT_EQ(GmCamGetState()->timers[CAM_TIMER_INPUT], 5.0f);
    GmViewToggleMapIntro(m_view);
    EXPECT_EQ(FrameGetUserData(intro), GM_VIEW_INTRO_FADING_OUT);
    EXPECT_EQ(GmViewGetState()->flags & GM_VIEW_FLAG_INTRO_SHOWN, 0u);
    EXPECT_TRUE(FrameIsShown(chat));
    FrameContentTick(0.35f);
    EXPECT_NEAR(FrameGetOpacity(intro), 0.0f, 0.01f);
    // From fading out it shows again in the same frame; hidden while fading in, no timer runs.
    GmViewToggleMapIntro(m_view);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_MAP_INTRO), intro);
    EXPECT_EQ(FrameGetUserData(intro), GM_VIEW_INTRO_FADING_IN);
    GmViewToggleMapIntro(m_view);
    EXPECT_EQ(IFrameTimerCount(m_view), 0u);
    EXPECT_EQ(FrameGetUserData(intro), GM_VIEW_INTRO_FADING_OUT);
    EXPECT_TRUE(FrameIsShown(chat));
}

// The virtual joystick steers walking by the vector of its notification and its release stops
// it; the action cluster's key notification runs that key action.
TEST_F(GmViewInputTest, TouchControlsSteerWalkingAndRunKeyActions) {
    Rebuild(GameMap());
    GmWalkReset();
    const float vector[2] = {0.25f, 0.75f};
    GmViewOpenDialog(m_view, DLG_NPC_INTERACT, true, 0);
    GmViewOnChildNotify(m_view, FrameNotification{0, GM_VIEW_CHILD_JOYSTICK, 7, (uintptr_t)vector, 0});
    float stick[2];
    GmWalkGetStick(stick);
    EXPECT_EQ(stick[0], 0.25f);
    EXPECT_EQ(stick[1], 0.75f);
    EXPECT_EQ(DialogFrame(DLG_NPC_INTERACT), 0u);
    GmViewOnChildNotify(m_view, FrameNotification{0, GM_VIEW_CHILD_JOYSTICK, 8, 0, 0});
    GmWalkGetStick(stick);
    EXPECT_EQ(stick[0], 0);
    EXPECT_EQ(stick[1], 0);
    GmViewOnChildNotify(m_view, FrameNotification{0, GM_VIEW_CHILD_ACTION_CLUSTER, 8, 185, 0});
    EXPECT_NE(DialogFrame(DLG_FRIENDS), 0u) << "key action 185 opens the friends";
    GmWalkReset();
}

// The key image over an agent goes whenever it is asked again, and comes only in gamepad mode
// for an agent the select action can act on.
TEST_F(GmViewInputTest, TheKeyImageOverAnAgentNeedsGamepadModeAndAnAction) {
    Rebuild(GameMap());
    FrameCreate(m_view, 0, GM_VIEW_CHILD_TARGET_KEY, TestFrameProc<1>, 0, nullptr);
    GmViewShowActionKey(m_view, 0, GM_VIEW_CHILD_TARGET_KEY, 128);
    EXPECT_EQ(CountCode(GM_VIEW_CHILD_TARGET_KEY), 0u);
    FrameCreate(m_view, 0, GM_VIEW_CHILD_PROXIMITY_KEY, TestFrameProc<1>, 0, nullptr);
    GmViewShowActionKey(m_view, 77, GM_VIEW_CHILD_PROXIMITY_KEY, 311);
    EXPECT_EQ(CountCode(GM_VIEW_CHILD_PROXIMITY_KEY), 0u) << "not in gamepad mode, and no such agent";
}

// The view answers a drag over it with the cursor of the drag's kind: an item it does not know
// is refused, gold and items go on a game map only, a gift only to a hover target.
TEST_F(GmViewInputTest, ADragOverTheViewIsAnsweredByItsKind) {
    constexpr uint32_t ITEM = 90, UNKNOWN = 91, KEEP = 77;
    bool existed;
    IItemCliSetGeneral(IItemCliGetContext(), ItemCliGeneral{ITEM, 0x1234, 0, 0, 0, 0, 0, 0, 0}, &existed);
    struct Case {
        const char* what;
        GmViewMapInfo map;
        uint32_t kind;
        uintptr_t data;
        uint32_t cursor;
    } cases[] = {
        {"kind 0", Outpost(), 0, 0, 1},
        {"gold on a game map", GameMap(), 3, 0, 5},
        {"gold on an outpost", Outpost(), 3, 0, 0},
        {"a known item on a game map", GameMap(), 5, ITEM, 5},
        {"an unknown item", GameMap(), 5, UNKNOWN, 0},
        {"kind 7", Outpost(), 7, 0, 5},
        {"kind 9", Outpost(), 9, 0, 9},
        {"a gift without a hover target", GameMap(), 15, 0, KEEP},
        {"kind 12", GameMap(), 12, 0, KEEP},
    };
    for (const Case& c : cases) {
        Rebuild(c.map);
        uint32_t cursor = KEEP;
        FrameDragMsg drag = {};
        drag.dragCode = c.kind;
        drag.data = (const void*)c.data;
        drag.result = (uintptr_t)&cursor;
        Send(FRAME_MSG_DRAG_OVER, (uintptr_t)&drag);
        EXPECT_EQ(cursor, c.cursor) << c.what;
    }
}

// A drop on the view goes by its kind: the compass takes kind 0.
TEST_F(GmViewInputTest, ADropReachesTheViewByItsKind) {
    Rebuild(GameMap());
    while (uint32_t old = FrameGetChild(m_view, GM_VIEW_CHILD_COMPASS))
        FrameDestroy(old);
    FrameCreate(m_view, 0, GM_VIEW_CHILD_COMPASS, TestFrameProc<1>, 0, nullptr);
    s_testFrameCalls.clear();
    uint32_t result = 0;
    FrameDragMsg drop = {};
    drop.dragCode = 0;
    drop.data = (const void*)42;
    drop.result = (uintptr_t)&result;
    Send(FRAME_MSG_DROP, (uintptr_t)&drop);
    unsigned heard = 0;
    for (const TestFrameCall& call : s_testFrameCalls)
        heard += call.proc == 1 && call.msgId == 85 && call.wparam == 42;
    EXPECT_EQ(heard, 1u);
}

}  // namespace
