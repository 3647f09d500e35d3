// Emotes, poses and scripted sequences over the real agent model, trigger queue and ghosts:
// the looping emote not restarted, the dance with its partner and props, the tables of the
// profession, level and effect emotes, the props and partner gone once the emote ends, the
// pick-up's moment, the special idle and scripted sequences refused while dead.

#include "Client/AgentView/AvCharEmote.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvCharScript.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Model/ModelApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>

namespace {

constexpr uint32_t EMOTE_MODEL_FILE = 0x6631;
constexpr uint32_t WAVE = 0x11112222;
constexpr uint32_t CHEER = 0x33334444;
constexpr uint32_t MISSING = 0x55556666;
constexpr uint32_t FIRST_SPECIAL_IDLE = 0xb0c99972;

class AvCharEmoteTest : public AvTestWorld {
protected:
    void TearDown() override {
        for (CCharView* view : m_withSet)
            if (AvGetCharView(view->m_agentId) == view && view->m_play.animSet) {
                AvCharAnimRelease(view->m_play.animSet);
                view->m_play.animSet = nullptr;
            }
        IMissionCliReset();
        AvTestWorld::TearDown();
    }
    // A class of the profession whose record names it, with its appearance word.
    static uint32_t Class(uint32_t number, uint32_t profession, uint32_t appearance = 0) {
        CharCliDisplay display = {};
        display.words[3] = appearance;
        display.words[4] = CHAR_CLASS_FLAG_CLASS_PROFESSION;
        display.words[5] = profession;
        CharCliOnMonsterClass(number, display, u"class");
        return 0x20000000 + number;
    }
    CCharView* Char(uint32_t agent, uint32_t classId) {
        CreateAgent(agent, 100, 100);
        AvCreateCharView(agent, classId);
        return static_cast<CCharView*>(AvGetCharView(agent));
    }
    // A model of one sequence per id, each a second long with its event 1 at 0.4 s, and the
    // animation set over it.
    void GiveModel(CCharView* view, std::vector<uint32_t> ids) {
        std::sort(ids.begin(), ids.end());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        skeleton.sequences.clear();
        skeleton.markers = {{40000, 1}};
        for (uint32_t id : ids)
            skeleton.sequences.push_back(ModelFileSequence{0, id, 0, 100000, 0, 1, 0, 0});
        // Each model its own file: the model and set caches keep what a file held.
        uint32_t file = EMOTE_MODEL_FILE + m_models++;
        ASSERT_TRUE(TestModelWriteArchive(file, 2, TestModelExpanded(&boxes, &skeleton)));
        HModel model = ModelCreate(PathOf(file).c_str(), {0, 0, 0}, 0, nullptr);
        ASSERT_TRUE(model);
        auto given = std::find(m_withSet.begin(), m_withSet.end(), view);
        if (given != m_withSet.end()) {
            AvCharAnimRelease(view->m_play.animSet);
            view->m_play.animSet = nullptr;
            m_withSet.erase(given);
        }
        view->SetModel(model);
        HandleClose(model);
        view->m_play.animSet = AvCharAnimAcquire(view->m_model, false);
        m_withSet.push_back(view);
    }
    static void Show(CCharView* view, int32_t code, uintptr_t a, uintptr_t b, uintptr_t c = 0) {
        IAgentView::ActionChar action = {};
        action.code = code;
        action.agent = view->m_agentId;
        action.args[0] = a;
        action.args[1] = b;
        action.args[2] = c;
        CharViewShowEmote(view, &action);
    }
    // What a start asks of the model, taken as the model would.
    static void Settle(CCharView* view) {
        CharAnimPostStart(view);
        view->m_viewFlags &= ~(CHAR_VIEW_SEQ_RESTART | CHAR_VIEW_SEQ_CHANGED);
    }
    // Releases the set given to a view about to go.
    void Drop(CCharView* view) {
        auto given = std::find(m_withSet.begin(), m_withSet.end(), view);
        if (given == m_withSet.end())
            return;
        AvCharAnimRelease(view->m_play.animSet);
        view->m_play.animSet = nullptr;
        m_withSet.erase(given);
    }
    // Effect models asked for: waiting for their files or made.
    static unsigned Effects() { return PendingGhostCount() + AvGhostGetActiveCount(); }
    std::vector<CCharView*> m_withSet;
    uint32_t m_models = 0;
};

TEST_F(AvCharEmoteTest, ALoopingEmoteAlreadyShownIsNotRestarted) {
    CCharView* view = Char(3, Class(1, 1));
    ASSERT_TRUE(view);
    GiveModel(view, {WAVE, CHEER});
    Show(view, IAgentView::ACTION_EMOTE, WAVE, CHAR_EMOTE_LOOP);
    EXPECT_EQ(view->m_play.animation, 13u);
    EXPECT_EQ(view->m_play.seqName, WAVE);
    Settle(view);
    unsigned triggers = AvTriggerGetCount();
    // 0x18: the same sequence plays on untouched.
    Show(view, IAgentView::ACTION_EMOTE, WAVE, CHAR_EMOTE_LOOP | CHAR_EMOTE_KEEP);
    EXPECT_EQ(view->m_viewFlags & (CHAR_VIEW_SEQ_RESTART | CHAR_VIEW_SEQ_CHANGED), 0u);
    EXPECT_EQ(AvTriggerGetCount(), triggers);
    // 0x10 alone re-applies the sequence's playback.
    Show(view, IAgentView::ACTION_EMOTE, WAVE, CHAR_EMOTE_LOOP);
    EXPECT_NE(view->m_viewFlags & CHAR_VIEW_SEQ_RESTART, 0u);
    Settle(view);
    // 0x18 with another sequence starts it; a one-shot emote is animation 12.
    Show(view, IAgentView::ACTION_EMOTE, CHEER, CHAR_EMOTE_LOOP | CHAR_EMOTE_KEEP);
    EXPECT_EQ(view->m_play.seqName, CHEER);
    Show(view, IAgentView::ACTION_EMOTE, WAVE, 0);
    EXPECT_EQ(view->m_play.animation, 12u);
    // A sequence the model lacks plays the current animation instead.
    Show(view, IAgentView::ACTION_EMOTE, MISSING, 0);
    EXPECT_EQ(view->m_play.animation, CharAnimCurrent(view));
    // Above the emotes' priority (dead) nothing is shown.
    view->m_play.animation = 61;
    Show(view, IAgentView::ACTION_EMOTE, WAVE, 0);
    EXPECT_EQ(view->m_play.animation, 61u);
}

// A dance of profession 7 with 0x2 brings one partner, kept by a second dance; the dance is
// plain without a partner or prop to go with it.
TEST_F(AvCharEmoteTest, ADanceBringsOnePartnerAndPlainDancesOtherwise) {
    CCharView* view = Char(3, Class(2, 7));
    ASSERT_TRUE(view);
    GiveModel(view, {CHAR_EMOTE_DANCE, CHAR_EMOTE_PLAIN_DANCE});
    Show(view, IAgentView::ACTION_EMOTE, CHAR_EMOTE_DANCE, CHAR_EMOTE_PARTNER);
    EXPECT_EQ(view->m_play.seqName, CHAR_EMOTE_DANCE);
    EXPECT_NE(view->m_viewFlags & CHAR_VIEW_DANCER, 0u);
    EXPECT_EQ(CharEmoteDancerCount(), 1u);
    ASSERT_EQ(AvGhostGetActiveCount(), 1u);
    Vec3 at = AvGhostGetPosition(AvGhostGetActive(0));
    EXPECT_FLOAT_EQ(at.x, view->m_position.x);
    EXPECT_FLOAT_EQ(at.y, view->m_position.y);
    // Again, keeping the partner: still one.
    Show(view, IAgentView::ACTION_EMOTE, CHAR_EMOTE_DANCE, CHAR_EMOTE_PARTNER | CHAR_EMOTE_KEEP);
    EXPECT_EQ(CharEmoteDancerCount(), 1u);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
    // Again without keeping it: the old one goes, one new comes.
    Show(view, IAgentView::ACTION_EMOTE, CHAR_EMOTE_DANCE, CHAR_EMOTE_PARTNER);
    EXPECT_EQ(CharEmoteDancerCount(), 1u);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
    // A dance with nothing to allow it is plain, and the partner goes.
    Show(view, IAgentView::ACTION_EMOTE, CHAR_EMOTE_DANCE, 0);
    EXPECT_EQ(view->m_play.seqName, CHAR_EMOTE_PLAIN_DANCE);
    EXPECT_EQ(CharEmoteDancerCount(), 0u);
    EXPECT_EQ(AvGhostGetActiveCount(), 0u);
    EXPECT_EQ(view->m_viewFlags & CHAR_VIEW_DANCER, 0u);
    // Of another profession the partner flag allows nothing.
    CCharView* other = Char(4, Class(3, 3));
    ASSERT_TRUE(other);
    GiveModel(other, {CHAR_EMOTE_DANCE, CHAR_EMOTE_PLAIN_DANCE});
    Show(other, IAgentView::ACTION_EMOTE, CHAR_EMOTE_DANCE, CHAR_EMOTE_PARTNER);
    EXPECT_EQ(other->m_play.seqName, CHAR_EMOTE_PLAIN_DANCE);
    EXPECT_EQ(CharEmoteDancerCount(), 0u);
}

// Props and the partner stay while the emote animation (12 or 13) plays, and go after.
TEST_F(AvCharEmoteTest, PropsAndPartnerGoOnceTheEmoteEnds) {
    struct Case {
        const char* what;
        uint32_t profession;
        uint32_t sequence, flags;
        int32_t linkType;  // -1: none
        bool dancer;
    } cases[] = {
        {"a dance prop", 4, WAVE, CHAR_EMOTE_PROP, CHAR_LINK_DANCE_PROP, false},
        {"no prop with the dance", 4, CHAR_EMOTE_DANCE, CHAR_EMOTE_PROP, -1, false},
        {"a hand prop", 9, CHAR_EMOTE_DANCE, CHAR_EMOTE_HAND_PROP, CHAR_LINK_AURA, false},
        {"a partner", 8, CHAR_EMOTE_DANCE, CHAR_EMOTE_PARTNER | CHAR_EMOTE_LOOP, -1, true},
    };
    uint32_t agent = 10, number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCharView* view = Char(agent++, Class(number++, c.profession));
        ASSERT_TRUE(view);
        GiveModel(view, {WAVE, CHAR_EMOTE_DANCE, CHAR_EMOTE_PLAIN_DANCE});
        Show(view, IAgentView::ACTION_EMOTE, c.sequence, c.flags);
        if (c.linkType >= 0) {
            EXPECT_EQ(CharViewLinkCount(view, c.linkType), 1u);
            EXPECT_NE(view->m_viewFlags & CHAR_VIEW_EMOTE_PROP, 0u);
        } else {
            EXPECT_EQ(view->m_viewFlags & CHAR_VIEW_EMOTE_PROP, 0u);
        }
        EXPECT_EQ(CharEmoteDancerCount(), c.dancer ? 1u : 0u);
        CharViewEmoteRefresh(view);  // still in the emote: kept
        EXPECT_EQ(CharEmoteDancerCount(), c.dancer ? 1u : 0u);
        if (c.linkType >= 0) {
            EXPECT_EQ(CharViewLinkCount(view, c.linkType), 1u);
        }
        CharAnimPlay(view, 2);
        view->m_play.animation = 2;
        CharViewEmoteRefresh(view);
        EXPECT_EQ(view->m_viewFlags & (CHAR_VIEW_EMOTE_PROP | CHAR_VIEW_DANCER), 0u);
        EXPECT_EQ(CharEmoteDancerCount(), 0u);
        if (c.linkType >= 0) {
            EXPECT_EQ(CharViewLinkCount(view, c.linkType), 0u);
        }
    }
    // A view that goes while dancing takes its partner along.
    CCharView* view = Char(agent, Class(number, 7));
    ASSERT_TRUE(view);
    GiveModel(view, {CHAR_EMOTE_DANCE});
    Show(view, IAgentView::ACTION_EMOTE, CHAR_EMOTE_DANCE, CHAR_EMOTE_PARTNER);
    ASSERT_EQ(CharEmoteDancerCount(), 1u);
    Drop(view);
    AvRemoveCharView(agent);
    EXPECT_EQ(CharEmoteDancerCount(), 0u);
    EXPECT_EQ(AvGhostGetActiveCount(), 0u);
}

