// The game view's UI messages: the per-agent frames they make and destroy, the red error
// line, NPC words the player hid, the templates' dialogs, the screen effects and shakes,
// revival, and the payloads naming what does not exist, which are logged and dropped.

#include "Client/Ui/Game/GmViewMsg.h"

#include "Client/Guild/Cli/GuCliContext.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Engine/Text/TextCoded.h"

#include <string.h>
#include "Client/Party/Cli/PyCliContext.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliStat.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Tests/Support/TestItemTexts.h"
#include "Client/Pref/PrApi.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Ui/Game/GmLabel.h"
#include "Client/Ui/Game/GmViewTestFixture.h"
#include "Client/Ui/UiFrameQueue.h"
#include "Client/Ui/Game/Social/GmHeroCommander.h"

#include <math.h>

namespace {

using namespace gmviewtest;
using GmViewMsgTest = GmViewFixture;

// A floater message ends every floating text of its agent, not the newest only, whichever of
// the three it is; other agents' texts stay.
TEST_F(GmViewMsgTest, FloatersDestroyEveryTextOfTheAgent) {
    Rebuild(Outpost());
    for (uint32_t floater : {UI_MSG_AGENT_FLOATER_A, UI_MSG_AGENT_FLOATER_B, UI_MSG_AGENT_FLOATER_C}) {
        SCOPED_TRACE(floater);
        AvFloatTextMsg text = {};
        text.agent = 5;
        AvFloatNumberMsg number = {};
        number.agent = 5;
        AvFloatModelTextMsg model = {};
        model.agent = 5;
        Send(UI_MSG_AGENT_FLOAT_TEXT, (uintptr_t)&text);
        Send(UI_MSG_AGENT_FLOAT_NUMBER, (uintptr_t)&number);
        Send(UI_MSG_AGENT_FLOAT_MODEL_TEXT, (uintptr_t)&model);
        text.agent = 6;
        Send(UI_MSG_AGENT_FLOAT_TEXT, (uintptr_t)&text);
        ASSERT_EQ(CountCode(GM_VIEW_RANGE_FLOAT_TEXT + 5), 3u);
        EXPECT_EQ(Layer(FrameGetChild(m_view, GM_VIEW_RANGE_FLOAT_TEXT + 5)), -8);
        Send(floater, 5);
        EXPECT_EQ(CountCode(GM_VIEW_RANGE_FLOAT_TEXT + 5), 0u);
        EXPECT_EQ(CountCode(GM_VIEW_RANGE_FLOAT_TEXT + 6), 1u);
        Send(floater, 6);
    }
}

// Name plates take the layer of their style index, shown and updated; a hide ends them.
TEST_F(GmViewMsgTest, NamePlatesFollowTheirStyleIndex) {
    Rebuild(Outpost());
    AvNamePlateMsg plate = {};
    plate.agent = 12;
    plate.style = 1;
    Send(UI_MSG_AGENT_NAMEPLATE_SHOW, (uintptr_t)&plate);
    uint32_t frame = FrameGetChild(m_view, GM_VIEW_RANGE_NAME_PLATE + 12);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(Layer(frame), -7);
    plate.style = 2;
    Send(UI_MSG_AGENT_NAMEPLATE_UPDATE, (uintptr_t)&plate);
    EXPECT_EQ(Layer(frame), -6);
    Send(UI_MSG_AGENT_NAMEPLATE_HIDE, 12);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_RANGE_NAME_PLATE + 12), 0u);
}

// A line of channel 7 replaces the red error line and restarts its second and a half; other
// channels leave it alone.
TEST_F(GmViewMsgTest, AChannelSevenLineReplacesTheErrorTextAndRestartsItsTimer) {
    Rebuild(GameMap());
    CommCliUiChat other = {3, u"chat"};
    Send(UI_MSG_CHAT_MESSAGE, (uintptr_t)&other);
    EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_CHILD_ERROR_TEXT), 0u);
    CommCliUiChat error = {GM_VIEW_ERROR_CHANNEL, u"first"};
    Send(UI_MSG_CHAT_MESSAGE, (uintptr_t)&error);
    uint32_t first = FrameGetChild(m_view, GM_VIEW_CHILD_ERROR_TEXT);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(IFrameTimerCount(m_view), 1u);
    IFrameTimerRun(1.0f);
    error.text = u"second";
    Send(UI_MSG_CHAT_MESSAGE, (uintptr_t)&error);
    uint32_t second = FrameGetChild(m_view, GM_VIEW_CHILD_ERROR_TEXT);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(CountCode(GM_VIEW_CHILD_ERROR_TEXT), 1u);
    EXPECT_EQ(IFrameTimerCount(m_view), 1u);
    // The first line's timer would have run out here; the new one's has not.
    IFrameTimerRun(1.0f);
    FrameContentTick(0.5f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(second), 1.0f);
    IFrameTimerRun(0.6f);
    FrameContentTick(0.75f);
    EXPECT_LT(FrameGetOpacity(second), 1.0f);
}

