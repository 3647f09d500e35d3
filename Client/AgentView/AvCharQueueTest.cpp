// The character views' action and effect queues, the character entries that fill them, the
// stale-action flush, the name colours with the ring style and plate, the party side and the
// record kept or reset when a view goes, over the real agent model and character client.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharScript.h"
#include "Client/AgentView/AvCharSpeed.h"
#include "Engine/Frame/FrMessage.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliAction.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Engine/Text/TextCoded.h"

#include <gtest/gtest.h>

namespace {

using IAgentView::EffectChar;

class AvCharQueueTest : public AvTestWorld {
protected:
    void TearDown() override {
        AvCharScriptReset();
        CharCliPlayersClear();
        IMissionCliReset();
        AvTestWorld::TearDown();
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    CCharView* Char(uint32_t agent, uint32_t classId = 0x20000001, float x = 100) {
        CreateAgent(agent, x, 100);
        AvCreateCharView(agent, classId);
        return static_cast<CCharView*>(AvGetCharView(agent));
    }
    CCharView* Player(uint32_t agent, uint32_t playerId) {
        CreateAgent(agent, 100, 100);
        AvCreatePlayerView(agent, 0x30000000 + playerId, playerId);
        return static_cast<CCharView*>(AvGetCharView(agent));
    }
    static void MonsterClass(uint32_t number, uint32_t flags, uint32_t profession) {
        CharCliDisplay display = {};
        display.words[4] = flags;
        display.words[5] = profession;
        CharCliOnMonsterClass(number, display, u"class");
    }
    static void Map(uint32_t kind, uint32_t mapId = 0) {
        IMissionCliSetMap(kind, mapId);
        AvMapInit();
    }
    static int s_calls;
    static void Call() { ++s_calls; }
    // A party message record, handled as the party client's table routes it.
    static void ServeParty(const std::vector<uint32_t>& record) {
        unsigned count;
        const MsgRecvDef* table = PartyCliGetRecvTable(&count);
        for (unsigned i = 0; i < count; ++i)
            if (table[i].fields[0] == record[0]) {
                table[i].dispatch(record.data(), nullptr);
                return;
            }
        ADD_FAILURE() << "no party message " << record[0];
    }
};
int AvCharQueueTest::s_calls;

// What an attack reports with its hit waits for the hit: the effect is tied to the newest
// action of the marked code on the marked agent, and shown when that action is.
TEST_F(AvCharQueueTest, EffectsReportedWithAnActionWaitForIt) {
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4, 0x20000001, 300);
    ASSERT_TRUE(attacker && victim);
    AvCharAttackImpact(3);
    AvCharFloatNumber(4, 0, -12);
    ASSERT_EQ(EffectCount(victim), 1u);
    EffectChar* tied = victim->m_effectQueue.Head();
    ASSERT_TRUE(tied->action);
    EXPECT_EQ(tied->action->code, IAgentView::ACTION_ATTACK_IMPACT);
    EXPECT_EQ(tied->action->agent, 3u);

    // A stop keeps the mark; an emote clears it, so the next effect waits for nothing.
    AvCharStop(3);
    AvCharPulse(4);
    EXPECT_TRUE(victim->m_effectQueue.Tail()->action);
    AvCharEmote(3, 0x1234, 0, 0);
    AvCharPulse(4);
    EXPECT_FALSE(victim->m_effectQueue.Tail()->action);
    EXPECT_EQ(ActionCount(attacker), 3u);

    // The impact rides on a hit trigger due at once: the next trigger pass releases it.
    AvTick(0.1f);
    AvTick(0.1f);
    EXPECT_EQ(ActionCount(attacker), 0u);
    EXPECT_EQ(EffectCount(victim), 0u);
}

// Damage reported with an attacker's hit: the record takes it at once, the view when the hit
// is shown; a character dead before its view is made starts dead and on the ground.
TEST_F(AvCharQueueTest, DamageShowsWithTheHitAndTheDeadStartDead) {
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4, 0x20000001, 300);
    ASSERT_TRUE(attacker && victim);
    AvCharSetStatMaximum(4, AV_CHAR_STAT_HEALTH, 200);
    AvCharAttackImpact(3);
    AvCharChangeHealth(4, 3, -0.25f, 0, 0);
    AvStatReport report;
    AvGetStats(4, &report);
    EXPECT_FLOAT_EQ(report.fill, 1);
    EXPECT_FLOAT_EQ(victim->m_charData->stats[AV_CHAR_STAT_HEALTH].value, 0.75f);
    ASSERT_TRUE(victim->m_effectQueue.Tail()->action);
    AvTick(0.01f);
    AvTick(0.01f);
    AvGetStats(4, &report);
    EXPECT_FLOAT_EQ(report.fill, 0.75f);

    AvCharSetStatus(5, CHAR_STATUS_DEAD);
    CCharView* dead = Char(5, 0x20000001, 500);
    ASSERT_TRUE(dead);
    EXPECT_TRUE(dead->IsDead());
    EXPECT_TRUE(dead->m_flags & AV_FLAG_GROUND_ALIGNED);
    AvCharSetStatus(5, 0);
    AvTick(0.01f);
    EXPECT_FALSE(dead->IsDead()) << "the resurrection shown";
    EXPECT_FALSE(dead->m_flags & AV_FLAG_GROUND_ALIGNED);
}

// A tied effect never overtakes what waits before it on its view: an untied level-up behind
// it is held back until the action goes.
TEST_F(AvCharQueueTest, AnUntiedEffectWaitsBehindATiedOne) {
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4, 0x20000001, 300);
    ASSERT_TRUE(attacker && victim);
    AvCharSkillHit(3);
    AvCharFloatText(4, 7);
    AvCharEmote(3, 1, 0, 0);
    AvCharLevelUp(4, 12);
    EXPECT_EQ(EffectCount(victim), 2u);
    EXPECT_EQ(victim->m_dataVisible.level, AV_CHAR_LEVEL_UNKNOWN);
    EXPECT_EQ(victim->m_charData->level, 12) << "the record takes the level at once";
    EffectShowUntied(victim);
    EXPECT_EQ(EffectCount(victim), 2u) << "the head waits for the attacker's hit";

    AvTick(0.1f);
    AvTick(0.1f);
    EXPECT_EQ(victim->m_dataVisible.level, 12);
    std::vector<Sent> level = Take(UI_MSG_AGENT_LEVEL);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].param, 4u);
}