TEST_F(AvCharEmoteTest, TheEmoteTablesPickSequencesLevelClassesAndProps) {
    const struct {
        uint32_t level, expected;
    } levels[] = {{0, 0}, {3, 0}, {5, 0}, {6, 1}, {9, 2}, {12, 3}, {15, 4}, {20, 4}, {0xFFFFFFFF, 4}};
    for (const auto& c : levels)
        EXPECT_EQ(CharEmoteLevelClass(c.level), c.expected) << c.level;
    const struct {
        uint32_t profession;
        bool second;
        uint32_t sequence;
    } professions[] = {{1, true, 0x3730e013}, {1, false, 0x3730e023}, {3, false, 0x51a96ba6},
                       {9, true, 0xd18c4b39}, {9, false, 0xd18c4b3a}, {10, false, 0xd559e6f2},
                       {0, true, 0x3730e023}, {11, false, 0x3730e023}};
    for (const auto& c : professions)
        EXPECT_EQ(CharEmoteProfessionSequence(c.profession, c.second), c.sequence) << c.profession;
    EXPECT_EQ(CharEmoteDanceProp(1), 144781u);
    EXPECT_EQ(CharEmoteDanceProp(10), 275021u);
    EXPECT_EQ(CharEmoteDanceProp(0), 144780u);
    EXPECT_EQ(CharEmoteDanceProp(12), 144780u);
}

