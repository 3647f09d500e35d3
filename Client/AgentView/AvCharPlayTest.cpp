// Character animation playback over the real agent model and trigger queue: the movement and
// idle choices, the start with its scale limit, what a repeated start restarts, the return rule
// of every animation that ends, the fidget delays, the ground a footstep sounds on and getting
// up after a knock-down.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Model/ModelApi.h"

#include <gtest/gtest.h>

#include <math.h>
#include <set>

// The fidgets ask the cinematic client whether a cut-scene runs: its slot is there before the
// fixture's context is made.
const bool g_cinematicSlot = (CinematicCliRegisterSlot(), true);

namespace {

constexpr uint32_t PLAY_MODEL_FILE = 0x6611;

class AvCharPlayTest : public AvTestWorld {
protected:
    void TearDown() override {
        for (CCharView* view : m_withSet) {
            if (AvGetCharView(view->m_agentId) == view && view->m_play.animSet) {
                AvCharAnimRelease(view->m_play.animSet);
                view->m_play.animSet = nullptr;
            }
        }
        IMissionCliReset();
        AvTestWorld::TearDown();
    }
    CCharView* Char(uint32_t agent, uint32_t classId = 0x20000001) {
        CreateAgent(agent, 100, 100);
        AvCreateCharView(agent, classId);
        return static_cast<CCharView*>(AvGetCharView(agent));
    }
    CCharView* Player(uint32_t agent) {
        CreateAgent(agent, 100, 100);
        AvCreatePlayerView(agent, 0x30000001, 1);
        return static_cast<CCharView*>(AvGetCharView(agent));
    }
    // The view gets a model of one sequence per id, each of the length (a sequence counts
    // 100,000 units a second), and the set over it.
    void GiveModel(CCharView* view, const std::vector<uint32_t>& ids, int32_t lengthMs,
                   const std::vector<std::pair<int32_t, uint8_t>>& events = {}) {
        std::vector<uint32_t> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.sequences.clear();
        skeleton.markers = events;
        for (uint32_t id : sorted)
            skeleton.sequences.push_back(
                ModelFileSequence{0, id, 0, lengthMs * 100, 0, (uint8_t)events.size(), 0, 0});
        ASSERT_TRUE(TestModelWriteArchive(PLAY_MODEL_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        HModel model = ModelCreate(PathOf(PLAY_MODEL_FILE).c_str(), {0, 0, 0}, 0, nullptr);
        ASSERT_TRUE(model);
        view->SetModel(model);
        HandleClose(model);
        view->m_play.animSet = AvCharAnimAcquire(view->m_model, false);
        m_withSet.push_back(view);
    }
    static uint32_t Id(unsigned animation) {
        return AvSeqVariantId(CHAR_ANIM_ROWS[animation].code, AvCharAnimStanceLetter(0));
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : m_log.ReadErrors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The type-3 trigger of the ended animation, fired now.
    static void End(CCharView* view, uint32_t ended) {
        CharAnimSchedule(view, 0, IAgentView::TRIGGER_TYPE_ANIM_END, ended, 0);
        AvTriggerTick(0);
    }
    std::vector<CCharView*> m_withSet;
};

TEST_F(AvCharPlayTest, MovementFollowsSpeedDirectionAndState) {
    CCharView* npc = Char(3);
    CCharView* player = Player(4);
    ASSERT_TRUE(npc && player);
    const float PI = 3.14159265f;
    const struct {
        const char* name;
        bool isPlayer;
        float speed, angle;
        uint32_t viewFlags, baseFlags, status;
        uint32_t expected;
    } cases[] = {
        {"ahead at 200", false, 200, 0, 0, 0, 0, 24},
        {"ahead at 100", false, 100, 0, 0, 0, 0, 17},
        {"a player ahead at 320", true, 320, 0, 0, 0, 0, 30},
        {"a player ahead at 200", true, 200, 0, 0, 0, 0, 24},
        {"alert ahead at 200", false, 200, 0, CHAR_VIEW_ALERT, 0, 0, 21},
        {"backwards at 200", false, 200, PI, 0, 0, 0, 18},
        {"to the side at 200", false, 200, PI / 2, 0, 0, 0, 25},
        {"to the other side at 200", false, 200, -PI / 2, 0, 0, 0, 26},
        {"half ahead to the side at 200", false, 200, PI / 4, 0, 0, 0, 27},
        {"slowed ahead at 200", false, 200, 0, 0, 0, 0x8, 29},
        {"turning one way", false, 0, 0, 0, AV_FLAG_TURN_POSITIVE, 0, 31},
        {"turning the other way", false, 0, 0, 0, AV_FLAG_TURN_NEGATIVE, 0, 32},
        {"standing", false, 0, 0, 0, 0, 0, CHAR_ANIM_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCharView* view = c.isPlayer ? player : npc;
        uint32_t savedView = view->m_viewFlags, savedBase = view->m_flags;
        view->m_facing = {1, 0};
        view->m_velocity = {c.speed * cosf(c.angle), c.speed * sinf(c.angle), 0};
        view->m_viewFlags |= c.viewFlags;
        view->m_flags |= c.baseFlags;
        view->m_dataVisible.status = c.status;
        EXPECT_EQ(CharAnimMovement(view), c.expected);
        view->m_viewFlags = savedView;
        view->m_flags = savedBase;
        view->m_dataVisible.status = 0;
        view->m_velocity = {0, 0, 0};
    }
}

TEST_F(AvCharPlayTest, IdlesByPoseDeathAndAlert) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    EXPECT_EQ(CharAnimIdle(view), 2u);
    view->m_dataVisible.status = 0x4000;
    EXPECT_EQ(CharAnimIdle(view), 0u);
    view->m_dataVisible.status = 0x2000;
    EXPECT_EQ(CharAnimIdle(view), 1u);
    view->m_dataVisible.status = 0;
    view->m_viewFlags |= CHAR_VIEW_ALERT;
    std::set<uint32_t> seen;
    for (int i = 0; i < 64; ++i)
        seen.insert(CharAnimIdle(view));
    EXPECT_EQ(seen, (std::set<uint32_t>{3, 7}));
    view->m_viewFlags &= ~CHAR_VIEW_ALERT;
    view->m_viewFlags |= CHAR_VIEW_DEAD;
    EXPECT_EQ(CharAnimIdle(view), 61u);
    EXPECT_EQ(CharAnimCurrent(view), 61u);
    view->m_viewFlags &= ~CHAR_VIEW_DEAD;
}

// A 2-second sequence wanted in 0.03 seconds would play 66.7 times too fast: logged, and it
// plays at its own speed.
TEST_F(AvCharPlayTest, AScaleAboveTheLimitIsLoggedAndPlaysAtOne) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view, {Id(41)}, 2000));
    const struct {
        float seconds;
        float scale;
        bool logged;
    } cases[] = {{1.0f, 2.0f, false}, {0.03f, 1.0f, true}, {INFINITY, 1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        m_log.Read();
        CharAnimStart(view, 41, Id(41), 0, c.seconds);
        EXPECT_FLOAT_EQ(view->m_play.seqLength, 2.0f);
        EXPECT_FLOAT_EQ(view->m_play.animScale, c.scale);
        EXPECT_EQ(Logged("Animation scale limit exceeded"), c.logged);
    }
    // The end comes after the played length.
    view->m_viewFlags |= CHAR_VIEW_SEQ_CHANGED;
    CharAnimStart(view, 41, Id(41), 0, 1.0f);
    CharAnimPostStart(view);
    IAgentView::CTrigger* end = CharAnimFindPending(view, IAgentView::TRIGGER_TYPE_ANIM_END);
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->priority.m_time - AvTriggerGetClock(), 1.0, 1e-5);
    EXPECT_TRUE(view->m_play.animFlags & CHAR_ANIM_FLAG_END_PENDING);
}

// A looping movement started again runs on; an attack, which plays once, starts over.
TEST_F(AvCharPlayTest, ALoopingMovementRunsOnWhileAnAttackRestarts) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    const struct {
        uint32_t animation;
        bool restarted;
    } cases[] = {{24, false}, {41, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation);
        CharAnimStart(view, c.animation, 0, CHAR_SEQ_INDEX_NONE, INFINITY);
        CharAnimPostStart(view);
        CharAnimStart(view, c.animation, 0, CHAR_SEQ_INDEX_NONE, INFINITY);
        EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_SEQ_RESTART) != 0, c.restarted);
        CharAnimPostStart(view);
    }
}