// Floating texts show with their effects: string 1149 in green, string 1150 in the colour its
// index names (white past the four), both in style 8.
TEST_F(AvCharQueueTest, FloatingTextsShowInTheirColoursAndStyle) {
    CCharView* view = Char(4, 0x20000001, 300);
    ASSERT_TRUE(view);
    AvSetCamera({view->m_position.x, view->m_position.y + 100, view->m_position.z}, view->m_position);
    const struct {
        int32_t code;
        uintptr_t a, b;
        uint32_t colour;
    } cases[] = {
        {IAgentView::EFFECT_FLOAT_TEXT, 7, 0, 0xff00ff00},
        {IAgentView::EFFECT_FLOAT_COLOURED_TEXT, 2, 9, 0xfffadc46},
        {IAgentView::EFFECT_FLOAT_COLOURED_TEXT, 9, 9, 0xffffffff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        if (c.code == IAgentView::EFFECT_FLOAT_TEXT)
            AvCharFloatText(4, (uint32_t)c.a);
        else
            AvCharFloatColouredText(4, (uint32_t)c.a, (uint32_t)c.b);
        AvTick(0.1f);
        std::vector<Sent> sent = Take(UI_MSG_AGENT_FLOAT_TEXT);
        ASSERT_EQ(sent.size(), 1u);
        AvFloatTextMsg msg = As<AvFloatTextMsg>(sent[0]);
        EXPECT_EQ(msg.agent, 4u);
        EXPECT_EQ(msg.a, 8u);
        EXPECT_TRUE(msg.text);
        EXPECT_EQ(sent[0].colour, c.colour);
    }
}

// Equip and hide-weapon reach the held items when shown; these, transform, revert and the
// name colour query need a view and drop a message about an agent without one.
TEST_F(AvCharQueueTest, RequiredEntriesLogAndDropWithoutAView) {
    const struct {
        const char* entry;
        void (*call)();
    } cases[] = {
        {"AvCharEquip", [] { AvCharEquip(9, 0, 5); }},
        {"AvCharHideWeapon", [] { AvCharHideWeapon(9, 1); }},
        {"AvCharTransform", [] { AvCharTransform(9, 0x20000002); }},
        {"AvCharRevert", [] { AvCharRevert(9); }},
        {"AvCharQuery", [] {
             AvCharNameColour colour = {1, 1};
             AvCharQuery(&colour, 9, 0);
             EXPECT_EQ(colour.ring, 0u);
             EXPECT_EQ(colour.plate, 0u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        c.call();
        EXPECT_TRUE(Logged(std::string(c.entry) + ": agent 9 has no character view"));
    }

    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    KnowItem(41, 2);
    KnowItem(42, 24);
    AvCharEquip(3, 0, 41);
    AvCharEquip(3, 1, 42);
    AvCharEquip(3, 2, 43);
    EXPECT_TRUE(Logged("AvCharEquip: agent 3 has no hand 2"));
    AvTick(0.1f);
    EXPECT_EQ(view->m_weaponItem[0], 41u);
    EXPECT_EQ(view->m_weaponItem[1], 42u);
    AvCharHideWeapon(3, 1);
    AvCharHideWeapon(3, 6);  // a composite slot: the held items stay
    AvTick(0.1f);
    EXPECT_EQ(view->m_weaponItem[0], 41u);
    EXPECT_EQ(view->m_weaponItem[1], 0u);

    AvCharTransform(3, 0x20000002);
    EXPECT_EQ(view->m_classOverride, 0x20000002u);
    AvCharRevert(3);
    EXPECT_EQ(view->m_classOverride, 0u);
}

TEST_F(AvCharQueueTest, DeferredCallsRunAfterEveryEarlierAction) {
    s_calls = 0;
    AvPostDeferredCall(Call);
    EXPECT_EQ(s_calls, 1) << "nothing queued: at once";
    ASSERT_TRUE(Char(3));
    AvCharSkillWarmup(3, 4, 77);
    AvPostDeferredCall(Call);
    EXPECT_EQ(s_calls, 1);
    AvTick(0.1f);
    EXPECT_EQ(s_calls, 2);
    EXPECT_EQ(static_cast<CCharView*>(AvGetCharView(3))->m_skillId, 77);
}

// The registry flushes every character view when an action waited more than 5 seconds, but
// only once the clock is past its first 30 seconds.
TEST_F(AvCharQueueTest, AStaleActionFlushesEveryViewPastTheFirstHalfMinute) {
    ASSERT_TRUE(Char(3));
    const struct {
        float dt;
        bool stale;
    } cases[] = {{10, false}, {21, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        m_log.Read();
        AvCharAttackEnd(3);
        EXPECT_FALSE(ActionIsStale());
        AvTriggerTick(c.dt);
        EXPECT_EQ(ActionIsStale(), c.stale);
        AvTick(0.01f);
        EXPECT_EQ(Logged("Sequence queue congestion"), c.stale);
        EXPECT_FALSE(ActionIsStale());
    }
}

// A deferred call that removes the view whose action it waited for runs once the registry has
// walked its views, during a tick and during a stale flush alike.
TEST_F(AvCharQueueTest, ADeferredCallMayRemoveTheViewItWaitedFor) {
    const struct {
        uint32_t agent;
        float dt;
        void (*call)();
    } cases[] = {
        {3, 0.1f, [] { AvRemoveCharView(3); }},
        {4, 40.0f, [] { AvRemoveCharView(4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        ASSERT_TRUE(Char(c.agent));
        AvCharSkillHit(c.agent);
        AvPostDeferredCall(c.call);
        EXPECT_TRUE(AvGetCharView(c.agent));
        AvTick(c.dt);
        AvTick(0.01f);
        EXPECT_FALSE(AvGetCharView(c.agent));
    }
    AvTick(0.1f);
}

// Ground effects belong to no character: the null view shows them at once.
TEST_F(AvCharQueueTest, AGroundEffectShowsOnTheNullView) {
    ASSERT_TRUE(CharViewGetNull());
    AvCharPlayGroundEffect({10, 20, 0}, 0, 3, 99, 400, 2);
    EXPECT_EQ(EffectCount(CharViewGetNull()), 0u);
    EXPECT_EQ(CharViewGetNull()->m_charData, nullptr);
}

// Name colours by allegiance and death, players on outposts by who they are and their group,
// and the ring's alpha by selection.
TEST_F(AvCharQueueTest, NameColoursAndRingStyles) {
    Map(AV_MAP_GAME);
    CCharView* foe = Char(3);
    CCharView* ally = Char(4, 0x20000001, 300);
    ASSERT_TRUE(foe && ally);
    const struct {
        uint8_t allegiance;
        uint32_t status;
        uint32_t colour;
    } cases[] = {
        {3, 0, 0xffff0000}, {6, 0, 0xffa0ff00}, {1, 0, 0xff00ff00}, {3, CHAR_STATUS_DEAD, 0xffa0a0a0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        foe->m_allegiance = c.allegiance;
        foe->m_dataVisible.status = c.status;
        EXPECT_EQ(foe->NameColour(false), c.colour);
        AvSelectionStyle style;
        foe->GetSelectionStyle(true, &style);
        EXPECT_EQ(style.colour, (c.colour & 0xFFFFFF) | 0xC0000000u);
        EXPECT_EQ(style.art, 1u);
        foe->GetSelectionStyle(false, &style);
        EXPECT_EQ(style.colour, (c.colour & 0xFFFFFF) | 0x60000000u);
    }
    AvCharNameColour query;
    ally->m_allegiance = 1;
    AvCharQuery(&query, 4, 0);
    EXPECT_EQ(query.ring, 0xff00ff00u);

    Map(AV_MAP_OUTPOST);
    IMissionCliSetPlayerId(5);
    CCharView* own = Player(10, 5);
    CCharView* other = Player(11, 6);
    CCharView* grouped = Player(12, 7);
    ASSERT_TRUE(own && other && grouped);
    std::vector<CharCliPlayerRecord>& players = ICharCliGetContext()->playerTable;
    players.resize(8);
    players[7].groupOwner = 6;
    players[6].groupValue = 2;
    players[6].groupOwner = 5;
    EXPECT_EQ(own->NameColour(true), 0xff40ff40u);
    EXPECT_EQ(other->NameColour(true), 0xff9bbeffu) << "its group's value is the own player's (0)";
    EXPECT_EQ(grouped->NameColour(true), 0xff6060ffu);
    AvNamePlate plate;
    AvNamePlateExtra extra;
    own->GetNamePlate(&plate, &extra);
    EXPECT_EQ(plate.colour, 0xff40ff40u);
    EXPECT_EQ(plate.nearColour, 0xc040ff40u);
    EXPECT_EQ(plate.full, 0u);
}

// A plate names the character as the character client does; a dead non-player's in its dead
// form.
TEST_F(AvCharQueueTest, APlateNamesTheDeadInTheirOwnForm) {
    AgentRegisterDef(TN_AGENTDEF_CHAR, CharCliAgentCreate);
    MonsterClass(2, 0, 0);
    CreateAgent(3, 100, 100);
    ICharCliGetAgentRecord(3)->m_classId = 0x20000002;
    AvCreateCharView(3, 0x20000002);
    CCharView* view = static_cast<CCharView*>(AvGetCharView(3));
    ASSERT_TRUE(view);
    const char16_t* name = CharCliAgentGetName(3);
    ASSERT_TRUE(name);
    AvNamePlate plate;
    AvNamePlateExtra extra;
    view->GetNamePlate(&plate, &extra);
    EXPECT_EQ(plate.text, name);
    EXPECT_EQ(extra.words[0], 0u);
    AvCharSetStatus(3, CHAR_STATUS_DEAD);
    AvTick(0.01f);
    view->GetNamePlate(&plate, &extra);
    TArray<char16_t> expected;
    TextEncodeString(&expected, 2027, {{TEXT_PARAM_CODED1, name}});
    EXPECT_EQ(std::u16string((const char16_t*)plate.text), std::u16string(expected.Ptr()));
    EXPECT_EQ(plate.colour, 0xffa0a0a0u);
}

// A character's record is reset when its view goes, unless it stood with the own party.
TEST_F(AvCharQueueTest, TheRecordOutlivesOnlyAPartySideView) {
    Map(AV_MAP_OUTPOST);
    MonsterClass(2, CHAR_CLASS_FLAG_COMPANION, 0);
    ASSERT_TRUE(Char(3));
    ASSERT_TRUE(Char(4, 0x20000002, 300));
    ASSERT_TRUE(Player(5, 8));
    for (uint32_t agent : {3u, 4u, 5u})
        AvCharSetLevel(agent, 20);
    EXPECT_FALSE(AvGetCharView(3)->m_kind != AV_KIND_CHAR);
    EXPECT_FALSE(static_cast<CCharView*>(AvGetCharView(3))->m_viewFlags & CHAR_VIEW_PARTY_SIDE);
    EXPECT_TRUE(static_cast<CCharView*>(AvGetCharView(4))->m_viewFlags & CHAR_VIEW_PARTY_SIDE);
    EXPECT_TRUE(AvCharTestFlag4(4));
    EXPECT_FALSE(AvCharTestFlag4(3));
    for (uint32_t agent : {3u, 4u, 5u})
        AvRemoveCharView(agent);
    EXPECT_EQ(AvCharGetLevel(3), 255) << "a stranger starts afresh";
    EXPECT_EQ(AvCharGetLevel(4), 20) << "a companion keeps its data";
    EXPECT_EQ(AvCharGetLevel(5), 20) << "a player keeps its data";
}

// On a game map the party side is worked out again on a refresh: the companions the
// character client lists count; an alert view moves the alert count with it.
TEST_F(AvCharQueueTest, ARefreshWorksOutThePartySideOnAGameMap) {
    Map(AV_MAP_GAME);
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_PARTY_SIDE);
    view->m_viewFlags |= CHAR_VIEW_ALERT;
    ICharCliGetContext()->henchmanList = {3};
    AvRefreshAgents();
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_PARTY_SIDE);
    EXPECT_TRUE(AvRefCountAlertIsSet());
    ICharCliGetContext()->henchmanList.clear();
    AvCharRefresh(3);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_PARTY_SIDE);
    EXPECT_FALSE(AvRefCountAlertIsSet());
    view->m_viewFlags &= ~CHAR_VIEW_ALERT;

    // Outposts keep the side the view was made with.
    Map(AV_MAP_OUTPOST);
    ICharCliGetContext()->henchmanList = {3};
    AvCharRefresh(3);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_PARTY_SIDE);
}

// A class that gives a profession stands in for a primary profession of 0.
TEST_F(AvCharQueueTest, TheClassProfessionStandsInForANoneReported) {
    MonsterClass(2, 0x2000, 4);
    MonsterClass(3, 0, 6);
    ASSERT_TRUE(Char(3, 0x20000002));
    ASSERT_TRUE(Char(4, 0x20000003, 300));
    uint8_t primary, secondary;
    AvCharGetProfessions(3, &primary, &secondary);
    EXPECT_EQ(primary, 4);
    AvCharGetProfessions(4, &primary, &secondary);
    EXPECT_EQ(primary, 0) << "the class gives none";
    AvCharSetProfessions(3, 2, 1);
    AvCharGetProfessions(3, &primary, &secondary);
    EXPECT_EQ(primary, 2);
    EXPECT_EQ(secondary, 1);
}

// The end of a cut-scene puts back the items the character client says the hands hold.
TEST_F(AvCharQueueTest, TheCutSceneEndEquipsTheHeldItemsAgain) {
    AgentRegisterDef(TN_AGENTDEF_CHAR, CharCliAgentCreate);
    ASSERT_TRUE(Char(3));
    KnowItem(61, 2);
    ICharCliGetAgentRecord(3)->m_items[0] = 61;
    AvCinematicBegin();
    AvCharRestoreEquipment(3, true);
    AvTick(0.1f);
    CCharView* view = static_cast<CCharView*>(AvGetCharView(3));
    EXPECT_EQ(view->m_weaponItem[0], 0u);
    AvCinematicEnd();
    EXPECT_FALSE(AvIsCinematic());
    AvTick(0.1f);
    EXPECT_EQ(view->m_weaponItem[0], 61u);
    EXPECT_EQ(view->m_weaponItem[1], 0u);
}

// What the server reports a character does reaches its view's queues through the character
// client: each action type as the view action or effect it names, with its arguments.
TEST_F(AvCharQueueTest, ServerActionsReachTheViewsQueues) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    using IAgentView::ActionChar;
    const struct {
        uint32_t type, source, value;
        int32_t action;  // -1: an effect
        int32_t effect;
        uintptr_t a0, a1, a2;
    } cases[] = {
        {2, 0, 0, IAgentView::ACTION_ATTACK_END, 0, 0, 0, 0},
        {4, 5, 0, IAgentView::ACTION_ATTACK_START, 0, 5, 0, 0},
        {13, 0, 0, IAgentView::ACTION_REFRESH_COMPOSITE, 0, 0, 0, 0},
        {0, 0, 9, IAgentView::ACTION_REFRESH_COMPOSITE, 0, 0, 0, 0},
        {39, 0, 77, IAgentView::ACTION_PICK_UP, 0, 77, 0, 0},
        {50, 5, 88, IAgentView::ACTION_SKILL_WARMUP, 0, 5, 0, 88},
        {59, 0, 0, IAgentView::ACTION_SKILL_CANCELLED, 0, 0, 0, 0},
        {60, 5, 66, IAgentView::ACTION_SKILL_ACTIVATE, 0, 5, 66, 0},
        {9, 0, 0, -1, IAgentView::EFFECT_PULSE, 0, 0, 0},
        {6, 0, 3, -1, IAgentView::EFFECT_AURA, 3, 1, 0},
        {20, 5, 44, -1, IAgentView::EFFECT_PLAY, 5, 44, 0},
        {21, 5, 44, -1, IAgentView::EFFECT_PLAY, 3, 44, 0},
        {38, 5, 2, -1, IAgentView::EFFECT_OUTCOME, 5, 2, 0},
        {54, 0, 12, -1, IAgentView::EFFECT_FLOAT_NUMBER, 0, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        unsigned actions = ActionCount(view), effects = EffectCount(view);
        CharCliOnAgentAction(c.type, 3, c.source, c.value);
        const uintptr_t* args;
        if (c.action >= 0) {
            ASSERT_EQ(ActionCount(view), actions + 1);
            ActionChar* action = view->m_actionQueue.Tail();
            EXPECT_EQ(action->code, c.action);
            args = action->args;
        } else {
            ASSERT_EQ(EffectCount(view), effects + 1);
            EffectChar* effect = view->m_effectQueue.Tail();
            EXPECT_EQ(effect->code, c.effect);
            args = effect->args;
        }
        EXPECT_EQ(args[0], c.a0);
        EXPECT_EQ(args[1], c.a1);
        EXPECT_EQ(args[2], c.a2);
    }

    // The pending parameters make one emote.
    CharCliOnAgentAction(23, 3, 0, 7);
    CharCliOnAgentAction(22, 3, 0, 0x99);
    ActionChar* emote = view->m_actionQueue.Tail();
    EXPECT_EQ(emote->code, IAgentView::ACTION_EMOTE);
    EXPECT_EQ(emote->args[0], 0x99u);
    EXPECT_EQ(emote->args[2], 7u);

    // A value action's float, and a sequence call.
    float seconds = 2.5f;
    uint32_t bits;
    memcpy(&bits, &seconds, sizeof(bits));
    CharCliOnAgentValueAction(61, 3, 0, bits);
    EXPECT_EQ(view->m_actionQueue.Tail()->code, IAgentView::ACTION_SET_WARMUP_TIME);
    EXPECT_EQ(view->m_actionQueue.Tail()->args[0], (uintptr_t)bits);
    CharCliOnAgentSequence(3, 0x55, 6);
    EXPECT_EQ(view->m_actionQueue.Tail()->code, IAgentView::ACTION_MARKER);
    EXPECT_EQ(view->m_actionQueue.Tail()->args[0], 0x55u);
    EXPECT_EQ(view->m_actionQueue.Tail()->args[1], 6u);

    // The synthetic client has no views to tell.
    unsigned actions = ActionCount(view);
    CharCliOnClientFlags(CHAR_CLIENT_FLAG_SYNTH);
    CharCliOnAgentAction(2, 3, 0, 0);
    CharCliOnClientFlags(0);
    EXPECT_EQ(ActionCount(view), actions);
    EXPECT_FALSE(Logged("has no character view"));
    EXPECT_FALSE(Logged("has no view entry"));
}

// Equipment and the monster class a character is shown as reach its view: the hands as equip
// and hide actions, the class as the override.
TEST_F(AvCharQueueTest, ServerEquipmentAndClassReachTheView) {
    AgentRegisterDef(TN_AGENTDEF_CHAR, CharCliAgentCreate);
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    KnowItem(42, 24);
    CharCliOnEquipSlot(3, 1, 42);
    ASSERT_EQ(ActionCount(view), 1u);
    EXPECT_EQ(view->m_actionQueue.Tail()->code, IAgentView::ACTION_EQUIP);
    EXPECT_EQ(view->m_actionQueue.Tail()->args[0], 1u);
    EXPECT_EQ(view->m_actionQueue.Tail()->args[1], 42u);
    CharCliOnEquipSlot(3, 3, 43);  // not a hand: no equip action
    EXPECT_EQ(ActionCount(view), 1u);
    AvTick(0.1f);
    EXPECT_EQ(view->m_weaponItem[1], 42u);
    CharCliOnEquipSlot(3, 1, 0);
    AvTick(0.1f);
    EXPECT_EQ(view->m_weaponItem[1], 0u);

    CharCliOnAgentMonsterClass(3, 2);
    EXPECT_EQ(view->m_classOverride, 0x20000002u);
    CharCliOnAgentMonsterClass(3, 0);
    EXPECT_EQ(view->m_classOverride, 0u);
    EXPECT_FALSE(Logged("has no character view"));
    EXPECT_FALSE(Logged("has no view entry"));
}

// A party's membership change works the party side out again: the minion the party client
// adds and removes is refreshed, whatever the character client lists at that moment.
TEST_F(AvCharQueueTest, PartyMembershipChangesRefreshTheView) {
    Map(AV_MAP_GAME);
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ICharCliGetContext()->henchmanList = {3};
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_PARTY_SIDE) << "nothing refreshed it yet";
    PartyCliAddMinion(5, 3);
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_PARTY_SIDE);
    ICharCliGetContext()->henchmanList.clear();
    PartyCliRemoveMinion(5, 3);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_PARTY_SIDE);

    // The server's messages: a party built, made the own party, a player removed (the view of
    // the player's agent).
    const struct {
        std::vector<uint32_t> record;
        bool listed;  // the character client lists agent 3 before the message
    } messages[] = {
        {{466, 7}, true}, {{459, 7, 100, 0}, true}, {{467, 7}, true}, {{434, 7, 1}, false},
        {{464, 7, 100}, true},
    };
    CharCliOnPlayerJoin(100, 3);
    bool side = false;
    for (const auto& m : messages) {
        SCOPED_TRACE(m.record[0]);
        ICharCliGetContext()->henchmanList.clear();
        if (m.listed)
            ICharCliGetContext()->henchmanList = {3};
        ServeParty(m.record);
        // Only the end of a build, the own party and a removal refresh.
        if (m.record[0] == 467 || m.record[0] == 434 || m.record[0] == 464)
            side = m.listed;
        EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_PARTY_SIDE) != 0, side);
    }
    ICharCliGetContext()->henchmanList.clear();
    PartyCliReset();
}