// The profession emote plays its profession's sequence, and the three emotes with effects ask
// for their effect models.
TEST_F(AvCharEmoteTest, EmotesPlayTheirSequencesAndAskForTheirEffects) {
    CCharView* view = Char(3, Class(4, 3));
    ASSERT_TRUE(view);
    GiveModel(view, {0x51a96ba6, WAVE});
    unsigned pending = Effects();
    Show(view, IAgentView::ACTION_PROFESSION_EMOTE, 0, 0);
    EXPECT_EQ(view->m_play.animation, 12u);
    EXPECT_EQ(view->m_play.seqName, 0x51a96ba6u);
    EXPECT_EQ(Effects(), pending) << "no effect index, no effect";
    Show(view, IAgentView::ACTION_PROFESSION_EMOTE, 0, 7);
    EXPECT_EQ(Effects(), pending + 1);
    view->m_play.animation = 2;
    Show(view, IAgentView::ACTION_EMOTE_INTENSITY, WAVE, 20);
    EXPECT_EQ(view->m_play.seqName, WAVE);
    EXPECT_EQ(Effects(), pending + 2) << "every level has an effect";
    Show(view, IAgentView::ACTION_EMOTE_EFFECT, MISSING, 0);
    EXPECT_EQ(Effects(), pending + 2);
    Show(view, IAgentView::ACTION_EMOTE_EFFECT, MISSING, 99);
    EXPECT_EQ(Effects(), pending + 3);
    EXPECT_EQ(view->m_play.seqName, WAVE) << "a missing sequence plays nothing new";
}