// What follows each animation when its end trigger fires.
TEST_F(AvCharPlayTest, TheReturnRuleOfEveryEndedAnimation) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    const struct {
        uint32_t ended;
        std::set<uint32_t> next;
        bool restarts;
    } cases[] = {
        {0, {0}, true},   {1, {1}, true},   {2, {2}, true},   {57, {57}, true}, {3, {2}, true},
        {4, {0}, true},   {5, {1}, true},   {6, {2}, true},   {7, {3}, true},   {8, {2}, true},
        {11, {2}, true},  {16, {2}, true},  {33, {2}, true},  {34, {2}, true},  {55, {2}, true},
        {12, {2}, true},  {58, {2}, true},  {59, {2}, true},  {13, {13}, true}, {60, {60}, true},
        {17, {17}, true}, {30, {30}, true}, {35, {35}, true}, {40, {40}, true}, {41, {3, 7}, true},
        {52, {3, 7}, true}, {21, {21}, false}, {31, {31}, false}, {53, {53}, false}, {61, {61}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ended);
        CharViewLeaveAlert(view);
        view->m_play.animation = c.ended;
        view->m_viewFlags &= ~(CHAR_VIEW_SEQ_CHANGED | CHAR_VIEW_SEQ_RESTART);
        End(view, c.ended);
        EXPECT_TRUE(c.next.count(view->m_play.animation)) << view->m_play.animation;
        EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_SEQ_CHANGED) != 0, c.restarts);
        if (c.ended >= 41 && c.ended <= 52) {
            EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_ALERT) << "the attack's end renews the stance";
        }
    }
    // The end of dying drops what was still queued.
    ActionCreate(view, IAgentView::ACTION_EMOTE);
    ActionCreate(view, IAgentView::ACTION_PICK_UP);
    view->m_play.animation = 62;
    End(view, 62);
    EXPECT_EQ(ActionCount(view), 0u);
}