// The clock forward in steps the views are updated at, as frames come.
static void RunFor(float seconds, float step = 0.05f) {
    for (float t = 0; t < seconds - 1e-4f; t += step)
        AvTick(step);
}

static float ShownHealth(const CCharView* view) {
    return StatShown(view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH]);
}

// An impact with no attack shown rides on a hit trigger due at once; during an attack it waits
// for that attack's own hit, half its interval in.
TEST_F(AvCharQueueTest, AnImpactShowsAtOnceOrAtTheAttacksHit) {
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4, 0x20000001, 300);
    ASSERT_TRUE(attacker && victim);
    AvCharAttackImpact(3);
    AvCharChangeHealth(4, 3, -0.25f, 0, 0);
    AvTick(0.01f);
    EXPECT_FLOAT_EQ(ShownHealth(victim), 1) << "blocked on the hit trigger";
    EXPECT_TRUE(attacker->m_play.animFlags & CHAR_ANIM_FLAG_BLOCKED);
    AvTick(0.01f);
    EXPECT_FLOAT_EQ(ShownHealth(victim), 0.75f) << "the next trigger pass";
    EXPECT_FALSE(attacker->m_play.animFlags & CHAR_ANIM_FLAG_BLOCKED);
    EXPECT_TRUE(attacker->m_viewFlags & CHAR_VIEW_ALERT);

    // Interval 2 s: the swing at 0.9 s, the hit at 0.95 s, the release at 1.0 s.
    AvCharSetAttackSpeed(3, 2, 1);
    AvTick(0.01f);
    AvCharAttackStart(3, 4, 0);
    AvTick(0.01f);
    // No sequence to hit with: the character waits in the preparation until the hit.
    EXPECT_EQ(attacker->m_play.animation, 35u);
    ASSERT_TRUE(CharAnimFindPending(attacker, IAgentView::TRIGGER_TYPE_HIT));
    AvCharAttackImpact(3);
    AvCharChangeHealth(4, 3, -0.25f, 0, 0);
    RunFor(0.8f);
    EXPECT_FLOAT_EQ(ShownHealth(victim), 0.75f);
    EXPECT_EQ(attacker->m_play.sideline.Head()->code, IAgentView::ACTION_ATTACK_IMPACT);
    RunFor(0.3f);
    EXPECT_FLOAT_EQ(ShownHealth(victim), 0.5f);
    EXPECT_FALSE(attacker->m_play.sideline.Head());
}

