// Agent sounds through the sound front on the recording device: the hit-rate window and the
// crowd sound, the target bit a hit sounds for, the tables a hit falls back to, footstep keys,
// the armour sounds the channel preference lets through and the flight sound's variable. A
// file a play asks for shows as the cache's entry of its name.

#include "Client/AgentView/AvSound.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Random.h"
#include "Client/AgentView/AvTrigger.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Sound/SndCache.h"
#include "Tests/Support/TestSndFrame.h"

#include <set>
#include <string>

namespace {

class AvSoundTest : public TestSndFrame {
protected:
    AvSoundTest() : TestSndFrame("AvSoundTest"), m_prop(PropContextCreate(0)) {
        // The random choices come from the context's generator, seeded.
        PropContextSet(m_prop);
        RandomSetSeeds(7, 11);
        AvTriggerResetClock();
        AvSoundStartup();
    }
    ~AvSoundTest() override {
        AvSoundShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
    }
    // Entries are told apart by name and by whether they play in the world.
    static bool Asked(uint32_t fileId) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileId);
        return ISndCacheFind(path, SND_FLAG_3D) != nullptr;
    }
    PropContext* m_prop;
    const SndVector m_at = {10, 20, 0};
};

// Hits counted in 1.5-second buckets, four of them: sixteen within 6 seconds pass the crowd's
// fifteen; older buckets drop out; a pause of 12 seconds starts afresh.
TEST_F(AvSoundTest, TheHitRateWindowCountsTheLastSixSeconds) {
    unsigned total = 0;
    for (int i = 0; i < 16; ++i)
        total = AvSoundCountHit(i * 0.37);
    EXPECT_EQ(total, 16u);
    // At 7.5 s the buckets from 0 s and 1.5 s have gone: the hits from 3 s on stay.
    unsigned kept = 0;
    for (int i = 0; i < 16; ++i)
        kept += i * 0.37 >= 3.0;
    EXPECT_EQ(AvSoundCountHit(7.5), kept + 1);
    EXPECT_EQ(AvSoundCountHit(7.5 + 12.0), 1u) << "a long pause restarts the window";
}

// The crowd cheers only past fifteen hits in the window, and only for kinds that have a crowd.
TEST_F(AvSoundTest, TheCrowdSoundsOnlyAfterManyHits) {
    for (int i = 0; i < 15; ++i)
        AvSoundPlayHit(nullptr, 2, 0x1, &m_at, 0, false, false, false);
    EXPECT_FALSE(Asked(AvSoundCrowdFile(2)));
    for (int i = 0; i < 60; ++i)
        AvSoundPlayHit(nullptr, 2, 0x1, &m_at, 0, false, false, false);
    EXPECT_TRUE(Asked(AvSoundCrowdFile(2)));
    EXPECT_TRUE(Asked(AvSoundTableFile(2, 0x1)));
    EXPECT_EQ(AvSoundCrowdFile(1), 0u);
    EXPECT_EQ(AvSoundCrowdFile(7), 35027u);
}

TEST_F(AvSoundTest, OneTargetBitIsChosen) {
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(AvSoundChooseTarget(0x40), 0x40u);
    std::set<uint32_t> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(AvSoundChooseTarget(0x1 | 0x8 | 0x200));
    EXPECT_EQ(seen, (std::set<uint32_t>{0x1, 0x8, 0x200}));
}