// NPC words of a queue the player hid become a chat line on channel 11, which then shows as
// the agent's bubble; words of a shown queue go to their queue and not to the chat.
TEST_F(GmViewMsgTest, HiddenNpcDialogueBecomesAChannelElevenLine) {
    Rebuild(Outpost());
    CharUiAgentMessage words = {9, u"Guard", u"Halt", 0, 0};
    Send(UI_MSG_AGENT_MESSAGE, (uintptr_t)&words);
    EXPECT_TRUE(s_channelLines.empty());
    GmViewSetShowType(GM_VIEW_CHILD_NPC_DIALOGUE2, GM_VIEW_SHOW_CUSTOMIZE, true);
    Send(UI_MSG_AGENT_MESSAGE, (uintptr_t)&words);
    ASSERT_EQ(s_channelLines.size(), 1u);
    EXPECT_EQ(s_channelLines[0].channel, 11u);
    EXPECT_EQ(s_channelLines[0].text, u"Halt");
    EXPECT_EQ(s_channelLines[0].tag, u"Guard");
    EXPECT_EQ(s_channelLines[0].value, 9u);
    EXPECT_NE(FrameGetChild(m_view, GM_VIEW_RANGE_SPEECH + 9), 0u);
    // Queue 1 (a dialogue) is still shown: its words stay out of the chat.
    words.value = 1;
    Send(UI_MSG_AGENT_MESSAGE, (uintptr_t)&words);
    EXPECT_EQ(s_channelLines.size(), 1u);
    GmViewSetShowType(GM_VIEW_CHILD_NPC_DIALOGUE2, GM_VIEW_SHOW_CUSTOMIZE, false);
}

// Chat lines become bubbles on channels 1 and 11 (and a player's on 3), never for the
// player's own line, nor on a game map that keeps speech in the chat.
TEST_F(GmViewMsgTest, ChatLinesBecomeBubblesByChannelAndMap) {
    struct Case {
        const char* name;
        GmViewMapInfo map;
        uint32_t channel, own;
        bool bubble;
    } cases[] = {
        {"channel 1", Outpost(), 1, 0, true},         {"channel 11", GameMap(), 11, 0, true},
        {"channel 3", Outpost(), 3, 0, false},        {"own line", Outpost(), 1, 1, false},
        {"silent game map", GameMap(0x40000), 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild(c.map);
        CharUiChannelMessage line = {c.channel, u"hi", nullptr, 21, c.own};
        Send(UI_MSG_CHAT_CHANNEL_MESSAGE, (uintptr_t)&line);
        EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_RANGE_SPEECH + 21) != 0, c.bubble);
        Send(UI_MSG_AGENT_TEXT_FRAME, 21);
        EXPECT_EQ(FrameGetChild(m_view, GM_VIEW_RANGE_SPEECH + 21), 0u);
    }
}

// The templates' messages open their dialogs by kind; a code dialog opened again shows the new
// template in a new window; the load is not for a game map.
TEST_F(GmViewMsgTest, TemplatesMessagesOpenQueryAndCloseTheirDialogs) {
    Rebuild(Outpost());
    auto dialog = [&](unsigned kind) { return DialogFrame(GmViewTemplateDialog(kind)); };
    bool open = false;
    Send(UI_MSG_TEMPLATES_MENU_QUERY, 3, (uintptr_t)&open);
    EXPECT_FALSE(open);
    struct Case {
        uint32_t msgId;
        uintptr_t payload;
        unsigned kind;
    } cases[] = {
        {UI_MSG_TEMPLATES_LOAD, 0, 3},
        {UI_MSG_TEMPLATES_LOAD, 1, 2},
        {UI_MSG_TEMPLATES_SAVE_OPEN, 0, 6},
        {UI_MSG_TEMPLATES_SAVE_OPEN, 1, 5},
    };
    for (const Case& c : cases) {
        Send(c.msgId, c.payload);
        EXPECT_NE(dialog(c.kind), 0u) << c.kind;
        Send(UI_MSG_TEMPLATES_MENU_QUERY, c.kind, (uintptr_t)&open);
        EXPECT_TRUE(open);
        // Opened again while open: the same window.
        uint32_t frame = dialog(c.kind);
        Send(c.msgId, c.payload);
        EXPECT_EQ(dialog(c.kind), frame);
        Send(UI_MSG_TEMPLATES_DIALOG_CLOSE, c.kind);
        EXPECT_EQ(dialog(c.kind), 0u);
    }
    // Closing one that is not open is logged.
    ErrorsLogged();
    Send(UI_MSG_TEMPLATES_DIALOG_CLOSE, 3);
    EXPECT_GE(ErrorsLogged(), 1u);
    // A code to save: kind 1 for the equipment, 0 for the skills, re-created when open.
    GmViewTemplateCode code = {7, 0};
    Send(UI_MSG_TEMPLATES_CODE_OPEN, (uintptr_t)&code);
    uint32_t first = dialog(1);
    ASSERT_NE(first, 0u);
    Send(UI_MSG_TEMPLATES_CODE_OPEN, (uintptr_t)&code);
    EXPECT_NE(dialog(1), 0u);
    EXPECT_NE(dialog(1), first);
    code.skills = 1;
    Send(UI_MSG_TEMPLATES_CODE_OPEN, (uintptr_t)&code);
    EXPECT_NE(dialog(0), 0u);
    // No loading on a game map.
    Rebuild(GameMap());
    Send(UI_MSG_TEMPLATES_LOAD, 0);
    EXPECT_EQ(dialog(3), 0u);
}