// A deferred call posted while an action from 3 seconds ago still waits runs right after that
// action is freed, not before.
TEST_F(AvCharQueueTest, ADeferredCallWaitsForAnOldActionToGo) {
    s_calls = 0;
    CCharView* attacker = Char(3);
    ASSERT_TRUE(attacker && Char(4, 0x20000001, 300));
    AvCharSetAttackSpeed(3, 8, 1);
    AvTick(0.01f);
    AvCharAttackStart(3, 4, 0);
    AvCharAttackImpact(3);
    RunFor(3.0f);
    AvPostDeferredCall(Call);
    EXPECT_EQ(s_calls, 0);
    RunFor(0.9f);
    EXPECT_EQ(s_calls, 0) << "the impact rides on the hit at 3.95 s";
    EXPECT_TRUE(attacker->m_play.sideline.Head());
    RunFor(0.2f);
    EXPECT_EQ(s_calls, 1);
    EXPECT_FALSE(attacker->m_play.sideline.Head());
}

// A block is dropped with a log line once the head action waited more than 6 seconds, so a
// lost end trigger cannot freeze a character.
TEST_F(AvCharQueueTest, ABlockOfMoreThanSixSecondsIsLoggedAndDropped) {
    CCharView* attacker = Char(3);
    ASSERT_TRUE(attacker && Char(4, 0x20000001, 300));
    AvCharSetAttackSpeed(3, 40, 1);
    AvTick(0.01f);
    AvCharAttackStart(3, 4, 0);
    AvCharAttackImpact(3);
    AvCharEmote(3, 0x1234, 0, 0);
    AvTick(0.01f);
    m_log.Read();
    RunFor(5.85f);
    EXPECT_EQ(ActionCount(attacker), 1u) << "5.9 s: the emote still waits";
    EXPECT_FALSE(Logged("ActionChar queue congestion"));
    RunFor(0.25f);
    EXPECT_TRUE(Logged("ActionChar queue congestion"));
    EXPECT_EQ(ActionCount(attacker), 0u);
    EXPECT_FALSE(attacker->m_play.sideline.Head()) << "caught up: the attack's triggers fired early";
}