TEST_F(AvCharPlayTest, FidgetsWaitByKindOfCharacter) {
    CharCliDisplay display = {};
    display.words[4] = 0x200;
    CharCliOnMonsterClass(5, display, u"slow");
    CCharView* npc = Char(3);
    CCharView* slow = Char(4, 0x20000005);
    CCharView* player = Player(6);
    ASSERT_TRUE(npc && slow && player);
    const struct {
        CCharView* view;
        float random, delay;
    } cases[] = {{npc, 0, 5}, {npc, 0.5f, 10}, {player, 0.5f, 12.5f}, {slow, 0, 60}, {slow, 0.5f, 230}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CharAnimFidgetDelay(c.view, c.random), c.delay);
    // One fidget waits at a time; when it fires the idle's fidget plays and the next waits.
    CharAnimScheduleFidget(npc);
    CharAnimScheduleFidget(npc);
    unsigned pending = 0;
    for (IAgentView::CTrigger* t = npc->m_play.triggers.Head(); t; t = npc->m_play.triggers.Next(t))
        pending += t->type == IAgentView::TRIGGER_TYPE_FIDGET;
    EXPECT_EQ(pending, 1u);
    npc->m_play.animation = 2;
    AvTriggerFire(CharAnimFindPending(npc, IAgentView::TRIGGER_TYPE_FIDGET));
    EXPECT_EQ(npc->m_play.animation, 6u);
    EXPECT_TRUE(CharAnimFindPending(npc, IAgentView::TRIGGER_TYPE_FIDGET));

    // During a cut-scene none is scheduled (the script is only looked at, never read here).
    CinematicCliContext* cinematic = ICinematicCliGetContext();
    alignas(8) static char stand[64];
    cinematic->script = reinterpret_cast<CinematicScript*>(stand);
    CharAnimScheduleFidget(npc);
    EXPECT_FALSE(CharAnimFindPending(npc, IAgentView::TRIGGER_TYPE_FIDGET));
    cinematic->script = nullptr;
}

