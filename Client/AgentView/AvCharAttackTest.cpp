// Attack presentation over the real agent model, trigger queue and item client: the stance the
// weapons give, equipping known and unknown items, an attack's timing against its sequence's
// hit event, launches and streaks, and the objects linked to a character's model.

#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvCharAttack.h"
#include "Client/AgentView/AvCharForm.h"
#include "Client/AgentView/AvCharEffect.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Client/AgentView/AvGhost.h"
#include "Net/Cli/GcApi.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/Composite/CpsApi.h"
#include "Client/AgentView/AvCharModel.h"
#include "Client/AgentView/AvCharStatusBar.h"
#include "Client/AgentView/avmap.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/AvProj.h"
#include "Client/AgentView/AvStreak.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Const/Tool/ConstEffect.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelPreload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <math.h>
#include <thread>

namespace {

constexpr uint32_t ATTACK_MODEL_FILE = 0x6612;

class AvCharAttackTest : public AvTestWorld {
protected:
    void TearDown() override {
        for (CCharView* view : m_withSet)
            if (AvGetCharView(view->m_agentId) == view && view->m_play.animSet) {
                AvCharAnimRelease(view->m_play.animSet);
                view->m_play.animSet = nullptr;
            }
        AvTestWorld::TearDown();
    }
    CCharView* Char(uint32_t agent) {
        CreateAgent(agent, 100, 100);
        AvCreateCharView(agent, 0x20000001);
        return static_cast<CCharView*>(AvGetCharView(agent));
    }
    // A model whose sequences (one per animation) last a second, with the events given.
    void GiveModel(CCharView* view, const std::vector<unsigned>& animations,
                   const std::vector<std::pair<int32_t, uint8_t>>& events) {
        std::vector<uint32_t> ids;
        for (unsigned a : animations)
            ids.push_back(Id(a));
        std::sort(ids.begin(), ids.end());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.sequences.clear();
        skeleton.markers = events;
        for (uint32_t id : ids)
            skeleton.sequences.push_back(ModelFileSequence{0, id, 0, 100000, 0, (uint8_t)events.size(), 0, 0});
        uint32_t file = ATTACK_MODEL_FILE + (uint32_t)m_withSet.size();
        ASSERT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&boxes, &skeleton)));
        HModel model = ModelCreate(PathOf(file).c_str(), {0, 0, 0}, 0, nullptr);
        ASSERT_TRUE(model);
        view->SetModel(model);
        HandleClose(model);
        view->m_play.animSet = AvCharAnimAcquire(view->m_model, false);
        m_withSet.push_back(view);
    }
    static uint32_t Id(unsigned animation) {
        return AvSeqVariantId(CHAR_ANIM_ROWS[animation].code, AvCharAnimStanceLetter(0));
    }
    // Seconds to the first pending trigger of the type, or -1.
    static double Due(CCharView* view, int32_t type) {
        IAgentView::CTrigger* t = CharAnimFindPending(view, type);
        return t ? t->priority.m_time - AvTriggerGetClock() : -1;
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<CCharView*> m_withSet;
};

TEST(AvCharWeaponStance, KindsGiveStanceAndSoundKind) {
    struct Case {
        uint32_t main, off;
        bool passes;
        uint8_t stance, sound;
    } cases[] = {
        {2, 46, false, 2, 2},   {5, 46, false, 4, 1},  {6, 46, true, 3, 0},   {6, 46, false, 6, 0},
        {15, 46, false, 3, 3},  {22, 46, false, 7, 9}, {26, 46, false, 8, 9}, {27, 46, false, 2, 7},
        {28, 46, false, 5, 0},  {42, 46, false, 5, 0}, {32, 46, false, 9, 4}, {35, 46, false, 10, 5},
        {36, 46, false, 11, 6}, {46, 46, false, 0, 0}, {99, 46, false, 0, 0},
        // An off-hand kind 24 gives the guard stance, but not beside kinds 22 and 36.
        {5, 24, false, 1, 1},   {46, 24, false, 1, 0}, {22, 24, false, 7, 9}, {36, 24, false, 11, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "main " << c.main << " off " << c.off);
        CharWeaponStance ws = CharViewWeaponStance(c.main, c.off, c.passes, 9);
        EXPECT_EQ(ws.stance, c.stance);
        EXPECT_EQ(ws.soundKind, c.sound);
    }
}

TEST_F(AvCharAttackTest, EquippingFollowsTheItemKindsAndIgnoresUnknownItems) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    KnowItem(51, 5);
    KnowItem(52, 24);
    AvCharEquip(3, 0, 51);
    AvTick(0.1f);
    EXPECT_EQ(view->m_play.stance, 4);
    EXPECT_EQ(view->m_weaponSoundKind, 1);
    EXPECT_EQ(view->m_weaponKind, 5);
    AvCharEquip(3, 1, 52);
    AvTick(0.1f);
    EXPECT_EQ(view->m_play.stance, 1);
    m_log.Read();
    AvCharEquip(3, 0, 777);
    AvTick(0.1f);
    EXPECT_TRUE(Logged("(AgentId=3) equipped unreported item #777"));
    EXPECT_EQ(view->m_weaponItem[0], 51u);
    EXPECT_EQ(view->m_play.stance, 1);
    // The bow put away: only the shield's guard stays.
    AvCharHideWeapon(3, 0);
    AvTick(0.1f);
    EXPECT_EQ(view->m_weaponItem[0], 0u);
    EXPECT_EQ(view->m_weaponKind, CHAR_WEAPON_NONE);
    EXPECT_EQ(view->m_play.stance, 1);
    EXPECT_EQ(view->m_weaponSoundKind, 0);
}

