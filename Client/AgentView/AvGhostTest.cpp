// Ghost effect models over the real triggers and model files: their lifetimes and two-step
// end, the record recycling, facing, following and water placement; and the character effects
// that wait for their model files.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Client/AgentView/AvTrigger.h"
#include "Engine/Model/ModelEffectAnim.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelSeq.h"

#include <gtest/gtest.h>

#include <chrono>
#include <math.h>
#include <thread>

namespace {

constexpr uint32_t PLAIN_FILE = 0x6731;   // a 2 s sequence, no particles
constexpr uint32_t CLOUD_FILE = 0x6732;   // a 2 s sequence and an emitter
constexpr uint32_t LATE_FILE = 0x6733;    // like the plain one, read only when asked for
constexpr uint32_t KEYED_FILE = 0x6734;   // with an attachment key
constexpr uint32_t BEAM_KEYED_FILE = 0x6735;  // with an attachment key and the beam geometry flag
constexpr uint32_t SEQUENCE = 0x1234;
constexpr uint32_t HAND = 0x68616e64;

class AvGhostTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        ASSERT_NO_FATAL_FAILURE(Write(PLAIN_FILE, false, 0, 0));
        ASSERT_NO_FATAL_FAILURE(Write(CLOUD_FILE, true, 0, 0));
        ASSERT_NO_FATAL_FAILURE(Write(KEYED_FILE, false, HAND, 0));
        ASSERT_NO_FATAL_FAILURE(Write(BEAM_KEYED_FILE, false, HAND, 0x200));
        for (uint32_t file : {PLAIN_FILE, CLOUD_FILE, KEYED_FILE, BEAM_KEYED_FILE})
            ASSERT_TRUE(Preload(file));
    }
    static void Write(uint32_t file, bool cloud, uint32_t attachKey, uint32_t geometryFlags) {
        TestModelGeometry g = ModelTestBoxes(1);
        g.classFlags |= geometryFlags;
        TestModelSkeleton s;
        s.attachKey = attachKey;
        s.sequences = {ModelFileSequence{0, SEQUENCE, 0, 200000, 0, 0, 0, 0}};
        std::string geometry;
        if (cloud) {
            g.clouds = {TestModelCloud{0, 0, 1, {TestModelEmitter{0, 0}}, 0}};
            geometry = g.Chunk();
            ModelTestLiveClouds(&geometry, g);
            s.actionPoints = {{1, {0, 0, 0}, 0, 0}};
        } else {
            geometry = g.Chunk();
        }
        ASSERT_TRUE(TestModelWriteArchive(
            file, 2,
            TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY, geometry}, {MODEL_CHUNK_SKELETON, s.Chunk()}})));
    }
    static bool Preload(uint32_t file) {
        std::u16string path = PathOf(file);
        for (int i = 0; i < 2000 && !ModelPreload(path.c_str()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ModelPreload(path.c_str()) == 1;
    }
    static HModel Model(uint32_t file) { return ModelCreate(PathOf(file).c_str(), {0, 0, 0}, 2, nullptr); }
    // One frame: the triggers, then the ghosts' update; the frame's handles closed as the
    // drawing would.
    static void Frame(float dt) {
        AvTriggerTick(dt);
        TArray<HGrModel> models;
        AvGhostUpdateAll(dt, &models);
        for (unsigned i = 0; i < models.Count(); ++i)
            HandleClose(models[i]);
    }
    CCharView* Char(uint32_t agent, float x, float y) {
        CreateAgent(agent, x, y);
        AvCreateCharView(agent, 0x20000001);
        return static_cast<CCharView*>(AvGetCharView(agent));
    }
    static inline int s_ended = 0;
    static void CountEnd(AvGhost*) { ++s_ended; }
};

// Lifetime 0 over a 2 s sequence: the callback at 2 s; without particles the ghost goes at
// once, with live particles only once they have died.
TEST_F(AvGhostTest, OnePlayEndsAtTheSequenceEndAndWaitsForParticles) {
    for (uint32_t file : {PLAIN_FILE, CLOUD_FILE}) {
        SCOPED_TRACE(file);
        s_ended = 0;
        HModel model = Model(file);
        ASSERT_TRUE(model);
        AvGhost* ghost = AvGhostCreateAtPoint(model, SEQUENCE, 0, {10, 10, 0}, 0);
        HandleClose(model);
        ASSERT_TRUE(ghost);
        AvGhostSetEndCallback(ghost, CountEnd);
        for (int i = 0; i < 19; ++i)
            Frame(0.1f);
        EXPECT_EQ(s_ended, 0) << "1.9 s";
        EXPECT_EQ(AvGhostGetActiveCount(), 1u);
        Frame(0.11f);
        EXPECT_EQ(s_ended, 1) << "2.01 s";
        if (file == PLAIN_FILE) {
            EXPECT_EQ(AvGhostGetActiveCount(), 0u) << "no particles: destroyed at once";
            continue;
        }
        ASSERT_EQ(AvGhostGetActiveCount(), 1u) << "its particles live on";
        EXPECT_TRUE(AvGhostGetFlags(ghost) & GHOST_FLAG_ENDING);
        for (int i = 0; i < 100 && AvGhostGetActiveCount(); ++i)
            Frame(0.1f);
        EXPECT_EQ(AvGhostGetActiveCount(), 0u) << "gone once the particles died";
        EXPECT_EQ(s_ended, 1);
    }
}

// A sequence the model lacks plays its first: one play still lasts that sequence's 2 s; an
// infinite lifetime schedules nothing.
TEST_F(AvGhostTest, AMissingSequencePlaysTheFirstAndInfinityLivesOn) {
    HModel model = Model(PLAIN_FILE);
    AvGhost* once = AvGhostCreateAtPoint(model, 0xdead, 0, {0, 0, 0}, 0);
    AvGhost* forever = AvGhostCreateAtPoint(model, SEQUENCE, INFINITY, {0, 0, 0}, 0);
    HandleClose(model);
    ASSERT_TRUE(once && forever);
    Frame(1.9f);
    EXPECT_EQ(AvGhostGetActiveCount(), 2u);
    Frame(0.2f);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
    EXPECT_EQ(AvGhostGetActive(0), forever);
    for (int i = 0; i < 20; ++i)
        Frame(1);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
    AvGhostEndAfter(forever, 0.5f);
    Frame(0.6f);
    EXPECT_EQ(AvGhostGetActiveCount(), 0u);
}

// A ghost ended between passes is not handed out again before the next update.
TEST_F(AvGhostTest, AnEndedRecordWaitsForTheNextUpdate) {
    HModel model = Model(PLAIN_FILE);
    AvGhost* first = AvGhostCreateAtPoint(model, SEQUENCE, INFINITY, {0, 0, 0}, 0);
    AvGhostDestroy(first);
    AvGhost* second = AvGhostCreateAtPoint(model, SEQUENCE, INFINITY, {0, 0, 0}, 0);
    EXPECT_NE(second, first) << "recycled in the same pass";
    Frame(0.1f);
    AvGhost* third = AvGhostCreateAtPoint(model, SEQUENCE, INFINITY, {0, 0, 0}, 0);
    EXPECT_EQ(third, first) << "recycled after the update";
    HandleClose(model);
}

TEST_F(AvGhostTest, FacingFollowingBeamsAndWater) {
    CCharView* a = Char(1, 100, 100);
    CCharView* b = Char(2, 200, 100);
    ASSERT_TRUE(a && b);
    HModel model = Model(PLAIN_FILE);
    // Facing the target, then a set facing ends it.
    AvGhost* facing = AvGhostCreateAtPoint(model, SEQUENCE, INFINITY, {100, 200, 0}, 0);
    AvGhostFaceAgent(facing, 2);
    Frame(0.1f);
    Vec2 f = AvGhostGetFacing(facing);
    EXPECT_NEAR(f.x, 0.7071f, 0.01f);
    EXPECT_NEAR(f.y, -0.7071f, 0.01f);
    AvGhostSetFacing(facing, {0, 1});
    Frame(0.1f);
    EXPECT_FALSE(AvGhostGetFlags(facing) & GHOST_FLAG_FACE_TARGET);
    EXPECT_EQ(AvGhostGetFacing(facing).y, 1);

    // A beam whose target has no view stands on its follower like a plain follower.
    AvGhost* beam = AvGhostCreateAtAgent(model, SEQUENCE, INFINITY, 1, 0);
    AvGhostFollowAgent(beam, 1);
    AvGhostSetBeamTarget(beam, 99);
    Frame(0.1f);
    EXPECT_EQ(AvGhostGetPosition(beam).x, a->m_position.x);
    EXPECT_EQ(AvGhostGetPosition(beam).y, a->m_position.y);
    EXPECT_EQ(AvGhostGetPosition(beam).z, a->m_position.z);

    // A water ghost at the water height less 0.5, found by its agent until it ends.
    AvGhost* water = AvGhostCreateAtAgent(model, SEQUENCE, INFINITY, 2, GHOST_FLAG_WATER_EFFECT);
    AvGhostFollowAgent(water, 2);
    Frame(0.1f);
    EXPECT_EQ(AvGhostGetPosition(water).z, MapGetWaterHeight() - 0.5f);
    EXPECT_EQ(AvGhostGetPosition(water).x, b->m_position.x);
    EXPECT_EQ(AvGhostFindByAgent(2), water);
    AvGhostEndAfter(water, 1);
    EXPECT_EQ(AvGhostFindByAgent(2), nullptr);

    // Centred on the body and on the water at once is refused.
    EXPECT_EQ(AvGhostCreateAtPoint(model, SEQUENCE, 0, {0, 0, 0}, GHOST_FLAG_CENTER_ON_BODY | GHOST_FLAG_WATER_EFFECT),
              nullptr);
    HandleClose(model);
}

// A loaded effect file is a ghost in the same frame; one still being read waits, and the poll
// that finds it read shows it on the same character.
TEST_F(AvGhostTest, EffectsWaitForTheirFiles) {
    CCharView* a = Char(1, 100, 100);
    ASSERT_TRUE(a);
    CharViewPlayEffectFile(a, PLAIN_FILE, 0);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
    EXPECT_EQ(PendingGhostCount(), 0u);
    AvGhost* shown = AvGhostGetActive(0);
    EXPECT_EQ(AvGhostGetPosition(shown).x, 100);

    ASSERT_NO_FATAL_FAILURE(Write(LATE_FILE, false, 0, 0));
    CharViewPlayEffectFile(a, LATE_FILE, 0);
    // Still being read, it waits; the I/O threads may already have read it, and then it shows.
    EXPECT_EQ(PendingGhostCount() + AvGhostGetActiveCount(), 2u);
    for (int i = 0; i < 2000 && PendingGhostCount(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PendingGhostPoll();
    }
    EXPECT_EQ(PendingGhostCount(), 0u);
    ASSERT_EQ(AvGhostGetActiveCount(), 2u);
    EXPECT_EQ(AvGhostGetPosition(AvGhostGetActive(1)).x, a->m_position.x);
    EXPECT_EQ(AvGhostGetPosition(AvGhostGetActive(1)).y, a->m_position.y);
}

// A destroyed character takes its waiting effects and those aimed at it.
TEST_F(AvGhostTest, ADestroyedCharacterTakesItsWaitingEffects) {
    CCharView* a = Char(1, 100, 100);
    CCharView* b = Char(2, 200, 100);
    CCharView* c = Char(3, 300, 100);
    ASSERT_TRUE(a && b && c);
    // The I/O threads may read a new file before its effect asks: then it shows at once, and
    // the test goes again with files of its own until all three wait.
    for (uint32_t attempt = 0; attempt < 8 && PendingGhostCount() != 3; ++attempt) {
        for (int i = 0; i < 2000 && PendingGhostCount(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            PendingGhostPoll();
        }
        const uint32_t first = 0x6740 + 3 * attempt;
        for (uint32_t file : {first, first + 1, first + 2})
            ASSERT_NO_FATAL_FAILURE(Write(file, false, 0, 0));
        CharViewPlayEffectFile(a, first, 0);      // a's own
        CharViewPlayEffectFile(b, first + 1, 1);  // b's, aimed at a
        CharViewPlayEffectFile(c, first + 2, 2);  // c's, aimed at b
    }
    ASSERT_EQ(PendingGhostCount(), 3u);
    AvRemoveCharView(1);
    ASSERT_EQ(AvGetCharView(1), nullptr);
    EXPECT_EQ(PendingGhostCount(), 1u) << "c's effect, aimed at b, waits on";
}

// An effect with an attachment key is linked to the character's model; with the beam geometry
// flag it stays a ghost.
TEST_F(AvGhostTest, KeyedEffectsLinkUnlessBeams) {
    CCharView* a = Char(1, 100, 100);
    ASSERT_TRUE(a);
    HModel body = Model(PLAIN_FILE);
    a->SetModel(body);
    HandleClose(body);
    CharViewPlayEffectFile(a, KEYED_FILE, 0);
    EXPECT_EQ(AvGhostGetActiveCount(), 0u) << "linked";
    CharViewPlayEffectFile(a, BEAM_KEYED_FILE, 0);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u) << "a beam stays free";
}

}  // namespace

namespace {

// From a file: refused while it is still being read unless told not to wait; an unknown colour
// from a data row leaves the ghost as drawn, logged.
TEST_F(AvGhostTest, FilesAndColours) {
    ASSERT_NO_FATAL_FAILURE(Write(0x6760, false, 0, 0));
    std::u16string path = PathOf(0x6760);
    // A file already read (a repeated run) has nothing to wait for.
    if (!ModelPreload(path.c_str())) {
        EXPECT_EQ(AvGhostCreateFromFile(path.c_str(), SEQUENCE, 0, {0, 0, 0}, 0), nullptr) << "still being read";
    }
    AvGhost* ghost = AvGhostCreateFromFile(path.c_str(), SEQUENCE, 0, {0, 0, 0}, GHOST_FLAG_NO_PRELOAD);
    ASSERT_TRUE(ghost);
    m_log.Read();
    AvGhostSetColor(ghost, 99);
    bool logged = false;
    for (const std::string& line : m_log.ReadErrors())
        logged |= line.find("colour 99") != std::string::npos;
    EXPECT_TRUE(logged);
    AvGhostSetColor(ghost, 3);  // a model without blit textures takes none
    Frame(0.1f);
    EXPECT_EQ(AvGhostGetActiveCount(), 1u);
}

}  // namespace