// A backlog of 2 seconds or more is worked off in one frame by firing the triggers early.
TEST_F(AvCharQueueTest, ABacklogIsWorkedOffInOneFrame) {
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4, 0x20000001, 300);
    ASSERT_TRUE(attacker && victim);
    AvCharSetAttackSpeed(3, 1, 1);
    AvTick(0.01f);
    for (int i = 0; i < 3; ++i) {
        AvCharAttackStart(3, 4, 0);
        AvCharAttackImpact(3);
        AvCharChangeHealth(4, 3, -0.1f, 0, 0);
        AvCharAttackEnd(3);
    }
    // The clock moves on without a frame.
    AvTriggerTick(2.5f);
    AvTick(0.01f);
    EXPECT_EQ(ActionCount(attacker), 0u);
    // The last attack's impact rides on its own hit, as at any time.
    EXPECT_NEAR(ShownHealth(victim), 0.8f, 1e-5f);
    RunFor(1.0f);
    EXPECT_FALSE(attacker->m_play.sideline.Head());
    EXPECT_NEAR(ShownHealth(victim), 0.7f, 1e-5f);
}

// A flush shows everything at once and leaves the queues and the trigger list empty.
TEST_F(AvCharQueueTest, AFlushLeavesNothingQueued) {
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4, 0x20000001, 300);
    ASSERT_TRUE(attacker && victim);
    AvCharSetAttackSpeed(3, 30, 1);
    AvTick(0.01f);
    AvCharAttackStart(3, 4, 1);
    AvCharAttackImpact(3);
    AvCharChangeHealth(4, 3, -0.5f, 0, 0);
    AvCharAttackEnd(3);
    AvCharEmote(3, 0x1234, 0, 0);
    AvCharQueueCall(3, 77, 0);
    AvTick(0.01f);
    ASSERT_TRUE(attacker->m_play.sideline.Head());
    attacker->FlushPending();
    EXPECT_FALSE(attacker->m_actionQueue.Head());
    EXPECT_FALSE(attacker->m_play.sideline.Head());
    EXPECT_FALSE(attacker->m_play.triggers.Head());
    EXPECT_FALSE(attacker->m_play.animFlags & CHAR_ANIM_FLAG_BLOCKED);
    EXPECT_FLOAT_EQ(ShownHealth(victim), 0.5f);
    EXPECT_EQ(EffectCount(victim), 0u);
}