// A kind-0 hit takes the model's own sounds; without them it sounds as kind 3. Kinds past the
// table have their default file.
TEST_F(AvSoundTest, HitsFallBackToTheirTables) {
    AvSoundPlayHit(nullptr, 0, 0x4, &m_at, 0, true, true, false);
    EXPECT_TRUE(Asked(78981)) << "kind 3, bit 0x4";
    AvSoundPlayHit(nullptr, 9, 0x4, &m_at, 0, false, false, true);
    EXPECT_TRUE(Asked(107746)) << "kind 9's default";
    const struct {
        unsigned kind;
        uint32_t bit, file;
    } cases[] = {{1, 0x1, 79815}, {1, 0x200, 79839}, {4, 0x10, 175272}, {7, 0x100, 175320}, {8, 0x1, 111858},
                 {14, 0x2, 111860}, {0, 0x1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AvSoundTableFile(c.kind, c.bit), c.file) << c.kind << " " << c.bit;
    const struct {
        uint32_t damageType;
        unsigned kind;
    } kinds[] = {{3, 9}, {4, 12}, {5, 13}, {6, 8}, {7, 10}, {13, 10}, {8, 14}, {11, 11}, {0, 3}, {99, 3}};
    for (const auto& k : kinds)
        EXPECT_EQ(AvSoundKindFromDamageType(k.damageType), k.kind) << k.damageType;
}

TEST_F(AvSoundTest, FootstepKeysByTileClassAndFoot) {
    const struct {
        unsigned footstepClass, tileType, foot;
        uint32_t key;
    } cases[] = {
        {1, 1, 0, 0xd5197425}, {1, 1, 1, 0xd51974af}, {1, 2, 0, 0x3634eaa8}, {1, 2, 1, 0x3634eb32},
        {0, 1, 0, 0xd5197425 + 2 * 0x8a}, {2, 1, 0, 0xd5197425 + 2 * 0x8a}, {1, 12, 1, 0x3634eb32},
        {1, 13, 0, 0}, {1, 0, 0, 0}, {11, 1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AvSoundFootstepKey(c.footstepClass, c.tileType, c.foot), c.key)
            << c.footstepClass << " " << c.tileType << " " << c.foot;
    // Without a model there is no file to play, and nothing is asked for.
    unsigned before = SndCacheGetEntryCount();
    AvSoundPlayFootstep(nullptr, 0, 1, 1, &m_at, false);
    EXPECT_EQ(SndCacheGetEntryCount(), before);
}

// The armour sounds: none at preference 0, only the raised ones at 1, all from 2.
TEST_F(AvSoundTest, TheChannelPreferenceLetsArmourSoundsThrough) {
    const struct {
        int preference;
        bool plain, raised;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {4, true, true}};
    for (const auto& c : cases) {
        SndSetChannelsPref(c.preference);
        EXPECT_EQ(AvSoundArmourAllowed(false), c.plain) << c.preference;
        EXPECT_EQ(AvSoundArmourAllowed(true), c.raised) << c.preference;
    }
    SndSetChannelsPref(1);
    AvSoundPlayArmour(0, 0x2 | 0x40, &m_at, false);
    EXPECT_FALSE(Asked(230040));
    AvSoundPlayArmour(0, 0x2 | 0x40, &m_at, true);
    EXPECT_TRUE(Asked(230040)) << "0x2 comes before 0x40";
    SndSetChannelsPref(2);
    AvSoundPlayArmour(1, 0x20, &m_at, false);
    EXPECT_TRUE(Asked(230128));
    unsigned before = SndCacheGetEntryCount();
    AvSoundPlayArmour(0, 0x8, &m_at, false);
    AvSoundPlayArmour(2, 0x20, &m_at, false);
    EXPECT_EQ(SndCacheGetEntryCount(), before) << "no armour bit, no such row";
}

TEST_F(AvSoundTest, TheFlightVariableIsAtLeastAHundred) {
    const struct {
        float seconds;
        int32_t value;
    } cases[] = {{0.3f, 100}, {0.25f, 100}, {0.32f, 100}, {0.33f, 110}, {1.22f, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(AvSoundFlightVar(c.seconds), c.value) << c.seconds;
    const SndVector from = {0, 0, 0}, to = {100, 0, 0};
    AvSoundPlayFlight(0.5f, &from, &to, false);
    EXPECT_TRUE(Asked(301114));
    AvSoundPlayImpact(2, 0x40, 1, &m_at, true);
    EXPECT_TRUE(Asked(276806));
}

// Model files carry their sounds as file groups under 32-bit keys: a kind-0 hit takes the
// bit's keys, then the fallback key; a group of several gives one of them at random.
class AvSoundModelTest : public ModelTestFixture {
protected:
    AvSoundModelTest() : ModelTestFixture("AvSoundModelTest", 133801632000000000ull, 1) {}
    void TearDown() override {
        AvSoundShutdown();
        ModelTestFixture::TearDown();
    }
    HModel Model(uint32_t fileId, const std::vector<std::array<uint32_t, 3>>& table, const TestModelNames& names) {
        TestModelSkeleton skeleton;
        skeleton.soundTable = table;
        const TestModelGeometry boxes = ModelTestBoxes(1);
        EXPECT_TRUE(TestModelWriteArchive(fileId, 2, TestModelExpanded(&boxes, &skeleton, names)));
        HModel model = ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, 0, nullptr);
        EXPECT_TRUE(model);
        return model;
    }
};

TEST_F(AvSoundModelTest, ModelSoundGroupsUnderTheirKeys) {
    TestModelNames names;
    names.sounds = {u"hit-crushing.wav", u"fallback.wav", u"pain-a.wav", u"pain-b.wav", u"step.wav"};
    // Sorted by key, as model files keep them.
    HModel model = Model(0x6631,
                         {{0, 0, 0x3002959e}, {1, 0, 0x371374d6}, {2, 0, 0x9d240aa8}, {3, 0, 0x9d240aa8},
                          {4, 0, 0xd5197425}},
                         names);
    ASSERT_TRUE(model);
    auto name = [](const char16_t* file) { return file ? std::u16string(file) : std::u16string(); };
    EXPECT_EQ(name(AvSoundModelHitFile(model, 0x4)), u"hit-crushing.wav") << "bit 2's first key";
    EXPECT_EQ(name(AvSoundModelHitFile(model, 0x1)), u"fallback.wav") << "bit 0 has no key of its own";
    std::set<std::u16string> pains;
    for (int i = 0; i < 100; ++i)
        pains.insert(name(AvSoundPickModelFile(model, 0x9d240aa8)));
    EXPECT_EQ(pains, (std::set<std::u16string>{u"pain-a.wav", u"pain-b.wav"}));
    EXPECT_EQ(name(AvSoundPickModelFile(model, AvSoundFootstepKey(1, 1, 0))), u"step.wav");
    EXPECT_EQ(AvSoundPickModelFile(model, 0x12345678), nullptr);
    HModel bare = Model(0x6632, {}, {});
    ASSERT_TRUE(bare);
    EXPECT_EQ(AvSoundModelHitFile(bare, 0x4), nullptr) << "so the hit falls back to kind 3";
    // Plays with sound off reach no sound, and the model's names stay as they were.
    const SndVector at = {0, 0, 0};
    AvSoundPlayHit(model, 0, 0x4, &at, 0, true, false, false);
    AvSoundPlayModelEvent(model, 2, &at, false);
    EXPECT_EQ(name(AvSoundModelHitFile(model, 0x4)), u"hit-crushing.wav");
    HandleClose(model);
    HandleClose(bare);
}

}  // namespace