// The account notices: one popup at a time, centred for kind 0 and low on the left otherwise;
// a first one fades in, a replacement shows at once.
TEST_F(GmViewMsgTest, NoticePopupsReplaceEachOtherWhereTheirKindPlacesThem) {
    Rebuild(Outpost());
    const Vec2 root = FrameGetRootSize();
    struct Case {
        uint32_t msgId;
        uint32_t style;
        float left, top;
        bool fades;
    } cases[] = {
        {UI_MSG_ACCOUNT_NOTICE_REMOVED, 816, (root.x - 350) / 2, (root.y - 128) / 2, true},
        {UI_MSG_ACCOUNT_NOTICE_PROGRESS, 800, 25, root.y - 128 - 70, false},
        {UI_MSG_ACCOUNT_NOTICE, 800, 25, root.y - 128 - 70, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msgId);
        Send(c.msgId, 0);
        ASSERT_EQ(CountCode(GM_VIEW_CHILD_POPUP_HINT), 1u);
        uint32_t popup = FrameGetChild(m_view, GM_VIEW_CHILD_POPUP_HINT);
        EXPECT_EQ(IFrameGet(popup)->style & 0xFFFF, c.style);
        FramePlacement placement;
        FrameGetPlacement(popup, &placement);
        // Placed from the top-left corner: y counts up, so the top edge is at minus its distance.
        EXPECT_FLOAT_EQ(placement.x1, c.left);
        if (c.msgId == UI_MSG_ACCOUNT_NOTICE_REMOVED) {  // the test's root has no size: the others' top lies above it
            EXPECT_FLOAT_EQ(-placement.y1, c.top);
        }
        EXPECT_FLOAT_EQ(placement.x2 - placement.x1, 350);
        EXPECT_FLOAT_EQ(placement.y1 - placement.y2, 128);
        EXPECT_EQ(FrameGetOpacity(popup) < 0.5f, c.fades);
    }
}

// The local player's heroes take commander slots as they join and free them as they leave;
// the commander opens in its slot's dialog; a hero with no slot is logged and opens nothing.
TEST_F(GmViewMsgTest, HeroCommandersFollowTheirSlots) {
    Rebuild(Outpost());
    GmHeroCommanderReset();
    IMissionCliGetContext()->playerId = 2;
    const PartyCliHero mine[] = {{50, 2, 7, {0, 0}, 0}, {51, 2, 8, {0, 0}, 0}};
    const PartyCliHero theirs = {52, 3, 9, {0, 0}, 0};
    for (const PartyCliHero& hero : mine) {
        PartyCliUiEntry entry = {1, &hero};
        Send(UI_MSG_PARTY_HERO_ADDED, (uintptr_t)&entry);
    }
    PartyCliUiEntry other = {1, &theirs};
    Send(UI_MSG_PARTY_HERO_ADDED, (uintptr_t)&other);
    EXPECT_EQ(GmHeroCommanderFind(50), 0);
    EXPECT_EQ(GmHeroCommanderFind(51), 1);
    EXPECT_EQ(GmHeroCommanderFind(52), GM_HERO_COMMANDER_NONE);
    Send(UI_MSG_HERO_COMMANDER_OPEN, 51);
    EXPECT_NE(DialogFrame(DLG_AGENT_COMMANDER0 + 1), 0u);
    ErrorsLogged();
    Send(UI_MSG_HERO_COMMANDER_OPEN, 52);
    EXPECT_GE(ErrorsLogged(), 1u);
    for (unsigned d = DLG_AGENT_COMMANDER0; d <= DLG_AGENT_COMMANDER6; ++d)
        EXPECT_EQ(DialogFrame(d) != 0, d == DLG_AGENT_COMMANDER0 + 1) << d;
    // The key of slot 0 toggles its commander.
    Send(UI_MSG_HERO_COMMANDER_TOGGLE, 50);
    EXPECT_NE(DialogFrame(DLG_AGENT_COMMANDER0), 0u);
    // The first hero leaves: its slot is free again for the next.
    PartyCliUiHeroRemoved left = {1, 50, 2, 7};
    Send(UI_MSG_PARTY_HERO_REMOVED, (uintptr_t)&left);
    EXPECT_EQ(GmHeroCommanderFind(50), GM_HERO_COMMANDER_NONE);
    const PartyCliHero next = {53, 2, 10, {0, 0}, 0};
    PartyCliUiEntry joined = {1, &next};
    Send(UI_MSG_PARTY_HERO_ADDED, (uintptr_t)&joined);
    EXPECT_EQ(GmHeroCommanderFind(53), 0);
    GmHeroCommanderReset();
    IMissionCliGetContext()->playerId = 0;
}