// The server decides how much a character has queued: hundreds of actions are shown over a few
// frames, and a flush of hundreds of blocking hits gives up its rounds with a log line and
// shows the rest at once, where an assertion would have stopped the program.
TEST_F(AvCharQueueTest, LongQueuesAreShownWithoutStopping) {
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4, 0x20000001, 300);
    ASSERT_TRUE(attacker && victim);
    for (int i = 0; i < 700; ++i)
        AvCharEmote(3, 0x1234, 0, 0);
    m_log.Read();
    AvTick(0.01f);
    EXPECT_EQ(ActionCount(attacker), 200u);
    EXPECT_TRUE(Logged("dispatch stopped"));
    AvTick(0.01f);
    EXPECT_EQ(ActionCount(attacker), 0u);

    // An emote between hits cannot ride on the hit: every hit is a round of its own.
    for (int i = 0; i < 120; ++i) {
        AvCharAttackImpact(3);
        AvCharChangeHealth(4, 3, -0.001f, 0, 0);
        AvCharEmote(3, 0x1234, 0, 0);
    }
    attacker->FlushPending();
    EXPECT_TRUE(Logged("flush stopped"));
    EXPECT_FALSE(attacker->m_actionQueue.Head());
    EXPECT_FALSE(attacker->m_play.sideline.Head());
    EXPECT_FALSE(attacker->m_play.triggers.Head());
    EXPECT_EQ(EffectCount(victim), 0u);
    EXPECT_NEAR(ShownHealth(victim), 0.88f, 1e-4f);
}