// Interval 1 and modifier 1: the swing at 0.4 s, the release at 0.5 s. A sequence hitting at
// 0.3 s would hit early: the preparation plays 0.2 s first; one hitting at 0.48 s is
// stretched by 0.5 / 0.48 and starts at once.
TEST_F(AvCharAttackTest, TheShownHitFallsAtTheServersHit) {
    CCharView* early = Char(3);
    CCharView* close = Char(4);
    ASSERT_TRUE(early && close);
    ASSERT_NO_FATAL_FAILURE(GiveModel(early, {35, 41}, {{30000, 1}}));
    ASSERT_NO_FATAL_FAILURE(GiveModel(close, {35, 41}, {{48000, 1}}));
    for (CCharView* view : {early, close}) {
        view->m_attackInterval = 1;
        view->m_attackModifier = 1;
    }
    uint8_t streak = 0;
    CharViewAttack(early, 4, false, false, &streak);
    EXPECT_EQ(early->m_play.animation, 35u);
    EXPECT_NEAR(Due(early, IAgentView::TRIGGER_TYPE_ATTACK_START), 0.2, 1e-5);
    EXPECT_NEAR(Due(early, IAgentView::TRIGGER_TYPE_SWING), 0.4, 1e-5);
    EXPECT_NEAR(Due(early, IAgentView::TRIGGER_TYPE_HIT), 0.45, 1e-5);
    EXPECT_NEAR(Due(early, IAgentView::TRIGGER_TYPE_RELEASE), 0.5, 1e-5);
    EXPECT_LT(Due(early, IAgentView::TRIGGER_TYPE_END), 0) << "no end event and no skill mark";
    EXPECT_EQ(early->m_play.attackStreak, 0) << "a melee attack keeps the action's streak word";
    AvTriggerTick(0.21f);
    EXPECT_EQ(early->m_play.animation, 41u) << "the attack starts after the preparation";
    EXPECT_EQ(early->m_play.seqName, Id(41));

    uint32_t id, index;
    ASSERT_TRUE(AvCharAnimChoose(close->m_play.animSet, 0, 41, &id, &index));
    CharAttackTiming timing = CharViewTimedAttack(close, 41, id, index, false, 1, 1, 2, 0);
    EXPECT_EQ(close->m_play.animation, 41u);
    EXPECT_NEAR(timing.played, 0.5 / 0.48, 1e-4);
    EXPECT_NEAR(timing.hit, 0.5, 1e-5);
    EXPECT_NEAR(close->m_play.animScale, 0.48 / 0.5, 1e-4);
    EXPECT_FALSE(CharAnimFindPending(close, IAgentView::TRIGGER_TYPE_ATTACK_START));
}

// A drawn, empty-handed character's stretched attack trails its streak until the hit; one not
// drawn, or holding a weapon whose model is not there, trails nothing.
TEST_F(AvCharAttackTest, AStretchedAttackTrailsItsStreakWhileDrawn) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view, {35, 41}, {{48000, 1}}));
    uint32_t id, index;
    ASSERT_TRUE(AvCharAnimChoose(view->m_play.animSet, 0, 41, &id, &index));
    unsigned before = AvStreakCount();
    CharViewTimedAttack(view, 41, id, index, false, 1, 1, 2, 0);
    EXPECT_EQ(AvStreakCount(), before) << "not drawn";
    view->m_flags |= AV_FLAG_DRAWN;
    CharViewTimedAttack(view, 41, id, index, false, 1, 1, 2, 0);
    EXPECT_EQ(AvStreakCount(), before + 1);
    KnowItem(61, 2);
    CharViewSetWeapons(view, 61, 0);
    EXPECT_FALSE(CharViewWeaponStreak(view, 1, 0.5f));
    view->m_flags &= ~AV_FLAG_DRAWN;
}

// A bow's attack shows the arrow in the hand at the sequence's event 19 (stretched with the
// sequence); a stop takes it away.
TEST_F(AvCharAttackTest, ABowShowsItsArrowInTheHandUntilAStop) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view, {35, 41}, {{20000, 19}, {48000, 1}}));
    KnowItem(71, 5);
    CharViewSetWeapons(view, 71, 0);
    ASSERT_EQ(view->m_weaponKind, 5);
    uint32_t id, index;
    ASSERT_TRUE(AvCharAnimChoose(view->m_play.animSet, view->m_play.stance, 41, &id, &index));
    CharAttackTiming timing = CharViewTimedAttack(view, 41, id, index, false, 1, 1, 2, 0);
    EXPECT_EQ(timing.streak, 2) << "a bow trails the fallback";
    EXPECT_NEAR(Due(view, IAgentView::TRIGGER_TYPE_PROJECTILE_IN_HAND), 0.2 * 0.5 / 0.48, 1e-4);
    AvTriggerTick(0.25f);
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_HAND_PROJECTILE), 1u);
    AvCharStop(3);
    AvTick(0.01f);
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_HAND_PROJECTILE), 0u);
}

TEST_F(AvCharAttackTest, ASkillAttackWithoutAnEndEventEndsOfItself) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view, {35, 42}, {{30000, 1}}));
    view->m_attackInterval = 2;
    view->m_attackModifier = 1;
    uint8_t streak = 0;
    CharViewAttack(view, 0, false, true, &streak);
    // D = 2.5: swing at 0.9, hit 1.0, end 1.0 + 0.75, plus the 0.7 s preparation.
    EXPECT_NEAR(Due(view, IAgentView::TRIGGER_TYPE_RELEASE), 1.0, 1e-5);
    EXPECT_NEAR(Due(view, IAgentView::TRIGGER_TYPE_END), 1.75 + 0.7, 1e-4);
}

TEST_F(AvCharAttackTest, AnAttackBeforeAnySpeedIsLoggedAndShownAtOneSecond) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    view->m_attackInterval = 0;
    m_log.Read();
    AvCharAttackStart(3, 0, 0);
    AvTick(0.01f);
    EXPECT_TRUE(Logged("Attack before any attack speed (AgentId=3)"));
    EXPECT_NEAR(Due(view, IAgentView::TRIGGER_TYPE_RELEASE), 0.49, 0.011);
}

TEST_F(AvCharAttackTest, UnknownSkillsAreLoggedAndDropped) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    for (uint32_t skill : {3436u, 70000u}) {
        m_log.Read();
        AvCharSkillWarmup(3, 0, skill);
        AvCharSkillActivate(3, 0, skill);
        AvTick(0.01f);
        EXPECT_TRUE(Logged("Unknown skill #" + std::to_string(skill)));
        EXPECT_EQ(view->m_skillId, 0);
        EXPECT_FALSE(CharAnimFindPending(view, IAgentView::TRIGGER_TYPE_RELEASE));
    }
}

TEST_F(AvCharAttackTest, UnknownEffectsAreLoggedAndDropped) {
    ASSERT_TRUE(Char(3));
    struct Case {
        uint32_t effect;
        bool logged;
    } cases[] = {{1, false}, {2036, true}, {2077, true}, {90000, true}};
    for (const Case& c : cases) {
        m_log.Read();
        AvCharPlayEffect(3, 0, c.effect);
        AvTick(0.01f);
        EXPECT_EQ(Logged("Unknown effect #" + std::to_string(c.effect)), c.logged) << c.effect;
    }
}

// A launch rides on the release: the projectile flies from the character to 24 units above
// the ground at the target point, and its arrival trigger waits for the flight time.
TEST_F(AvCharAttackTest, ALaunchFliesAtTheRelease) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    uint32_t effect = 1;
    while (effect < CONST_EFFECTS && (!ConstEffectFindData(effect) || !ConstEffectFindData(effect)->model))
        ++effect;
    ASSERT_LT(effect, CONST_EFFECTS);
    uint32_t file = ConstEffectGetData(effect)->model;
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelSkeleton skeleton;
    ASSERT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&boxes, &skeleton)));
    std::u16string path = PathOf(file);
    for (int i = 0; i < 2000 && !ModelPreload(path.c_str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ModelPreload(path.c_str()));

    unsigned before = AvProjGetCounts().active;
    AvCharLaunchAt(3, {400, 100, 0}, 0, 0.8f, effect, 77);
    AvTick(0.01f);
    AvTick(0.01f);
    ASSERT_EQ(AvProjGetCounts().active, before + 1);
    IAgentView::CTrigger* arrival = CharAnimFindPending(view, IAgentView::TRIGGER_TYPE_PROJECTILE_ARRIVAL);
    ASSERT_TRUE(arrival);
    EXPECT_EQ(arrival->param1, 77u);
    EXPECT_NEAR(Due(view, IAgentView::TRIGGER_TYPE_PROJECTILE_ARRIVAL), 0.8, 0.02);
    TArray<HGrModel> models;
    AvProjUpdateAll(1.0f, &models);
    for (unsigned i = 0; i < models.Count(); ++i)
        HandleClose(models[i]);
    EXPECT_EQ(AvProjGetCounts().active, before) << "landed";
}