// A guild's invitations in the chat by kind: an alliance's with the guild's name, a member's
// and a guest's with the inviter's and the guild's; other kinds say nothing.
TEST_F(GmViewMsgTest, GuildInvitationsAreToldByKind) {
    Rebuild(Outpost());
    auto expected = [](uint32_t textId, TextArgs args) {
        TArray<char16_t> text;
        TextEncodeString(&text, textId, args);
        return std::u16string(text.Ptr());
    };
    struct Case {
        uint32_t kind;
        std::u16string text;  // empty: no line
    } cases[] = {
        {0, expected(32919, {{TEXT_PARAM_STR1, u"Wardens"}})},
        {1, expected(1844, {{TEXT_PARAM_STR1, u"Aria"}, {TEXT_PARAM_STR2, u"Wardens"}})},
        {2, expected(32920, {{TEXT_PARAM_STR1, u"Aria"}, {TEXT_PARAM_STR2, u"Wardens"}})},
        {3, u""},
    };
    for (const Case& c : cases) {
        GuildInvite invite = {};
        memcpy(invite.guildName, u"Wardens", 8 * sizeof(char16_t));
        memcpy(invite.inviter, u"Aria", 5 * sizeof(char16_t));
        invite.kind = c.kind;
        s_chatChannels.clear();
        s_chatTexts.clear();
        Send(UI_MSG_GUILD_INVITE_ADDED, (uintptr_t)&invite);
        if (c.text.empty()) {
            EXPECT_TRUE(s_chatTexts.empty()) << c.kind;
            continue;
        }
        ASSERT_EQ(s_chatTexts.size(), 1u) << c.kind;
        EXPECT_EQ(s_chatChannels[0], 10u);
        EXPECT_EQ(s_chatTexts[0], c.text) << c.kind;
    }
}

// A hint is queued once while the player shows the hint queue; a hidden queue takes none.
TEST_F(GmViewMsgTest, AHintIsQueuedOnceUnlessTheQueueIsHidden) {
    Rebuild(Outpost());
    const uint32_t queue = FrameGetChild(m_view, GM_VIEW_CHILD_HINT);
    ASSERT_NE(queue, 0u);
    auto queued = [&](uint32_t id) {
        uint32_t frame = 0;
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_GET, id, (uintptr_t)&frame);
        return frame;
    };
    UiMsgHint hint = {0x77, nullptr, nullptr, nullptr, 0, 0, 0, 5000, 0};
    Send(UI_MSG_HINT, (uintptr_t)&hint);
    const uint32_t first = queued(0x77);
    ASSERT_NE(first, 0u);
    Send(UI_MSG_HINT, (uintptr_t)&hint);
    EXPECT_EQ(queued(0x77), first);
    GmViewSetShowType(GM_VIEW_CHILD_HINT, GM_VIEW_SHOW_CUSTOMIZE, true);
    hint.hintId = 0x78;
    Send(UI_MSG_HINT, (uintptr_t)&hint);
    EXPECT_EQ(queued(0x78), 0u);
    GmViewSetShowType(GM_VIEW_CHILD_HINT, GM_VIEW_SHOW_CUSTOMIZE, false);
}

// The guild's news releases the arrival label's guild hold; the label shows unless a cinematic
// still holds it.
TEST_F(GmViewMsgTest, TheGuildsNewsReleasesTheGuildHold) {
    Rebuild(Outpost());
    for (bool cinematic : {false, true}) {
        SCOPED_TRACE(cinematic);
        GmViewSetFlag(GM_VIEW_FLAG_GUILD_HOLD, true);
        GmViewSetFlag(GM_VIEW_FLAG_CINEMATIC_HOLD, cinematic);
        GmLabelClearAll();
        Send(UI_MSG_GUILD_INFO, 0);
        EXPECT_EQ(GmViewGetState()->flags & GM_VIEW_FLAG_GUILD_HOLD, 0u);
        EXPECT_EQ(GmLabelGetMapNameShows(), cinematic ? 0u : 1u);
    }
    GmViewSetFlag(GM_VIEW_FLAG_CINEMATIC_HOLD, false);
}