// A pick-up plays animation 33 and tells the item views at its event 1 (0.4 s).
TEST_F(AvCharEmoteTest, APickUpPlaysItsAnimationAndSchedulesItsMoment) {
    CCharView* view = Char(3, Class(5, 1));
    ASSERT_TRUE(view);
    uint32_t id, index;
    GiveModel(view, {});
    // The set's pick-up sequence for the stance.
    ASSERT_FALSE(AvCharAnimChoose(view->m_play.animSet, view->m_play.stance, 33, &id, &index));
    GiveModel(view, {AvSeqVariantId(CHAR_ANIM_ROWS[33].code, AvCharAnimStanceLetter(0))});
    double now = AvTriggerGetClock();
    Show(view, IAgentView::ACTION_PICK_UP, 0, 0);
    EXPECT_EQ(view->m_play.animation, 33u);
    IAgentView::CTrigger* moment = CharAnimFindPending(view, IAgentView::TRIGGER_TYPE_PICK_UP);
    ASSERT_TRUE(moment);
    EXPECT_NEAR(moment->priority.m_time - now, 0.4, 1e-3);
    // Above its priority the animation stays, the moment comes at once.
    CharAnimCancelKind(view, IAgentView::TRIGGER_TYPE_PICK_UP);
    view->m_play.animation = 61;
    view->m_play.seqIndex = CHAR_SEQ_INDEX_NONE;
    Show(view, IAgentView::ACTION_PICK_UP, 0, 0);
    EXPECT_EQ(view->m_play.animation, 61u);
    moment = CharAnimFindPending(view, IAgentView::TRIGGER_TYPE_PICK_UP);
    ASSERT_TRUE(moment);
    EXPECT_NEAR(moment->priority.m_time - now, 0, 1e-6);
}