// The ground a footstep sounds on: the water's under water (but on the one map without it),
// else the map's ground, a plane's or the plain ground where the map names none.
TEST_F(AvCharPlayTest, FootstepsSoundOnWaterPlanesOrTheGround) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    const struct {
        const char* name;
        uint32_t viewFlags, plane, mapId;
        uint32_t ground;
    } cases[] = {
        {"on the ground", 0, 0, 0, 4},
        {"on a plane", 0, 2, 0, 12},
        {"under water", CHAR_VIEW_UNDER_WATER, 0, 0, 32},
        {"deep under water", CHAR_VIEW_UNDER_WATER | CHAR_VIEW_DEEP_WATER, 0, 0, 36},
        {"under water on the dry map", CHAR_VIEW_UNDER_WATER, 0, 677, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IMissionCliSetMap(0, c.mapId);
        view->m_viewFlags = (view->m_viewFlags & ~(CHAR_VIEW_UNDER_WATER | CHAR_VIEW_DEEP_WATER)) | c.viewFlags;
        view->m_plane = c.plane;
        // A key the map names no ground for (the view's model has not looked the ground up).
        view->m_groundKey = AGENT_INVALID_POSITION;
        view->m_groundKey.plane = (uint32_t)-1;
        EXPECT_EQ(CharAnimFootstepGround(view), c.ground);
    }
    view->m_plane = 0;
}

// The get-up trigger starts 58 only while the character lies knocked down.
TEST_F(AvCharPlayTest, GettingUpOnlyWhileKnockedDown) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(GiveModel(view, {Id(58), Id(2)}, 1000));
    float seconds = 1.5f;
    uint32_t bits;
    memcpy(&bits, &seconds, sizeof(bits));
    const struct {
        bool knocked;
        uint32_t lying;
        uint32_t expected;
    } cases[] = {{false, 57, 57}, {true, 57, 58}, {true, 62, 62}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knocked);
        view->m_play.animation = c.lying;
        view->m_play.animFlags = c.knocked ? (uint32_t)CHAR_ANIM_FLAG_KNOCKED_DOWN : 0u;
        CharAnimSchedule(view, 0, IAgentView::TRIGGER_TYPE_GET_UP, bits, 0);
        AvTriggerTick(0);
        EXPECT_EQ(view->m_play.animation, c.expected);
    }
    EXPECT_FLOAT_EQ(view->m_play.animScale, 1.0f / 1.5f) << "the get-up lasts its seconds";
}

// The alert stance lasts 4 seconds after the last alerting event.
TEST_F(AvCharPlayTest, TheAlertStanceEndsFourSecondsAfterTheLastEvent) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    CharViewEnterAlert(view);
    AvTriggerTick(3);
    CharViewEnterAlert(view);
    AvTriggerTick(3.5f);
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_ALERT);
    AvTriggerTick(0.6f);
    EXPECT_FALSE(view->m_viewFlags & CHAR_VIEW_ALERT);
}