TEST(AvCharLinkKey, EveryTypeHangsFromItsPoint) {
    struct Case {
        int32_t type;
        bool second;
        uint32_t key;
    } cases[] = {{0, false, 0x5f19ea9b}, {9, false, 0x5f19ea9b}, {2, false, 0x9a20},     {3, false, 0x8ebf},
                 {5, false, 0x0932b878}, {5, true, 0x5f19ea9b},  {7, false, 0x0932b878}, {7, true, 0x5f19ea9b},
                 {8, false, 0x0932b878}, {10, false, 0x2ae38f},  {1, false, 0},          {6, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CharViewLinkKey(c.type, c.second), c.key) << c.type << " " << c.second;
}

TEST_F(AvCharAttackTest, LinkedObjectsAreUniqueUntilTheyFade) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view, {41}, {}));
    const uint32_t file = ATTACK_MODEL_FILE + 40;
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelSkeleton skeleton;
    ASSERT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&boxes, &skeleton)));
    const uint32_t flags = CHAR_LINK_FLAG_UNIQUE | CHAR_LINK_FLAG_UNLOADED;
    IAgentView::LinkObject* aura = CharViewLinkObject(view, CHAR_LINK_AURA, 12, file, 1, flags);
    ASSERT_TRUE(aura);
    EXPECT_TRUE(aura->models[0]);
    EXPECT_FALSE(aura->models[1]);
    EXPECT_EQ(CharViewLinkObject(view, CHAR_LINK_AURA, 12, file, 1, flags), aura) << "the live one";
    EXPECT_NE(CharViewLinkObject(view, CHAR_LINK_AURA, 13, file, 1, flags), aura) << "another key";
    // Once it fades a new one is linked beside it; the type-21 trigger takes the faded one.
    aura->fading = 1;
    CharAnimSchedule(view, 0.5f, IAgentView::TRIGGER_TYPE_LINK_FADED, (uintptr_t)aura, 0);
    IAgentView::LinkObject* fresh = CharViewLinkObject(view, CHAR_LINK_AURA, 12, file, 1, flags);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, aura);
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_AURA), 3u);
    AvTriggerTick(0.6f);
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_AURA), 2u);
    // Without particles a removal is at once; two-model types carry two.
    CharViewUnlinkObject(view, CHAR_LINK_AURA, 12);
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_AURA), 1u);
    IAgentView::LinkObject* dance = CharViewLinkObject(view, CHAR_LINK_DANCE_PROP, 0, file, 1, flags);
    ASSERT_TRUE(dance);
    EXPECT_TRUE(dance->models[0] && dance->models[1]);
    CharViewUnlinkAllBut(view, true, CHAR_LINK_DANCE_PROP);
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_AURA), 0u);
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_DANCE_PROP), 1u);
    // A faded object already gone at once leaves its trigger nothing to free.
    dance->fading = 1;
    CharAnimSchedule(view, 0.1f, IAgentView::TRIGGER_TYPE_LINK_FADED, (uintptr_t)dance, 0);
    CharViewUnlinkAllBut(view, false, -1);
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_DANCE_PROP), 0u);
    AvTriggerTick(0.2f);
    // The dead link nothing.
    view->m_viewFlags |= CHAR_VIEW_DEAD;
    EXPECT_FALSE(CharViewLinkObject(view, CHAR_LINK_AURA, 1, file, 1, flags));
    view->m_viewFlags &= ~CHAR_VIEW_DEAD;
    // A view that goes takes its objects with it.
    ASSERT_TRUE(CharViewLinkObject(view, CHAR_LINK_AURA, 1, file, 1, flags));
}

TEST_F(AvCharAttackTest, NpcItemsAndGlowsFromOutsideTheTablesAreDropped) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view, {41}, {}));
    AvCharAttachNpcItem(3, 2);
    EXPECT_TRUE(AvCharHasNpcItem(3));
    EXPECT_LE(CharViewLinkCount(view, CHAR_LINK_NPC_ITEM), 1u);
    AvCharAttachNpcItem(3, 1);
    EXPECT_LE(CharViewLinkCount(view, CHAR_LINK_NPC_ITEM), 1u) << "the other marker went";
    AvCharDetachNpcItem(3);
    EXPECT_FALSE(AvCharHasNpcItem(3));
    EXPECT_EQ(CharViewLinkCount(view, CHAR_LINK_NPC_ITEM), 0u);
    m_log.Read();
    AvCharAttachNpcItem(3, 8);
    EXPECT_TRUE(Logged("NPC item 8 unknown"));
    EXPECT_FALSE(AvCharHasNpcItem(3));
    CharViewSetGlowColour(view, 11);
    EXPECT_TRUE(Logged("Glow 11 unknown"));
    EXPECT_FALSE(view->m_viewFlags & 0x400);
    CharViewSetGlowColour(view, 10);
    EXPECT_TRUE(view->m_viewFlags & 0x400);
}

// A skill row the presentation tests can use: not of the warm-up attack type, no own activation.
uint32_t PlainSkill() {
    for (uint32_t skill = 1; skill < SKILLS; ++skill)
        if (const ConstSkillData* row = ConstSkillFindData(skill))
            if (row->type != 14 && !(row->flags & 0x100))
                return skill;
    return 0;
}

std::vector<AvSkillWarmupMsg> s_warmups;
void RecordWarmup(void*, uint32_t, uintptr_t param, uintptr_t) {
    s_warmups.push_back(*(const AvSkillWarmupMsg*)param);
}