// Examine mode is a game master's: the toggle flips it and says so; anyone else's toggle does
// nothing, and a new map clears it for a player who is none.
TEST_F(GmViewMsgTest, ExamineModeIsAGameMastersOnly) {
    Rebuild(GameMap());
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t saved = mission->playerFlags;
    mission->playerFlags = saved & ~PLAYER_FLAG_GAME_MASTER;
    Send(UI_MSG_CHAT_TOGGLE_EXAMINE, 0);
    EXPECT_EQ(GmViewGetState()->flags & GM_VIEW_FLAG_EXAMINE, 0u);
    EXPECT_TRUE(s_chatChannels.empty());
    mission->playerFlags = saved | PLAYER_FLAG_GAME_MASTER;
    Send(UI_MSG_CHAT_TOGGLE_EXAMINE, 0);
    EXPECT_NE(GmViewGetState()->flags & GM_VIEW_FLAG_EXAMINE, 0u);
    ASSERT_EQ(s_chatChannels.size(), 1u);
    EXPECT_EQ(s_chatChannels[0], 10u);
    Send(UI_MSG_MISSION_MAP_READY, 0);
    EXPECT_NE(GmViewGetState()->flags & GM_VIEW_FLAG_EXAMINE, 0u);
    mission->playerFlags = saved & ~PLAYER_FLAG_GAME_MASTER;
    Send(UI_MSG_MISSION_MAP_READY, 0);
    EXPECT_EQ(GmViewGetState()->flags & GM_VIEW_FLAG_EXAMINE, 0u);
    mission->playerFlags = saved;
}

// The skill chat: who, what happened and which skill, on channel 5; an agent nobody knows is
// text 3; any other message is refused.
TEST_F(GmViewMsgTest, SkillEventsBecomeSkillChatLines) {
    Rebuild(GameMap());
    struct Case {
        uint32_t msgId;
        const char16_t* verb;
    } cases[] = {
        {UI_MSG_SKILL_CANCELED, u" canceled "},
        {UI_MSG_SKILL_EXECUTED, u" executed "},
        {UI_MSG_SKILL_USED, u" used "},
        {UI_MSG_SKILL_INTERRUPTED, u" was interrupted while using "},
        {UI_MSG_SKILL_WARMUP, u" is warming up "},
    };
    for (const Case& c : cases) {
        s_chatChannels.clear();
        s_chatTexts.clear();
        const uint32_t event[2] = {0xFFFFFF, 0};
        Send(c.msgId, (uintptr_t)event);
        TArray<char16_t> expected;
        TextEncodeString(&expected, 3);
        TextEncodeString(&expected, 8, {{TEXT_PARAM_STR1, c.verb}});
        if (const ConstSkillData* data = ConstSkillFindData(0))
            TextEncodeString(&expected, data->name);
        ASSERT_EQ(s_chatChannels.size(), 1u) << c.msgId;
        EXPECT_EQ(s_chatChannels[0], 5u);
        EXPECT_EQ(s_chatTexts[0], std::u16string(expected.Ptr())) << c.msgId;
    }
    ErrorsLogged();
    EXPECT_FALSE(GmViewSkillChatText(UI_MSG_HINT, 1, 0));
    EXPECT_EQ(ErrorsLogged(), 1u);
    // A game master's debug key 76 turns the skill chat on and off.
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t saved = mission->playerFlags;
    mission->playerFlags = saved | PLAYER_FLAG_GAME_MASTER;
    KeyDown(76, 6);
    EXPECT_NE(GmViewGetState()->flags & GM_VIEW_FLAG_SKILL_CHAT, 0u);
    KeyDown(76, 6);
    EXPECT_EQ(GmViewGetState()->flags & GM_VIEW_FLAG_SKILL_CHAT, 0u);
    mission->playerFlags = saved;
}