// Footsteps fall at the sequence's events 2 and 6 (foot 0, then foot 1), stretched with the
// sequence, for the own character off a game map; a stranger's steps are not scheduled.
TEST_F(AvCharPlayTest, FootstepsFallAtTheSequencesStepEvents) {
    CCharView* own = Char(3);
    CCharView* stranger = Char(4);
    ASSERT_TRUE(own && stranger);
    own->m_viewFlags |= CHAR_VIEW_OWN;
    for (CCharView* view : {own, stranger})
        ASSERT_NO_FATAL_FAILURE(GiveModel(view, {Id(24)}, 1000, {{25000, 2}, {75000, 6}}));
    for (CCharView* view : {own, stranger}) {
        CharAnimStart(view, 24, Id(24), 0, 0.5f);
        CharAnimPostStart(view);
    }
    std::vector<std::pair<double, uintptr_t>> steps;
    for (IAgentView::CTrigger* t = own->m_play.triggers.Head(); t; t = own->m_play.triggers.Next(t))
        if (t->type == IAgentView::TRIGGER_TYPE_FOOTSTEP)
            steps.push_back({t->priority.m_time - AvTriggerGetClock(), t->param1});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NEAR(steps[0].first, 0.125, 1e-5);
    EXPECT_EQ(steps[0].second, 0u);
    EXPECT_NEAR(steps[1].first, 0.375, 1e-5);
    EXPECT_EQ(steps[1].second, 1u);
    EXPECT_TRUE(own->m_play.animFlags & CHAR_ANIM_FLAG_STEP_PENDING);
    EXPECT_FALSE(CharAnimFindPending(stranger, IAgentView::TRIGGER_TYPE_FOOTSTEP));
    // They sound (with sound off, silently) and go; the next start cancels what is left.
    AvTriggerTick(0.2f);
    EXPECT_TRUE(CharAnimFindPending(own, IAgentView::TRIGGER_TYPE_FOOTSTEP));
    CharAnimStart(own, 2, 0, CHAR_SEQ_INDEX_NONE, INFINITY);
    CharAnimPostStart(own);
    EXPECT_FALSE(CharAnimFindPending(own, IAgentView::TRIGGER_TYPE_FOOTSTEP));
    EXPECT_FALSE(own->m_play.animFlags & CHAR_ANIM_FLAG_STEP_PENDING);
}

// A knock-down of 1 s with a fall of 0.8 s and a get-up of 0.7 s scales both to fit: the fall
// plays for 0.533 s, then the get-up for 0.467 s; the character lies knocked down between.
TEST_F(AvCharPlayTest, AKnockDownFitsTheFallAndTheGetUpIntoItsSeconds) {
    CCharView* view = Char(3);
    ASSERT_TRUE(view);
    // Lengths in the model's units: a second is 100,000.
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelSkeleton skeleton;
    std::vector<std::pair<uint32_t, int32_t>> sequences = {{Id(56), 80000}, {Id(58), 70000}, {Id(2), 100000}};
    std::sort(sequences.begin(), sequences.end());
    skeleton.sequences.clear();
    for (const auto& [id, length] : sequences)
        skeleton.sequences.push_back(ModelFileSequence{0, id, 0, length, 0, 0, 0, 0});
    ASSERT_TRUE(TestModelWriteArchive(PLAY_MODEL_FILE + 1, 2, TestModelExpanded(&boxes, &skeleton)));
    HModel model = ModelCreate(PathOf(PLAY_MODEL_FILE + 1).c_str(), {0, 0, 0}, 0, nullptr);
    ASSERT_TRUE(model);
    view->SetModel(model);
    HandleClose(model);
    view->m_play.animSet = AvCharAnimAcquire(view->m_model, false);
    m_withSet.push_back(view);

    m_log.Read();
    AvCharKnockDown(3, NAN);
    AvCharKnockDown(3, -1);
    AvTick(0.001f);
    EXPECT_TRUE(Logged("Knock-down of"));
    EXPECT_NE(view->m_play.animation, 56u);

    AvCharKnockDown(3, 1.0f);
    AvTick(0.001f);
    EXPECT_EQ(view->m_play.animation, 56u);
    EXPECT_NEAR(view->m_play.animScale, 0.8f / (0.8f / 1.5f), 1e-4f) << "the fall in 0.533 s";
    EXPECT_TRUE(view->m_play.animFlags & CHAR_ANIM_FLAG_KNOCKED_DOWN);
    IAgentView::CTrigger* getUp = CharAnimFindPending(view, IAgentView::TRIGGER_TYPE_GET_UP);
    ASSERT_TRUE(getUp);
    EXPECT_NEAR(getUp->priority.m_time - AvTriggerGetClock(), 1.0f / 1.5f * 0.8f, 1e-4);
    AvTriggerTick(0.6f);
    EXPECT_EQ(view->m_play.animation, 58u);
    EXPECT_NEAR(view->m_play.animScale, 0.7f / (0.7f / 1.5f), 1e-4f) << "the get-up in 0.467 s";
}

}  // namespace