// Activations: one under 0.1 s shows nothing and releases at once; a long one on another agent
// waits in its preparation until the release would fall at the end; a short one on itself is
// stretched so that its release falls there.
TEST_F(AvCharAttackTest, ActivationsReleaseWhenTheTimeSays) {
    uint32_t skill = PlainSkill();
    ASSERT_TRUE(skill);
    FrameRegisterMessage(UI_MSG_SKILL_WARMUP, RecordWarmup, nullptr);
    s_warmups.clear();
    CCharView* quick = Char(3);
    CCharView* slow = Char(4);
    CCharView* self = Char(5);
    ASSERT_TRUE(quick && slow && self);
    ASSERT_NO_FATAL_FAILURE(GiveModel(slow, {37, 49}, {{30000, 1}}));
    ASSERT_NO_FATAL_FAILURE(GiveModel(self, {36, 52}, {{45000, 1}}));
    uint32_t before = quick->m_play.animation;
    CharViewSkillActivate(quick, 0, skill, 0.05f);
    EXPECT_EQ(quick->m_play.animation, before) << "no animation";
    EXPECT_NEAR(Due(quick, IAgentView::TRIGGER_TYPE_RELEASE), 0.05, 1e-5);
    ASSERT_EQ(s_warmups.size(), 1u);
    EXPECT_EQ(s_warmups[0].agent, 3u);
    EXPECT_EQ(s_warmups[0].skill, skill);
    EXPECT_FLOAT_EQ(s_warmups[0].toHit, 0.05f);
    EXPECT_FLOAT_EQ(s_warmups[0].activation, 0.05f);

    CharViewSkillActivate(slow, 3, skill, 2);
    EXPECT_EQ(slow->m_play.animation, 37u);
    EXPECT_NEAR(Due(slow, IAgentView::TRIGGER_TYPE_SKILL_START), 1.7, 1e-4);
    EXPECT_NEAR(Due(slow, IAgentView::TRIGGER_TYPE_RELEASE), 2, 1e-4);
    AvTriggerTick(1.75f);
    EXPECT_EQ(slow->m_play.animation, 49u);

    CharViewSkillActivate(self, 5, skill, 0.5f);
    EXPECT_EQ(self->m_play.animation, 52u);
    EXPECT_NEAR(self->m_play.animScale, 0.45 / 0.5, 1e-4);
    FrameUnregisterMessage(UI_MSG_SKILL_WARMUP, RecordWarmup, nullptr);
}

// A skill executed rides on the activation's release and is broadcast, with its skill, when
// the release comes.
TEST_F(AvCharAttackTest, AnExecutedSkillIsBroadcastAtTheRelease) {
    uint32_t skill = PlainSkill();
    ASSERT_TRUE(skill);
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    CharViewSkillActivate(view, 0, skill, 0.5f);
    AvCharSkillExecuted(3);
    AvTick(0.01f);
    EXPECT_TRUE(Take(UI_MSG_SKILL_EXECUTED).empty()) << "not before the release";
    AvTriggerTick(0.6f);
    std::vector<Sent> sent = Take(UI_MSG_SKILL_EXECUTED);
    ASSERT_EQ(sent.size(), 1u);
    AvSkillEventMsg msg = As<AvSkillEventMsg>(sent[0]);
    EXPECT_EQ(msg.agent, 3u);
    EXPECT_EQ(msg.skill, skill);
}

TEST(AvCharArmour, ItemFlagsRemapToSoundFlags) {
    struct Case {
        uint32_t in, out;
    } cases[] = {{0, 0x8},        {0x1, 0x1},     {0x8, 0x40},   {0x10, 0x20},  {0x80, 0x80},
                 {0x400, 0x4},    {0x800, 0x2},   {0x100, 0x100}, {0x2000, 0x10}, {0x4000, 0x200},
                 {0x2, 0x8},      {0x809, 0x43}};
    for (const Case& c : cases)
        EXPECT_EQ(CharViewArmourSoundFlags(c.in), c.out) << std::hex << c.in;
}

// A non-player character's armour sounds as its model's geometry flags say, on every slot; one
// without a model as cloth.
TEST_F(AvCharAttackTest, OtherCharactersArmourIsTheirModelsGeometryFlags) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    EXPECT_EQ(CharViewGetArmourFlags(view, 2), 0x8u) << "no model yet";
    TestModelGeometry boxes = ModelTestBoxes(1);
    boxes.classFlags = 0x400 | 0x800;
    TestModelSkeleton skeleton;
    const uint32_t file = ATTACK_MODEL_FILE + 90;
    ASSERT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&boxes, &skeleton)));
    HModel model = ModelCreate(PathOf(file).c_str(), {0, 0, 0}, 0, nullptr);
    ASSERT_TRUE(model);
    view->SetModel(model);
    HandleClose(model);
    TArray<HGrModel> list{4};
    for (int frame = 0; frame < 200 && !ModelIsBuilt(view->m_model); ++frame)
        ModelAnimate(view->m_model, 0.01f, &list, 0);
    ASSERT_TRUE(ModelIsBuilt(view->m_model));
    for (uint32_t slot : {2u, 3u, 6u})
        EXPECT_EQ(CharViewGetArmourFlags(view, slot), 0x4u | 0x2u) << slot;
    EXPECT_EQ(CharViewRandomArmourFlags(view), 0x6u);
}

// The victim reacts to a hit unless it is fatal or the victim lies knocked down or dead; the
// sound plays in every case.
TEST_F(AvCharAttackTest, HitReactionsSkipTheFallenAndTheFatal) {
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4);
    ASSERT_TRUE(attacker && victim);
    ASSERT_NO_FATAL_FAILURE(GiveModel(victim, {53}, {}));
    EXPECT_FALSE(CharViewHitReaction(attacker, 9, 0, 0)) << "no victim view";
    EXPECT_TRUE(CharViewHitReaction(attacker, 4, 0, 0));
    EXPECT_TRUE(CharViewHitReaction(attacker, 4, CHAR_HIT_CRITICAL, 0));
    EXPECT_FALSE(CharViewHitReaction(attacker, 4, CHAR_HIT_FATAL, 0));
    victim->m_play.animFlags |= CHAR_ANIM_FLAG_KNOCKED_DOWN;
    EXPECT_FALSE(CharViewHitReaction(attacker, 4, 0, 0));
    victim->m_play.animFlags &= ~CHAR_ANIM_FLAG_KNOCKED_DOWN;
    victim->m_viewFlags |= CHAR_VIEW_DEAD;
    EXPECT_FALSE(CharViewHitReaction(attacker, 4, 0, 0));
    victim->m_viewFlags &= ~CHAR_VIEW_DEAD;
}