// The screen-effect rows: strength squared for rows above 0, the target arguments, tint and
// level animation; a row past the table is refused.
TEST(GmViewMsgRules, ScreenEffectRowsAndShakeFalloff) {
    struct Case {
        uint32_t row;
        float strength;
        GmViewScreenEffect expected;
    } cases[] = {
        {0, 0.5f, {{0.3f, 1.005f}, 0.375f, 0x005CFF, {0.0075f, 3.4f, 2.0f}}},
        {1, 0.5f, {{0.2f, 1.005f}, 0.0f, 0xFFFFFF, {0.01f, 0.75757f, 1.0f}}},
        {6, 2.0f, {{2.8f, 1.16f}, 3.0f, 0x125FED, {0.08f, 1.6f, 1.0f}}},
        {8, 1.0f, {{0.6f, 1.01f}, 1.0f, 0x7878FC, {0.01f, 0.75757f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        GmViewScreenEffect got;
        ASSERT_TRUE(GmViewScreenEffectFor(c.row, c.strength, &got));
        EXPECT_NEAR(got.params[0], c.expected.params[0], 1e-5);
        EXPECT_NEAR(got.params[1], c.expected.params[1], 1e-5);
        EXPECT_NEAR(got.tint, c.expected.tint, 1e-5);
        EXPECT_EQ(got.colour, c.expected.colour);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_NEAR(got.level[i], c.expected.level[i], 1e-5);
    }
    GmViewScreenEffect untouched = {};
    EXPECT_FALSE(GmViewScreenEffectFor(GM_VIEW_SCREEN_EFFECTS, 1, &untouched));
    EXPECT_EQ(untouched.colour, 0u);
    // A shake falls off with distance and never goes below nothing.
    EXPECT_FLOAT_EQ(GmViewShakeStrength(1.0f, 0), 1.0f);
    EXPECT_NEAR(GmViewShakeStrength(1.0f, 100), 0.68f, 1e-5);
    EXPECT_FLOAT_EQ(GmViewShakeStrength(0.32f, 100), 0.0f);
    EXPECT_FLOAT_EQ(GmViewShakeStrength(0.5f, 1000), 0.0f);
}

// Death turns the camera to orbit; revival turns it back.
TEST_F(GmViewMsgTest, DeathAndRevivalTurnTheOrbitOnAndOff) {
    Rebuild(GameMap());
    Send(UI_MSG_PLAYER_AGENT_UPDATE, 0);
    EXPECT_NE(GmCamGetModeRequest(CAM_REQUEST_ORBIT), 0u);
    Send(UI_MSG_PLAYER_STATUS_CHANGED, 0);
    EXPECT_EQ(GmCamGetModeRequest(CAM_REQUEST_ORBIT), 0u);
}

// Payloads naming a mode past the table, a record that does not exist or a screen effect past
// its rows are logged and dropped: no chat line, no stop.
TEST_F(GmViewMsgTest, MendedPayloadsAreLoggedAndDropped) {
    Rebuild(Outpost());
    CharHeroEntry badMode = {};
    badMode.agent = 40;
    badMode.aiMode = 3;
    CharHeroEntry noRecord = {};
    noRecord.agent = 41;
    noRecord.aiMode = 1;
    CharCliUiMoraleBoost badRow = {9, 1.0f};
    struct Case {
        const char* name;
        uint32_t msgId;
        uintptr_t payload;
    } cases[] = {
        {"hero AI mode 3", UI_MSG_HERO_AI_MODE, (uintptr_t)&badMode},
        {"AI mode of no hero", UI_MSG_HERO_AI_MODE, (uintptr_t)&noRecord},
        {"party-search entry missing", UI_MSG_PARTY_SEARCH_FLAG_SET, 77},
        {"screen effect row 9", UI_MSG_PLAYER_MORALE, (uintptr_t)&badRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorsLogged();
        s_chatChannels.clear();
        Send(c.msgId, c.payload);
        EXPECT_GE(ErrorsLogged(), 1u);
        EXPECT_TRUE(s_chatChannels.empty());
    }
}

// Statistic 9 turning 2 opens the deck builder, except on the maps that hold it back.
TEST_F(GmViewMsgTest, TheDeckBuilderOpensWhenItsStatisticBecomesTwo) {
    struct Case {
        const char* what;
        GmViewMapInfo map;
        uint32_t value;
        bool opens;
    } cases[] = {
        {"an outpost", Outpost(), 2, true},
        {"another value", Outpost(), 3, false},
        {"a map holding it back", GameMap(0x40000), 2, false},
        {"map 212", GmViewMapInfo{GM_VIEW_MAP_OUTPOST, 212, 2, 1, 0, 0, 1, false, false}, 2, false},
    };
    for (const Case& c : cases) {
        Rebuild(c.map);
        CharCliOnStatsSet(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
        EXPECT_EQ(DialogFrame(DLG_DECK_BUILDER), 0u) << c.what;
        // The change from a shown value is what the statistics announce.
        CharCliOnStatsSet(0, 0, 0, 0, 0, 0, 0, 0, 0, c.value, 0, 0, 0, 0, 0);
        EXPECT_EQ(DialogFrame(DLG_DECK_BUILDER) != 0, c.opens) << c.what;
        CharCliOnStatsSet(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        if (DialogFrame(DLG_DECK_BUILDER))
            GmViewOpenDialog(m_view, DLG_DECK_BUILDER, false, 0);
    }
}

// A new character's first pick-up shows the inventory once on a map of type 1; elsewhere the
// chance is given up; a pick-up of kind 6 or 20 waits for the next.
TEST_F(GmViewMsgTest, TheFirstPickUpShowsTheInventoryOnce) {
    constexpr unsigned PREF = 48;
    constexpr uint32_t ITEM = 70, QUIET_ITEM = 71, UNDETAILED_ITEM = 72;
    for (uint32_t id : {ITEM, QUIET_ITEM, UNDETAILED_ITEM}) {
        bool existed;
        ItemClient::CItem* item =
            IItemCliSetGeneral(IItemCliGetContext(), ItemCliGeneral{id, 0x1234, 0, 0, 0, 0, 0, 0, 0}, &existed);
        if (id == UNDETAILED_ITEM)
            continue;
        IItemCliSetDetails(IItemCliGetContext(), item, 0, 1, ItemTestCodedName(u"Thing").c_str(), 0, nullptr);
        item->kind = id == QUIET_ITEM ? 6 : 2;
    }
    ASSERT_EQ(ItemCliGetKind(QUIET_ITEM), 6u);
    struct Case {
        const char* what;
        uint32_t mapType, item;
        bool opens, prefAfter;
    } cases[] = {
        {"map type 1", 1, ITEM, true, false},
        {"another map type", 2, ITEM, false, false},
        {"a quiet kind", 1, QUIET_ITEM, false, true},
        {"no item", 1, 0, false, true},
        {"an item without its details", 1, UNDETAILED_ITEM, false, true},
    };
    for (const Case& c : cases) {
        GmViewMapInfo map = Outpost();
        map.type = c.mapType;
        Rebuild(map);
        InPrefs([] { PrefSetFlag(PREF, true); });
        Send(UI_MSG_SOUND_ZONE_CHANGED, c.item);
        EXPECT_EQ(DialogFrame(DLG_INVENTORY) != 0, c.opens) << c.what;
        EXPECT_EQ(PrefGetFlag(PREF), c.prefAfter) << c.what;
        // Closed as the player would, so that the next build does not bring it back.
        if (DialogFrame(DLG_INVENTORY))
            GmViewOpenDialog(m_view, DLG_INVENTORY, false, 0);
    }
    // Once given up, a pick-up shows nothing.
    Rebuild(Outpost());
    InPrefs([] { PrefSetFlag(PREF, false); });
    Send(UI_MSG_SOUND_ZONE_CHANGED, ITEM);
    EXPECT_EQ(DialogFrame(DLG_INVENTORY), 0u);
}

// The skill-place window opens over the interaction dialogs with its agent as the last one
// interacted with.
TEST_F(GmViewMsgTest, TheSkillPlaceOpensForItsAgent) {
    Rebuild(Outpost());
    GmViewOpenDialog(m_view, DLG_NPC_INTERACT, true, 0);
    const uint32_t place[3] = {17, 44, 1};
    Send(UI_MSG_SKILL_PLACE_OPEN, (uintptr_t)place);
    EXPECT_NE(DialogFrame(DLG_SKILL_PLACE), 0u);
    EXPECT_EQ(DialogFrame(DLG_NPC_INTERACT), 0u);
    EXPECT_EQ(GmViewGetState()->lastInteractionAgent, 44u);
}

// A party battle on an outpost that shows one hides the party window while it runs; at its end
// a queued leader gets the battle dialog again. Other outposts are left alone.
TEST_F(GmViewMsgTest, APartyBattleHidesThePartyWindowWhileItRuns) {
    GmViewMapInfo battle = Outpost();
    battle.flags = 0x80000;
    for (bool showsBattles : {true, false}) {
        SCOPED_TRACE(showsBattles);
        Rebuild(showsBattles ? battle : Outpost());
        FrameCreate(m_view, 0, GM_VIEW_CHILD_PARTY_WINDOW, TestFrameProc<1>, 0, nullptr);
        const uint32_t party = FrameGetChild(m_view, GM_VIEW_CHILD_PARTY_WINDOW);
        IPartyCliGetContext()->client.flags |= PARTY_FLAG_LEADER | PARTY_FLAG_QUEUED;
        PartyCliUiBattleStart start = {1, 0, u""};
        Send(UI_MSG_PARTY_BATTLE_START, (uintptr_t)&start);
        EXPECT_EQ(FrameIsVisible(party), !showsBattles);
        start.started = 0;
        Send(UI_MSG_PARTY_BATTLE_START, (uintptr_t)&start);
        EXPECT_TRUE(FrameIsVisible(party));
        EXPECT_EQ(DialogFrame(DLG_PARTY_BATTLE) != 0, showsBattles);
        IPartyCliGetContext()->client.flags &= ~(PARTY_FLAG_LEADER | PARTY_FLAG_QUEUED);
    }
}

// A selection that is no other player's character hides the trade button; an automatic choice
// becomes the hover target; in examine mode a game master's target is examined.
TEST_F(GmViewMsgTest, ASelectionHidesTheTradeButtonAndShowsTheAutomaticChoice) {
    Rebuild(Outpost());
    uint32_t button = FrameGetChild(m_view, GM_VIEW_CHILD_TRADE_BUTTON);
    if (!button)
        button = FrameCreate(m_view, 0, GM_VIEW_CHILD_TRADE_BUTTON, TestFrameProc<1>, 0, nullptr);
    FrameShow(button, true);
    GmViewSetShowType(GM_VIEW_CHILD_TRADE_BUTTON, GM_VIEW_SHOW_FLAG, false);
    const uint32_t manual[6] = {0, 1, 0, 0, 0, 1};
    Send(UI_MSG_AGENT_SELECTED, (uintptr_t)manual);
    EXPECT_FALSE(FrameIsVisible(button)) << "nothing to trade with";
    EXPECT_EQ(GmViewGetState()->hoverTarget, 0u);
    const uint32_t automatic[6] = {55, 1, 55, 1, 0, 0};
    Send(UI_MSG_AGENT_SELECTED, (uintptr_t)automatic);
    EXPECT_EQ(GmViewGetState()->hoverTarget, 55u);
    EXPECT_EQ(GmViewGetState()->flags & GM_VIEW_FLAG_HOVER_REFRESH, 0u);
}

// A state change the name plates show (bit 31) reaches the agent's plate; others do not.
TEST_F(GmViewMsgTest, NamePlateStatesReachTheAgentsPlate) {
    Rebuild(Outpost());
    FrameCreate(m_view, 0, GM_VIEW_RANGE_NAME_PLATE + 12, TestFrameProc<1>, 0, nullptr);
    auto plateHeard = [] {
        unsigned n = 0;
        for (const TestFrameCall& call : s_testFrameCalls)
            n += call.proc == 1 && call.msgId == UI_MSG_AGENT_STATE_CHANGED;
        return n;
    };
    s_testFrameCalls.clear();
    AvCharStateMsg quiet = {12, 0x10, 0x10};
    Send(UI_MSG_AGENT_STATE_CHANGED, (uintptr_t)&quiet);
    EXPECT_EQ(plateHeard(), 0u);
    AvCharStateMsg shown = {12, 0x80000000u, 0x80000000u};
    Send(UI_MSG_AGENT_STATE_CHANGED, (uintptr_t)&shown);
    EXPECT_EQ(plateHeard(), 1u);
    AvCharStateMsg other = {13, 0x80000000u, 0x80000000u};
    Send(UI_MSG_AGENT_STATE_CHANGED, (uintptr_t)&other);
    EXPECT_EQ(plateHeard(), 1u);
}

// The watched party's news makes its window again, hidden unless the observer shows parties,
// and opens the map.
TEST_F(GmViewMsgTest, TheWatchedPartysWindowFollowsTheObserversPreference) {
    GmViewMapInfo observed = GameMap();
    observed.observer = true;
    IPartyCliGetContext()->client.flags |= PARTY_FLAG_OBSERVED;
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        Rebuild(observed);
        InPrefs([&] { PrefSetFlag(36, shown); });
        Send(UI_MSG_PARTY_OBSERVED, 0);
        const uint32_t party = FrameGetChild(m_view, GM_VIEW_CHILD_PARTY_WINDOW);
        ASSERT_NE(party, 0u);
        EXPECT_EQ(FrameIsVisible(party), shown);
        EXPECT_NE(DialogFrame(DLG_MAP_WINDOW), 0u);
        GmViewOpenDialog(m_view, DLG_MAP_WINDOW, false, 0);
    }
    IPartyCliGetContext()->client.flags &= ~PARTY_FLAG_OBSERVED;
}

// Unlocks queue their pop-ups in one queue made on the first; a blurb without its second word
// queues nothing.
TEST_F(GmViewMsgTest, UnlocksQueueTheirPopUpsInOneQueue) {
    Rebuild(Outpost());
    constexpr uint32_t QUEUE = 108;
    auto popUps = [&] {
        unsigned n = 0;
        uint32_t queue = FrameGetChild(m_view, QUEUE);
        for (uint32_t child = queue ? FrameGetRelative(queue, FRAME_RELATION_FIRST_CHILD, 0) : 0; child;
             child = FrameGetRelative(queue, FRAME_RELATION_NEXT_SIBLING, child))
            ++n;
        return n;
    };
    EXPECT_EQ(FrameGetChild(m_view, QUEUE), 0u);
    Send(UI_MSG_ACCOUNT_UNLOCK_ADDED, 5);
    const uint32_t queue = FrameGetChild(m_view, QUEUE);
    ASSERT_NE(queue, 0u);
    EXPECT_EQ(popUps(), 1u);
    Send(UI_MSG_SKILL_UNLOCK_ADDED, 6);
    EXPECT_EQ(FrameGetChild(m_view, QUEUE), queue);
    EXPECT_EQ(popUps(), 2u);
    const uint32_t quiet[2] = {7, 0}, shown[2] = {7, 1};
    Send(UI_MSG_UNLOCK_BLURB, (uintptr_t)quiet);
    EXPECT_EQ(popUps(), 2u);
    Send(UI_MSG_UNLOCK_BLURB, (uintptr_t)shown);
    EXPECT_EQ(popUps(), 3u);
}

// The party's redirect replaces one still showing, above the dialogs.
TEST_F(GmViewMsgTest, APartyRedirectReplacesTheOneShowing) {
    Rebuild(Outpost());
    Send(UI_MSG_PARTY_REDIRECT, 0);
    const uint32_t first = FrameGetChild(m_view, 100);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Layer(first), 2);
    Send(UI_MSG_PARTY_REDIRECT, 0);
    EXPECT_EQ(CountCode(100), 1u);
    EXPECT_NE(FrameGetChild(m_view, 100), first);
}

}  // namespace