// What a death or a resurrection shows: the death at the next service (ground-aligned, dying),
// a resurrection with health still shown logged and carried out.
TEST_F(AvCharQueueTest, DeathsWaitForTheServiceAndResurrectionsWarnOfHealthLeft) {
    CCharView* view = Char(4);
    ASSERT_TRUE(view);
    AvCharSetStatus(4, CHAR_STATUS_DEAD);
    AvTick(0.01f);
    EXPECT_TRUE(view->IsDead());
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_DEATH_PENDING);
    EXPECT_EQ(view->m_play.animation, 62u);
    EXPECT_TRUE(view->m_flags & AV_FLAG_GROUND_ALIGNED);
    EXPECT_FLOAT_EQ(ShownHealth(view), 0);

    m_log.Read();
    AvCharSetStatus(4, 0);
    AvTick(0.01f);
    EXPECT_FALSE(Logged("Health non-zero on resurrect")) << "health 0 when raised";

    AvCharSetStatus(4, CHAR_STATUS_DEAD);
    AvTick(0.01f);
    ASSERT_TRUE(view->IsDead());
    view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].value = 0.5f;
    AvCharSetStatus(4, 0);
    AvTick(0.01f);
    EXPECT_TRUE(Logged("Health non-zero on resurrect"));
    EXPECT_FALSE(view->IsDead());
    EXPECT_EQ(view->m_play.animation, 34u);
    EXPECT_FALSE(view->m_flags & AV_FLAG_GROUND_ALIGNED);
}

// One who started dead has a grey bar; raised, the bar takes the living name colour again, and
// the camera's own character tells the interface its status changed (no one else's does).
TEST_F(AvCharQueueTest, ARaisedCharacterIsColouredAgainAndTheCamerasOwnIsReported) {
    AvCharSetStatus(5, CHAR_STATUS_DEAD);
    AvCharSetStatus(6, CHAR_STATUS_DEAD);
    CCharView* own = Char(5);
    CCharView* other = Char(6, 0x20000001, 300);
    ASSERT_TRUE(own && other);
    EXPECT_EQ(own->m_statusBar.colour, 0xffa0a0a0u);
    AvSetCameraAgent(5);
    Take(UI_MSG_PLAYER_STATUS_CHANGED);
    AvCharSetStatus(5, 0);
    AvCharSetStatus(6, 0);
    AvTick(0.01f);
    EXPECT_EQ(own->m_statusBar.colour, own->NameColour(false));
    EXPECT_NE(own->m_statusBar.colour, 0xffa0a0a0u);
    EXPECT_EQ(other->m_statusBar.colour, other->NameColour(false));
    EXPECT_EQ(Take(UI_MSG_PLAYER_STATUS_CHANGED).size(), 1u);
    // A change of side recolours the bar too.
    AvCharSetAllegiance(6, 3);
    AvTick(0.01f);
    EXPECT_EQ(other->m_statusBar.colour, 0xffff0000u);
}

// A health change of the own character floats its number (the fraction of the shown maximum,
// rounded, with the skill's words when a skill did it) and is applied; one of another character
// by someone else floats nothing.
TEST_F(AvCharQueueTest, AHealthChangeOfTheOwnCharacterFloatsItsNumber) {
    CCharView* own = Char(4);
    CCharView* other = Char(5, 0x20000001, 300);
    ASSERT_TRUE(own && other);
    own->m_viewFlags |= CHAR_VIEW_OWN;
    AvSetCamera({own->m_position.x, own->m_position.y + 10, own->m_position.z}, own->m_position);
    AvCharSetStatMaximum(4, AV_CHAR_STAT_HEALTH, 200);
    AvCharSetStatMaximum(5, AV_CHAR_STAT_HEALTH, 200);
    AvTick(0.01f);
    Take(UI_MSG_AGENT_FLOAT_NUMBER);
    AvCharChangeStat(4, 9, AV_CHAR_STAT_HEALTH, -0.25f, 0, 0);
    AvCharChangeStat(4, 9, AV_CHAR_STAT_HEALTH, 0.1f, 321, 0);
    AvCharChangeStat(5, 9, AV_CHAR_STAT_HEALTH, -0.25f, 0, 0);
    AvTick(0.01f);
    std::vector<Sent> sent = Take(UI_MSG_AGENT_FLOAT_NUMBER);
    ASSERT_EQ(sent.size(), 2u);
    AvFloatNumberMsg loss = As<AvFloatNumberMsg>(sent[0]);
    EXPECT_EQ(loss.agent, 4u);
    EXPECT_EQ(loss.amount, -50);
    EXPECT_EQ(loss.source, 9u);
    EXPECT_EQ(loss.skillId, 0u);
    AvFloatNumberMsg gain = As<AvFloatNumberMsg>(sent[1]);
    EXPECT_EQ(gain.amount, 20);
    EXPECT_EQ(gain.skillId, 321u);
    EXPECT_FLOAT_EQ(ShownHealth(own), 0.85f) << "both changes applied once";
    EXPECT_FLOAT_EQ(ShownHealth(other), 0.75f);
}