TEST(AvCharForms, FormsGiveModelsAndStances) {
    struct Case {
        uint32_t status, mainKind;
        int32_t stance;
        uint32_t mainFile, offFile;
        int32_t mainType, offType;
    } cases[] = {
        {0, 2, -1, 0, 0, 9, 8},
        {1u << 16, 2, 11, 369360, 0, 9, 8},
        {2u << 16, 2, 1, 369359, 369356, 9, 10},
        {3u << 16, 27, 1, 14392, 0, 9, 8},
        {3u << 16, 5, -1, 0, 0, 9, 8},  // only with kinds 2 and 27
        {4u << 16, 5, 9, 14392, 158394, 9, 8},
        {5u << 16, 46, 2, 14392, 0, 9, 8},
        {1u << 24, 5, -1, 0, 175885, 9, 8},
        {2u << 24, 2, 9, 0, 230701, 9, 8},
        {2u << 24, 5, -1, 0, 0, 9, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status << " kind " << std::dec << c.mainKind);
        CharForm form = CharViewFormFor(c.status, c.mainKind);
        EXPECT_EQ(form.stance, c.stance);
        EXPECT_EQ(form.mainFile, c.mainFile);
        EXPECT_EQ(form.offFile, c.offFile);
        if (form.mainFile) {
            EXPECT_EQ(form.mainType, c.mainType);
        }
        if (form.offFile) {
            EXPECT_EQ(form.offType, c.offType);
        }
    }
    const std::pair<uint32_t, std::pair<uint32_t, int32_t>> hands[] = {
        {2, {153621, 9}},  {5, {153624, 8}},  {15, {153627, 8}}, {22, {153630, 9}}, {26, {153633, 9}},
        {27, {153636, 9}}, {32, {164529, 7}}, {35, {265607, 8}}, {36, {265608, 9}}, {6, {0, 9}}};
    for (const auto& h : hands) {
        CharForm form = CharViewMainHandFormFor(h.first);
        EXPECT_EQ(form.mainFile, h.second.first) << h.first;
        if (form.mainFile) {
            EXPECT_EQ(form.mainType, h.second.second) << h.first;
        }
    }
}

// A form hides the held weapons behind its own linked models and stance; without it the
// composite shows the items again. Hiding a slot that is no hand empties only that slot.
TEST_F(AvCharAttackTest, FormsAndHiddenSlotsReachTheComposite) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    CharViewBuildModel(view);
    ASSERT_TRUE(view->m_composite);
    KnowItem(61, 2);
    KnowItem(62, 24);
    KnowItem(63, 10);
    CharViewEquip(view, 0, 61);
    CharViewEquip(view, 1, 62);
    CharViewEquip(view, 3, 63);
    EXPECT_EQ(CompositeGetSlotItem(view->m_composite, 0), 61u);
    EXPECT_EQ(CompositeGetSlotItem(view->m_composite, 3), 63u);
    EXPECT_EQ(view->m_play.stance, 1);
    view->m_dataVisible.status |= 4u << 16;
    CharViewApplyForms(view);
    EXPECT_EQ(view->m_play.stance, 9);
    EXPECT_EQ(CompositeGetSlotItem(view->m_composite, 0), 0u);
    EXPECT_EQ(CompositeGetSlotItem(view->m_composite, 1), 0u);
    EXPECT_EQ(CharViewLinkCount(view, 9), 1u);
    EXPECT_EQ(CharViewLinkCount(view, 8), 1u);
    view->m_dataVisible.status &= ~CHAR_STATUS_FORM_MASK;
    CharViewApplyForms(view);
    EXPECT_EQ(CharViewLinkCount(view, 9), 0u);
    // A status change of the form bits shown through the effect queue applies them itself.
    AvCharUpdateStatus(3, 4u << 16);
    AvTick(0.01f);
    EXPECT_EQ(view->m_play.stance, 9);
    EXPECT_EQ(CharViewLinkCount(view, 9), 1u);
    AvCharUpdateStatus(3, 0);
    AvTick(0.01f);
    EXPECT_EQ(CharViewLinkCount(view, 9), 0u);
    EXPECT_EQ(view->m_play.stance, 1);
    EXPECT_EQ(CompositeGetSlotItem(view->m_composite, 0), 61u);
    EXPECT_EQ(view->m_play.stance, 1);
    CharViewHideWeapon(view, 3);
    EXPECT_EQ(CompositeGetSlotItem(view->m_composite, 3), 0u);
    EXPECT_EQ(view->m_weaponItem[0], 61u);
    CharViewHideWeapon(view, 0);
    EXPECT_EQ(CompositeGetSlotItem(view->m_composite, 0), 0u);
    EXPECT_EQ(view->m_weaponItem[0], 0u);
}

TEST(AvCharStatusBar, TheQuadsFollowTheFill) {
    StatusBarVertex v[STATUS_BAR_VERTICES];
    // At 0.01 the caps are 0.005 wide and the middle is empty.
    StatusBarFill(0.01f, false, v);
    EXPECT_FLOAT_EQ(v[0].position.y, -13.5f);
    EXPECT_NEAR(v[1].position.y, 27 * 0.005f - 13.5f, 1e-5);
    EXPECT_NEAR(v[4].position.y, v[5].position.y, 1e-5) << "no middle";
    EXPECT_NEAR(v[9].position.y, 27 * 0.01f - 13.5f, 1e-5);
    EXPECT_NEAR(v[12].position.y, 27 * 0.01f - 13.5f, 1e-5);
    EXPECT_FLOAT_EQ(v[13].position.y, 13.5f);
    EXPECT_FLOAT_EQ(v[0].v0, 66 / 128.0f) << "the filled row";
    EXPECT_FLOAT_EQ(v[12].v0, 98 / 128.0f) << "the empty row";
    EXPECT_FLOAT_EQ(v[0].v1, 2 / 128.0f);
    EXPECT_FLOAT_EQ(v[2].position.z, 1.5f);
    // Full: the caps 1/63 wide, the right cap's texture from its end.
    StatusBarFill(1, true, v);
    EXPECT_NEAR(v[1].position.y, 27 / 63.0f - 13.5f, 1e-4);
    EXPECT_NEAR(v[8].u0, (252 * (1 - 1 / 63.0f) + 2) / 256, 1e-5);
    EXPECT_FLOAT_EQ(v[0].v1, 34 / 128.0f) << "the highlighted row";
}

// On a game map a hurt character's bar shows between 100 and 3000 units from the camera; a
// whole one only while it is looked at, then highlighted.
TEST_F(AvCharAttackTest, TheBarShowsForTheHurtOrTheLookedAt) {
    IMissionCliSetMap(AV_MAP_GAME, 0);
    AvMapInit();
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->m_model);
    const Vec3 at = view->m_position;
    AvSetCamera({at.x + 2000, at.y, at.z}, at);
    EXPECT_FALSE(StatusBarShown(view)) << "whole and not looked at";
    view->m_statusBar.fill = 0.5f;
    EXPECT_TRUE(StatusBarShown(view));
    AvSetCamera({at.x + 3500, at.y, at.z}, at);
    EXPECT_FALSE(StatusBarShown(view)) << "too far";
    AvSetCamera({at.x + 2000, at.y, at.z}, at);
    view->m_statusBar.fill = 1;
    view->m_flags |= AV_FLAG_HOVER;
    EXPECT_TRUE(StatusBarShown(view));
    TArray<HGrModel> models;
    StatusBarCollect(view, &models);
    ASSERT_EQ(models.Count(), 1u);
    EXPECT_TRUE(view->m_statusBar.highlighted);
    HandleClose(models[0]);
    view->m_flags &= ~AV_FLAG_HOVER;
    view->m_viewFlags |= CHAR_VIEW_OWN;
    view->m_statusBar.fill = 0.5f;
    EXPECT_FALSE(StatusBarShown(view)) << "the own character";
    view->m_viewFlags &= ~CHAR_VIEW_OWN;
    IMissionCliReset();
}