TEST_F(AvCharEmoteTest, TheSpecialIdlePlaysTheRecordsSequenceOrAnimation16) {
    // Made in the pose: the special idle is started (without a model, as animation 16).
    CharDataSetStatus(3, CHAR_STATUS_SPECIAL_POSE, false);
    CCharView* view = Char(3, Class(6, 1));
    ASSERT_TRUE(view);
    EXPECT_NE(view->m_viewFlags & CHAR_VIEW_SPECIAL_IDLE, 0u);
    EXPECT_EQ(view->m_play.animation, 16u);
    struct Case {
        uint8_t index;
        bool modelHasIt;
        uint32_t sequence;  // 0: animation 16's own
    } cases[] = {{1, true, FIRST_SPECIAL_IDLE}, {1, false, 0}, {0, true, 0}, {6, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GiveModel(view, c.modelHasIt ? std::vector<uint32_t>{FIRST_SPECIAL_IDLE} : std::vector<uint32_t>{WAVE});
        view->m_dataVisible.specialIdle = c.index;
        view->m_play.animation = 2;
        view->m_play.animFlags = 0;
        view->m_viewFlags &= ~CHAR_VIEW_SPECIAL_IDLE;
        CharViewStartSpecialIdle(view);
        EXPECT_NE(view->m_viewFlags & CHAR_VIEW_SPECIAL_IDLE, 0u);
        EXPECT_EQ(view->m_play.animation, 16u);
        if (c.sequence)
            EXPECT_EQ(view->m_play.seqName, c.sequence);
        else
            EXPECT_NE(view->m_play.seqName, FIRST_SPECIAL_IDLE);
    }
}

TEST_F(AvCharEmoteTest, ScriptedSequencesAreRefusedWhileDeadAndEndedByTheScript) {
    CCharView* view = Char(3, Class(7, 1));
    ASSERT_TRUE(view);
    GiveModel(view, {WAVE});
    view->m_play.animation = 2;
    EXPECT_EQ(CharViewPlayScripted(view, MISSING, true, 0), -1);
    EXPECT_EQ(CharViewPlayScripted(view, WAVE, true, 0), (int64_t)WAVE);
    EXPECT_EQ(view->m_play.animation, 60u);
    CharViewEndScripted(view);
    EXPECT_EQ(view->m_play.animation, CharAnimCurrent(view));
    EXPECT_EQ(CharViewPlayScripted(view, WAVE, false, 0), (int64_t)WAVE);
    EXPECT_EQ(view->m_play.animation, 59u);
    CharViewEndScripted(view);  // only the looping one ends so
    EXPECT_EQ(view->m_play.animation, 59u);
    // Dead (or dying): refused with the current animation's priority.
    for (uint32_t animation : {61u, 62u}) {
        view->m_play.animation = animation;
        EXPECT_EQ(CharViewPlayScripted(view, WAVE, true, 0), (int64_t)CharAnimPriority(animation));
        EXPECT_EQ(view->m_play.animation, animation);
    }
    // Through the script calls.
    view->m_play.animation = 2;
    AvCharPlayScripted(3, WAVE, true, 0);
    EXPECT_EQ(view->m_play.animation, 60u);
    AvCharEndScripted(3);
}

}  // namespace