// The skill broadcasts carry their record by address: the agent and its skill.
TEST_F(AvCharQueueTest, AnInterruptionIsBroadcastAsARecord) {
    CCharView* view = Char(4);
    ASSERT_TRUE(view);
    view->m_skillId = 77;
    AvCharInterrupted(4);
    AvTick(0.01f);
    std::vector<Sent> sent = Take(UI_MSG_SKILL_INTERRUPTED);
    ASSERT_EQ(sent.size(), 1u);
    AvSkillEventMsg msg = As<AvSkillEventMsg>(sent[0]);
    EXPECT_EQ(msg.agent, 4u);
    EXPECT_EQ(msg.skill, 77u);
}

// A damage with a death waiting ahead of the effect being shown is the fatal hit; a death
// behind it, or none, leaves it a plain one.
TEST_F(AvCharQueueTest, ADamageAheadOfADeathIsTheFatalHit) {
    CCharView* victim = Char(4);
    ASSERT_TRUE(victim);
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, uint32_t>> ahead;  // code, first word
        bool fatal;
    } cases[] = {
        {"damage, then death", {{IAgentView::EFFECT_DAMAGE, 0}, {IAgentView::EFFECT_UPDATE_STATUS, CHAR_STATUS_DEAD}}, true},
        {"death, then damage", {{IAgentView::EFFECT_UPDATE_STATUS, CHAR_STATUS_DEAD}, {IAgentView::EFFECT_DAMAGE, 0}}, true},
        {"damage, then a knock-down", {{IAgentView::EFFECT_DAMAGE, 0}, {IAgentView::EFFECT_KNOCK_DOWN, 0}}, true},
        {"damage, then a status alive", {{IAgentView::EFFECT_DAMAGE, 0}, {IAgentView::EFFECT_UPDATE_STATUS, 0x800}}, false},
        {"damage alone", {{IAgentView::EFFECT_DAMAGE, 0}}, false},
        {"death alone", {{IAgentView::EFFECT_UPDATE_STATUS, CHAR_STATUS_DEAD}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EffectChar* damage = nullptr;
        for (const auto& [code, word] : c.ahead) {
            EffectChar* e = EffectCreate(victim, code);
            e->args[0] = word;
            if (code == IAgentView::EFFECT_DAMAGE)
                damage = e;
        }
        EffectChar* shown = EffectCreate(victim, IAgentView::EFFECT_FLOAT_NUMBER);
        EXPECT_EQ(EffectMarkFatal(victim, shown), c.fatal ? damage : nullptr);
        if (damage) {
            EXPECT_EQ((damage->args[4] & IAgentView::EFFECT_FLAG_FATAL) != 0, c.fatal);
        }
        EffectFreeAll(victim);
    }
}

// The broadcasts of the effect codes that reach the interface, with their records.
TEST_F(AvCharQueueTest, EffectBroadcastsCarryTheirRecords) {
    struct Pulse {
        static void Record(void* user, uint32_t, uintptr_t param, uintptr_t) {
            *static_cast<AvViewEffectMsg*>(user) = *reinterpret_cast<const AvViewEffectMsg*>(param);
        }
    };
    AvViewEffectMsg pulse = {};
    FrameRegisterMessage(UI_MSG_AGENT_VIEW_EFFECT, Pulse::Record, &pulse);
    ASSERT_TRUE(Char(4));
    AvCharPulse(4);
    AvCharSetComboState(4, 2);
    AvCharLevelUp(4, 9);
    AvCharUpdateStatus(4, 0x2800);
    AvTick(0.01f);
    FrameUnregisterMessage(UI_MSG_AGENT_VIEW_EFFECT, Pulse::Record, &pulse);
    EXPECT_FLOAT_EQ(pulse.radius, 16.0f);
    EXPECT_FLOAT_EQ(pulse.seconds, 0.25f);
    EXPECT_EQ(pulse.agent, 4u);
    std::vector<Sent> combo = Take(UI_MSG_AGENT_COMBO_STATE);
    ASSERT_EQ(combo.size(), 1u);
    EXPECT_EQ(combo[0].param, 4u);
    std::vector<Sent> level = Take(UI_MSG_AGENT_LEVEL);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].param, 4u);
    std::vector<Sent> state = Take(UI_MSG_AGENT_STATE_CHANGED);
    ASSERT_EQ(state.size(), 1u);
    AvCharStateMsg msg = As<AvCharStateMsg>(state[0]);
    EXPECT_EQ(msg.agent, 4u);
    EXPECT_EQ(msg.status, 0x800u) << "the interface's bits only";
    EXPECT_EQ(msg.changed, 0x800u);
    EXPECT_EQ(static_cast<CCharView*>(AvGetCharView(4))->m_play.animation, 10u) << "kneeling down";
}

// The server's values outside their range: a damage that heals is shown as none, attack speeds
// of zero keep the speeds shown.
TEST_F(AvCharQueueTest, OutsideValuesAreLoggedAndShownSafely) {
    CCharView* view = Char(4);
    ASSERT_TRUE(view);
    AvCharChangeHealth(4, 0, -0.5f, 0, 0);
    AvTick(0.01f);
    m_log.Read();
    AvCharChangeHealth(4, 0, 0.25f, 0, 0);
    EffectChar* effect = view->m_effectQueue.Head();
    ASSERT_TRUE(effect);
    EffectShow(view, effect);
    EXPECT_TRUE(Logged("is not a loss"));
    EXPECT_FLOAT_EQ(ShownHealth(view), 0.5f) << "shown as no change";

    AvCharSetAttackSpeed(4, 1.5f, 1);
    AvTick(0.01f);
    EXPECT_FLOAT_EQ(view->m_attackInterval, 1.5f);
    m_log.Read();
    AvCharSetAttackSpeed(4, 2, 0);
    AvTick(0.01f);
    AvTick(0.01f);
    EXPECT_TRUE(Logged("attack speed"));
    EXPECT_FLOAT_EQ(view->m_attackInterval, 1.5f);
    EXPECT_FLOAT_EQ(view->m_attackModifier, 1);
    EXPECT_EQ(m_log.ReadErrors().size(), 0u) << "refused once, not every frame";
}

}  // namespace