TEST(AvCharScale, ServerScalesAreClampedIntoTheRange) {
    struct Case {
        float in;
        bool kept;
    } cases[] = {{1, true}, {0.06f, true}, {19.5f, true}, {0.05f, false}, {0.01f, false},
                 {0, false}, {20, false}, {255, false}, {NAN, false}, {-1, false}};
    for (const Case& c : cases) {
        float out = CharViewClampScale(3, c.in);
        EXPECT_TRUE(out > CHAR_SCALE_MIN && out < CHAR_SCALE_MAX) << c.in;
        if (c.kept) {
            EXPECT_EQ(out, c.in);
        }
    }
}

// A character the character client keeps no composite record for is a monster of its class;
// a transform shows the other class's model and a revert the first one again.
TEST_F(AvCharAttackTest, BuildTransformAndRevertSwapTheModels) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    CharViewBuildModel(view);
    ASSERT_TRUE(view->m_composite);
    ASSERT_TRUE(view->m_model);
    EXPECT_EQ(view->m_play.animSet, view->m_animSetModel);
    EXPECT_EQ(view->m_compositeDetail, 1);
    EXPECT_FLOAT_EQ(view->m_scale, 1);
    AvCharTransform(3, 0x20000002);
    EXPECT_EQ(view->m_classOverride, 0x20000002u);
    ASSERT_TRUE(view->m_compositeOverride);
    EXPECT_EQ(view->m_play.animSet, view->m_animSetOverride);
    AvCharRevert(3);
    EXPECT_EQ(view->m_classOverride, 0u);
    EXPECT_FALSE(view->m_compositeOverride);
    EXPECT_EQ(view->m_play.animSet, view->m_animSetModel);
    // A rebuild replaces the composite and its set and keeps the slots' items.
    KnowItem(61, 2);
    CharViewEquip(view, 0, 61);
    CharViewRebuildModel(view);
    EXPECT_TRUE(view->m_composite);
    EXPECT_EQ(CompositeGetSlotItem(view->m_composite, 0), 61u);
    EXPECT_EQ(view->m_play.animSet, view->m_animSetModel);
    EXPECT_EQ(view->m_play.animation, 6u);
    // A preview is a copy of its own.
    HandleRec *model, *composite;
    ASSERT_TRUE(CharViewCreatePreview(view, &model, &composite));
    EXPECT_TRUE(model);
    EXPECT_NE(composite, view->m_composite);
    HandleClose(model);
    HandleClose(composite);
    // The interface asks by agent: the same copy, and nothing for an agent without a view.
    AvGetModels(3, &model, &composite);
    ASSERT_TRUE(model);
    ASSERT_TRUE(composite);
    EXPECT_NE(composite, view->m_composite);
    HandleClose(model);
    HandleClose(composite);
    AvGetModels(99, &model, &composite);
    EXPECT_FALSE(model);
    EXPECT_FALSE(composite);
}

}  // namespace

namespace {

// Effect models the tests put in the archive: the three sparks, the warm-up attack row's file
// and both files of a row with a restricted-region form.
constexpr uint32_t SPARK_FILES[3] = {9172, 284021, 80843};
constexpr uint32_t EFFECT_WITH_RESTRICTED = 885, EFFECT_FILE = 156214, EFFECT_RESTRICTED_FILE = 47711;

class AvCharEffectModelTest : public AvCharAttackTest {
protected:
    void SetUp() override {
        AvCharAttackTest::SetUp();
        IGcApiSetHomeRegion(0);
    }
    void TearDown() override {
        IGcApiSetHomeRegion(0);
        for (HModel model : m_loaded)
            HandleClose(model);
        AvCharAttackTest::TearDown();
    }
    // The effect's file in the archive; loaded (kept by a model of it) unless it is to be read
    // in the background first.
    // Its one sequence is named by the file id, so a ghost shows which file it came from.
    void WriteEffect(uint32_t file, bool loaded = true) {
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.sequences = {ModelFileSequence{0, file, 0, 100000, 0, 0, 0, 0}};
        ASSERT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&boxes, &skeleton)));
        if (!loaded)
            return;
        HModel model = ModelCreate(PathOf(file).c_str(), {0, 0, 0}, 0, nullptr);
        ASSERT_TRUE(model);
        m_loaded.push_back(model);
    }
    std::vector<HModel> m_loaded;
    static std::vector<AvGhost*> Ghosts() {
        std::vector<AvGhost*> out;
        for (unsigned i = 0; i < AvGhostGetActiveCount(); ++i)
            out.push_back(AvGhostGetActive(i));
        return out;
    }
    static uint32_t FileOf(const AvGhost* ghost) {
        const ModelSequence* sequence = IModelGet(AvGhostGetModel(ghost))->m_seqState.sequence;
        return sequence ? sequence->sequenceId : 0u;
    }
    // The one ghost made since the list was taken, or null (none, or more than one).
    static AvGhost* NewGhost(const std::vector<AvGhost*>& before) {
        AvGhost* found = nullptr;
        for (AvGhost* ghost : Ghosts())
            if (std::find(before.begin(), before.end(), ghost) == before.end()) {
                if (found)
                    return nullptr;
                found = ghost;
            }
        return found;
    }
};

// A spark stands on the line toward the other character at half this one's radius, 0.45 of its
// height up; straight along x when both stand on one point. It carries the camera mark when
// either is the camera's agent; a kind past the three shows nothing.
TEST_F(AvCharEffectModelTest, TheSparkStandsTowardTheOtherAtHalfTheRadius) {
    for (uint32_t file : SPARK_FILES)
        ASSERT_NO_FATAL_FAILURE(WriteEffect(file));
    CCharView* self = Char(3);
    CCharView* other = Char(4);
    ASSERT_TRUE(self && other);
    self->m_bounds[1].radius = 20;
    self->m_bounds[1].height = 60;
    self->m_position = {100, 100, -5};
    struct Case {
        uint32_t kind;
        Vec2 other;
        uint32_t camera;  // 1: this view is the camera's, 2: the other is
        Vec3 at;
        bool marked;
    } cases[] = {
        {0, {130, 140}, 0, {106, 108, -32}, false},
        {1, {100, 50}, 1, {100, 90, -32}, true},
        {2, {70, 100}, 2, {90, 100, -32}, true},
        {0, {100, 100}, 0, {110, 100, -32}, false},
    };
    for (const Case& c : cases) {
        other->m_position = {c.other.x, c.other.y, 0};
        self->m_viewFlags &= ~CHAR_VIEW_CAMERA;
        other->m_viewFlags &= ~CHAR_VIEW_CAMERA;
        if (c.camera == 1)
            self->m_viewFlags |= CHAR_VIEW_CAMERA;
        if (c.camera == 2)
            other->m_viewFlags |= CHAR_VIEW_CAMERA;
        std::vector<AvGhost*> before = Ghosts();
        ASSERT_TRUE(CharViewHitSpark(self, 4, c.kind)) << c.kind;
        AvGhost* spark = NewGhost(before);
        ASSERT_TRUE(spark) << "kind " << c.kind;
        EXPECT_EQ(FileOf(spark), SPARK_FILES[c.kind]);
        Vec3 at = AvGhostGetPosition(spark);
        EXPECT_NEAR(at.x, c.at.x, 1e-3) << c.kind;
        EXPECT_NEAR(at.y, c.at.y, 1e-3) << c.kind;
        EXPECT_NEAR(at.z, c.at.z, 1e-3) << c.kind;
        EXPECT_EQ((AvGhostGetFlags(spark) & GHOST_FLAG_MODEL_OPTION) != 0, c.marked) << c.kind;
        EXPECT_EQ(AvGhostGetFollowed(spark), 0u) << "a spark stays where it was struck";
    }
    unsigned count = AvGhostGetActiveCount() + PendingGhostCount();
    EXPECT_FALSE(CharViewHitSpark(self, 4, 3));
    EXPECT_FALSE(CharViewHitSpark(CharViewGetNull(), 4, 0)) << "the null view is no character";
    EXPECT_EQ(AvGhostGetActiveCount() + PendingGhostCount(), count);
}

// The hit reaction sparks at the victim toward the attacker, the critical spark for a critical
// hit, and sparks on fatal hits and fallen victims too.
TEST_F(AvCharEffectModelTest, HitReactionsSparkAtTheVictimEvenWhenFallen) {
    for (uint32_t file : SPARK_FILES)
        ASSERT_NO_FATAL_FAILURE(WriteEffect(file));
    CCharView* attacker = Char(3);
    CCharView* victim = Char(4);
    ASSERT_TRUE(attacker && victim);
    attacker->m_position = {100, 200, 0};
    victim->m_position = {100, 100, 0};
    victim->m_bounds[1].radius = 10;
    const struct {
        uint32_t flags;
        bool knocked;
        bool critical;
    } cases[] = {{0, false, false}, {CHAR_HIT_FATAL, false, false}, {0, true, false}, {CHAR_HIT_CRITICAL, false, true},
                 {CHAR_HIT_SILENT, false, false}};
    for (const auto& c : cases) {
        if (c.knocked)
            victim->m_play.animFlags |= CHAR_ANIM_FLAG_KNOCKED_DOWN;
        else
            victim->m_play.animFlags &= ~CHAR_ANIM_FLAG_KNOCKED_DOWN;
        std::vector<AvGhost*> before = Ghosts();
        CharViewHitReaction(attacker, 4, c.flags, 0);
        AvGhost* spark = NewGhost(before);
        ASSERT_TRUE(spark) << std::hex << c.flags << " knocked " << c.knocked;
        EXPECT_EQ(FileOf(spark), SPARK_FILES[c.critical ? 2 : 0]) << std::hex << c.flags;
        EXPECT_NEAR(AvGhostGetPosition(spark).y, 105, 1e-3) << "toward the attacker";
    }
}

// The rows a warm-up or activation plays: the stance glow of type 27 for the player-like, short
// below 1.5 s; the skill's own warm-up effect when it has one; row 620 for warm-up attacks.
TEST(AvCharSkillEffects, RowsFollowTypeTimeAndCaster) {
    struct Case {
        uint32_t type;
        float activation;
        uint32_t warmup;
        bool playerLike;
        std::vector<uint32_t> rows;
    } cases[] = {
        {27, 1.0f, 2077, true, {1587}},
        {27, 1.5f, 2077, true, {1588}},
        {27, 1.0f, 2077, false, {}},
        {27, 0.5f, 40, true, {1587, 40}},
        {14, 1.0f, 2077, true, {620}},
        {14, 1.0f, 12, false, {12, 620}},
        {0, 2.0f, 0, false, {0}},
        {0, 2.0f, 5000, true, {}},
    };
    for (const Case& c : cases) {
        ConstSkillData row = *ConstSkillGetData(1);
        row.type = c.type;
        row.activation = c.activation;
        row.effects[0] = c.warmup;
        uint32_t out[CHAR_SKILL_EFFECT_ROWS];
        unsigned n = CharViewSkillEffectRows(row, c.playerLike, out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.rows) << c.type << " " << c.activation << " " << c.warmup;
    }
}

// An effect row shows its restricted-region file there when it has one; ids outside the table
// (past it, the hole) name no file.
TEST_F(AvCharEffectModelTest, EffectRowFilesFollowTheRegion) {
    const struct {
        uint32_t region, effect, file;
    } cases[] = {{0, EFFECT_WITH_RESTRICTED, EFFECT_FILE}, {5, EFFECT_WITH_RESTRICTED, EFFECT_RESTRICTED_FILE},
                 {6, EFFECT_WITH_RESTRICTED, EFFECT_RESTRICTED_FILE}, {5, 620, 84214}, {0, 2036, 0},
                 {0, 2077, 0}, {0, 0xFFFFFFFF, 0}};
    for (const auto& c : cases) {
        IGcApiSetHomeRegion(c.region);
        EXPECT_EQ(CharViewEffectFile(c.effect), c.file) << c.region << " " << c.effect;
    }
}

// A skill's preload asks for its effect rows' files (the region's form), none for rows of no
// effect.
TEST_F(AvCharEffectModelTest, APreloadAsksForTheSkillsEffectFiles) {
    for (uint32_t file : {EFFECT_FILE, EFFECT_RESTRICTED_FILE, 84214u})
        ASSERT_NO_FATAL_FAILURE(WriteEffect(file, false));
    ConstSkillData row = *ConstSkillGetData(1);
    for (uint32_t& e : row.effects)
        e = CONST_EFFECTS;
    row.effects[1] = EFFECT_WITH_RESTRICTED;
    row.effects[4] = 620;
    IGcApiSetHomeRegion(5);
    unsigned before = IModelPreloadGetCount();
    CharViewPreloadSkillRow(row);
    EXPECT_TRUE(IModelPreloadHas(EFFECT_RESTRICTED_FILE));
    EXPECT_FALSE(IModelPreloadHas(EFFECT_FILE));
    EXPECT_TRUE(IModelPreloadHas(84214));
    EXPECT_EQ(IModelPreloadGetCount(), before + 2);
    CharViewPreloadSkill(SKILLS);  // no skill: nothing to ask for
    EXPECT_EQ(IModelPreloadGetCount(), before + 2);
}

// The queue's effect play puts the row's file (the region's form) on the character; an effect
// outside the table is logged and shows nothing.
TEST_F(AvCharEffectModelTest, TheQueuedEffectPlayShowsTheRowsFile) {
    ASSERT_NO_FATAL_FAILURE(WriteEffect(EFFECT_RESTRICTED_FILE));
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    m_log.ReadErrors();  // the view's own
    IGcApiSetHomeRegion(5);
    auto shown = [] { return AvGhostGetActiveCount() + PendingGhostCount(); };
    unsigned before = shown();
    IAgentView::EffectChar* effect = EffectCreate(view, IAgentView::EFFECT_PLAY);
    effect->args[0] = 4;
    effect->args[1] = EFFECT_WITH_RESTRICTED;
    EffectShow(view, effect);
    EXPECT_EQ(shown(), before + 1);
    for (const std::string& line : m_log.ReadErrors())
        ADD_FAILURE() << line << " (the restricted file is the one shown)";
    effect = EffectCreate(view, IAgentView::EFFECT_PLAY);
    effect->args[1] = 2036;
    EffectShow(view, effect);
    EXPECT_EQ(shown(), before + 1);
    EXPECT_TRUE(Logged("Unknown effect #2036"));
}

// While the views are torn down (their queued effects flushed) no effect model is made: it
// would outlive the ghosts' shutdown. The final shutdown opens them again.
TEST_F(AvCharEffectModelTest, EffectsShownWhileClosingMakeNoModels) {
    ASSERT_NO_FATAL_FAILURE(WriteEffect(SPARK_FILES[0]));
    CCharView* self = Char(3);
    ASSERT_TRUE(self);
    unsigned before = AvGhostGetActiveCount() + PendingGhostCount();
    PendingGhostClose();
    EXPECT_TRUE(CharViewHitSpark(self, 4, 0));
    EXPECT_EQ(AvGhostGetActiveCount() + PendingGhostCount(), before);
    PendingGhostShutdown();
    EXPECT_TRUE(CharViewHitSpark(self, 4, 0));
    EXPECT_EQ(AvGhostGetActiveCount() + PendingGhostCount(), before + 1);
}

// A level-up centres its effect on the body, marked for the camera's agent; a ground effect
// stands at its point on the ground, on no character.
TEST_F(AvCharEffectModelTest, LevelUpsAndGroundEffectsShowTheirFiles) {
    constexpr uint32_t LEVEL_UP = 9190, GROUND = 84214;
    ASSERT_NO_FATAL_FAILURE(WriteEffect(LEVEL_UP));
    ASSERT_NO_FATAL_FAILURE(WriteEffect(GROUND));
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    for (bool camera : {false, true}) {
        if (camera)
            view->m_viewFlags |= CHAR_VIEW_CAMERA;
        std::vector<AvGhost*> before = Ghosts();
        IAgentView::EffectChar* effect = EffectCreate(view, IAgentView::EFFECT_LEVEL_UP);
        effect->args[0] = 7;
        EffectShow(view, effect);
        EXPECT_EQ(view->m_dataVisible.level, 7u);
        AvGhost* ghost = NewGhost(before);
        ASSERT_TRUE(ghost) << camera;
        EXPECT_EQ(FileOf(ghost), LEVEL_UP);
        EXPECT_EQ(AvGhostGetFlags(ghost) & (GHOST_FLAG_CENTER_ON_BODY | GHOST_FLAG_MODEL_OPTION),
                  camera ? 5u : 1u);
    }
    std::vector<AvGhost*> before = Ghosts();
    AvCharPlayGroundEffect({40, 60, 0}, 0, 3, 620, 3.0f, 7);
    AvGhost* ghost = NewGhost(before);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(FileOf(ghost), GROUND);
    Vec3 at = AvGhostGetPosition(ghost);
    EXPECT_FLOAT_EQ(at.x, 40);
    EXPECT_FLOAT_EQ(at.y, 60);
    EXPECT_FLOAT_EQ(at.z, MapGetAltitude({{40, 60}, 0, nullptr}, 5));
    EXPECT_EQ(AvGhostGetFollowed(ghost), 0u);
    before = Ghosts();
    AvCharPlayGroundEffect({40, 60, 0}, 0, 3, 2036, 3.0f, 7);
    EXPECT_EQ(Ghosts().size(), before.size());
    EXPECT_TRUE(Logged("Unknown effect #2036"));
}

// Stat changes: a heal or an energy change shows the heal model, a wound the hurt model (and
// the damage flash), each following the character; marked when it or, for health, the
// source is the camera's agent. Energy changes told as already shown show none.
TEST_F(AvCharEffectModelTest, StatChangesShowHealAndHurtModels) {
    constexpr uint32_t HEAL = 9185, HURT = 9182;
    ASSERT_NO_FATAL_FAILURE(WriteEffect(HEAL));
    ASSERT_NO_FATAL_FAILURE(WriteEffect(HURT));
    CCharView* view = Char(3);
    CCharView* source = Char(4);
    ASSERT_TRUE(view && source);
    auto bits = [](float f) {
        uint32_t u;
        memcpy(&u, &f, sizeof u);
        return (uintptr_t)u;
    };
    const struct {
        uint32_t stat;
        float delta;
        uintptr_t flags;
        uint32_t camera;  // 1: this character, 2: the source
        uint32_t file;    // 0: no model
        bool marked;
    } cases[] = {
        {AV_CHAR_STAT_HEALTH, 0.2f, 0, 0, HEAL, false},  {AV_CHAR_STAT_HEALTH, -0.2f, 0, 2, HURT, true},
        {AV_CHAR_STAT_HEALTH, -0.2f, 1, 1, HURT, true},  {AV_CHAR_STAT_HEALTH, 0, 0, 0, 0, false},
        {AV_CHAR_STAT_ENERGY, 0.1f, 0, 2, HEAL, false},  {AV_CHAR_STAT_ENERGY, -0.1f, 0, 1, HEAL, true},
        {AV_CHAR_STAT_ENERGY, 0.1f, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        view->m_viewFlags &= ~((uint32_t)CHAR_VIEW_CAMERA | (uint32_t)CHAR_VIEW_DAMAGE_FLASH);
        source->m_viewFlags &= ~CHAR_VIEW_CAMERA;
        if (c.camera == 1)
            view->m_viewFlags |= CHAR_VIEW_CAMERA;
        if (c.camera == 2)
            source->m_viewFlags |= CHAR_VIEW_CAMERA;
        std::vector<AvGhost*> before = Ghosts();
        IAgentView::EffectChar* effect = EffectCreate(view, IAgentView::EFFECT_STAT_CHANGE);
        effect->args[0] = 4;
        effect->args[1] = c.stat;
        effect->args[2] = bits(c.delta);
        effect->args[5] = c.flags;
        EffectShow(view, effect);
        SCOPED_TRACE(testing::Message() << c.stat << " " << c.delta << " flags " << c.flags);
        AvGhost* ghost = NewGhost(before);
        if (!c.file) {
            EXPECT_EQ(Ghosts().size(), before.size());
            continue;
        }
        ASSERT_TRUE(ghost);
        EXPECT_EQ(FileOf(ghost), c.file);
        EXPECT_EQ(AvGhostGetFollowed(ghost), 3u);
        EXPECT_EQ((AvGhostGetFlags(ghost) & GHOST_FLAG_MODEL_OPTION) != 0, c.marked);
    }
}

}  // namespace
