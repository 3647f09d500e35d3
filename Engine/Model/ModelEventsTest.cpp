#include "Engine/Model/ModelEvents.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndSound.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSndScript.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t HAND = 10;
constexpr uint32_t EVENT_FILE = 0x6201;
constexpr uint32_t CHILD_FILE = 0x6202;
constexpr uint32_t BUILD_SPAWN_FILE = 0x6203;

// Each effect's x tells it apart: sequence 0 holds those below 100.
TestModelSkeleton EventSkeleton() {
    TestModelSkeleton s;
    s.actionPoints = {{HAND, {0, 0, 0}, 0, 0}};
    s.sequences = {ModelFileSequence{0, 1, 0, 100000, 0, 0, 0, 0}, ModelFileSequence{0, 2, 100000, 200000, 0, 0, 0, 0}};
    // {time, path index, volume, x, y, z}
    s.sounds = {{0, {2000, 0, 0.5f, 1, 2, 3}},   {0, {5000, 0, 0.5f, 2, 0, 0}},  {0, {5000, 1, 0.5f, 3, 0, 0}},
                {0, {98000, 0, 0.5f, 4, 0, 0}},  {1, {1000, 0, 0.5f, 101, 0, 0}}, {MODEL_SOUND_NO_SEQUENCE, {0, 0, 0.5f, 201, 0, 0}}};
    // {time, {skip, path index}}: absolute ticks.
    s.attachEvents = {{1000, {0, 0}}, {1500, {0, 0}}, {2000, {1, 0}}, {3000, {0, 0}}};
    return s;
}

class ModelEvents : public ModelTestFixture {
protected:
    ModelEvents() : ModelTestFixture("ModelEventsTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        // The mute device keeps sounds and their positions; nothing pumps their reads.
        ISndSetDevice(SndGetMuteDevice());
        ISndThreadStartManual();
        SndVector origin = {0, 0, 0}, north = {0, 1, 0};
        SndSetListener(&origin, &north);
        m_folder = TestMakeTempFolder("ModelEventsTest");
        std::filesystem::create_directories(m_folder / "abs");
        for (const char* name : {"step.mp3", "abs/clap.mp3"})
            std::filesystem::copy_file(std::filesystem::path(MG_MP3_TEST_DATA) / "tone44m.mp3", m_folder / name);
        const TestModelGeometry g = ModelTestBoxes(1);
        const TestModelSkeleton s = EventSkeleton();
        TestModelNames names;
        names.sounds = {Wide(m_folder / "step.mp3"), Wide(m_folder / "abs/clap.mp3")};
        names.attachments = {ModelTestPath(CHILD_FILE)};
        ASSERT_TRUE(TestModelWriteArchive(EVENT_FILE, 2, TestModelExpanded(&g, &s, names)));
        TestModelSkeleton child;
        child.attachKey = HAND;
        ASSERT_TRUE(TestModelWriteArchive(CHILD_FILE, 2, TestModelExpanded(&g, &child)));
    }
    void TearDown() override {
        SndResetState();
        ModelTestFixture::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    static std::u16string Wide(const std::filesystem::path& path) {
        char16_t wide[1024];
        StrUtf8ToUtf16(wide, 1024, path.c_str());
        return wide;
    }
    static HModel Create(uint32_t fileId, uint32_t flags = 0) {
        return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, flags, nullptr);
    }
    static const CSoundImp* Imp(HSound sound) {
        return static_cast<CSoundHandle*>(HandleGetObject(sound, HandleKey("asnd")))->m_sound;
    }
    // The x of every event sound started, in order, and none left.
    static std::vector<int> TakeStarted(CModel* m) {
        std::vector<int> xs;
        for (unsigned i = 0; i < m->m_eventSounds.Count(); ++i) {
            xs.push_back((int)m->m_eventSounds[i].position.x);
            HandleCloseOptional(m->m_eventSounds[i].sound);
        }
        m->m_eventSounds.Clear();
        return xs;
    }
    static unsigned Children(HModel parent) {
        const TArray<CModel*>* c = IModelGet(parent)->m_actionPoints[0].children;
        return c ? c->Count() : 0;
    }

    std::filesystem::path m_folder;
    TestLogLines m_log;
};

}  // namespace

// One advance of the looping sequence 0 from a time: the effects whose times it passed, in
// order. Effects of sequence 1 and of no sequence never fire from it.
TEST_F(ModelEvents, SoundEffectsFireInTheWindowsAPlayStatePasses) {
    HModel model = Create(EVENT_FILE);
    CModel* m = IModelGet(model);
    ASSERT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_BUILT);
    ASSERT_EQ(m->m_sounds.Count(), 1u) << "the effect of no sequence loops with the build";
    const struct {
        const char* what;
        int32_t time, dt;
        std::vector<int> fired;
    } cases[] = {
        {"inside", 0, 3000, {1}},
        {"up to an effect's time", 0, 2000, {}},
        {"from an effect's time", 2000, 1, {1}},
        {"two at one time", 4000, 2000, {2, 3}},
        {"across the loop's end", 97000, 6000, {4, 1}},
        {"past everything", 6000, 90000, {}},
    };
    for (const auto& c : cases) {
        m->m_seqState = {0, c.time, &m->m_skel->sequences[0]};
        AdvancePlay(m, &m->m_seqState, c.dt);
        EXPECT_EQ(TakeStarted(m), c.fired) << c.what;
    }
    HandleClose(model);
}

// A start is placed by the model's placement, takes the clamped volume and the model's
// variables, follows the model, and leaves once its sound has ended.
TEST_F(ModelEvents, EventSoundsStartAtTheirWorldPointAndFollowTheModel) {
    HModel model = Create(EVENT_FILE);
    CModel* m = IModelGet(model);
    ModelSetPositionOnly(model, {100, 200, 300});
    ModelSetSoundVar(model, 7, 70);
    m->m_seqState = {0, 0, &m->m_skel->sequences[0]};
    AdvancePlay(m, &m->m_seqState, 3000);
    ASSERT_EQ(m->m_eventSounds.Count(), 1u);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_HAS_SOUNDS);
    const ModelSoundEntry& entry = m->m_eventSounds[0];
    EXPECT_EQ(entry.position.x, 1.0f);
    EXPECT_EQ(entry.position.z, 3.0f);
    const CSoundImp* imp = Imp(entry.sound);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->GetParams()->position.x, 101.0f);
    EXPECT_EQ(imp->GetParams()->position.y, 202.0f);
    EXPECT_EQ(imp->GetParams()->position.z, 303.0f);
    // The archive's model names its sounds by their own paths.
    EXPECT_EQ(std::u16string(imp->m_entry->GetName()), Wide(m_folder / "step.mp3"));

    ModelSetPositionOnly(model, {-100, 0, 0});
    UpdateSounds(m);
    EXPECT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_HAS_SOUNDS);
    EXPECT_EQ(Imp(m->m_eventSounds[0].sound)->GetParams()->position.x, -99.0f);

    // Ended sounds leave; the build's looping entry keeps the flag on while it lasts.
    SndStop(m->m_eventSounds[0].sound, 0);
    const unsigned handles = HandleGetLiveCount();
    UpdateSounds(m);
    EXPECT_EQ(m->m_eventSounds.Count(), 0u);
    EXPECT_EQ(HandleGetLiveCount(), handles - 1) << "the ended sound's handle is closed";
    EXPECT_EQ(m->m_sounds.Count(), 1u);
    SndStop(m->m_sounds[0].sound, 0);
    UpdateSounds(m);
    EXPECT_EQ(m->m_sounds.Count(), 0u);
    UpdateSounds(m);
    EXPECT_FALSE(m->m_flags & MODEL_INSTANCE_FLAG_HAS_SOUNDS);
    HandleClose(model);
}

// Variables stay sorted by key; a new value replaces the old.
TEST_F(ModelEvents, SoundVariablesAreKeptSortedByKey) {
    HModel model = Create(EVENT_FILE);
    CModel* m = IModelGet(model);
    const std::pair<uint32_t, uint32_t> sets[] = {{30, 1}, {10, 2}, {20, 3}, {10, 4}, {30, 1}, {5, 6}};
    for (const auto& [key, value] : sets)
        ModelSetSoundVar(model, key, value);
    std::vector<std::pair<uint32_t, uint32_t>> vars;
    for (unsigned i = 0; i < m->m_soundVars.Count(); ++i)
        vars.emplace_back(m->m_soundVars[i].key, m->m_soundVars[i].value);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{5, 6}, {10, 4}, {20, 3}, {30, 1}};
    EXPECT_EQ(vars, expected);
    HandleClose(model);
}

// Events in [from, to) of the block spawn transient children at the key their skeleton
// names; one marked skip never. Sounds off leaves the attachments on.
TEST_F(ModelEvents, AttachmentEventsSpawnLinkedChildren) {
    for (const uint32_t flags : {0u, (uint32_t)MODEL_INSTANCE_FLAG_NO_SOUNDS}) {
        HModel model = Create(EVENT_FILE, flags);
        CModel* m = IModelGet(model);
        ModelFireSequenceEvents(m, &m->m_skel->sequences[0], 1000, 2500);
        ASSERT_EQ(Children(model), 2u) << "the event on the lower bound and the next; flags " << flags;
        const CModel* child = (*m->m_actionPoints[0].children)[0];
        EXPECT_TRUE(child->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_1) << "transient";
        EXPECT_EQ(child->GetRefCount(), 1) << "the link alone keeps it";
        EXPECT_EQ(TakeStarted(m).size(), flags ? 0u : 1u) << "the effect at 2000 of sequence 0";
        ModelFireSequenceEvents(m, &m->m_skel->sequences[0], 2500, 3000);
        EXPECT_EQ(Children(model), 2u) << "the upper bound is the next window's";
        ModelFireSequenceEvents(m, &m->m_skel->sequences[0], 3000, 3001);
        EXPECT_EQ(Children(model), 3u);
        HandleClose(model);
    }
    for (const std::string& line : m_log.ReadErrors())
        ADD_FAILURE() << line;
}

// The last event at 2147483647 is spawned by the build, linked for good.
TEST_F(ModelEvents, TheBuildTimeAttachmentIsNotTransient) {
    TestModelSkeleton s = EventSkeleton();
    s.sounds.clear();
    s.attachEvents = {{1000, {0, 0}}, {MODEL_BUILD_EVENT_TIME, {0, 0}}};
    TestModelNames names;
    names.attachments = {ModelTestPath(CHILD_FILE)};
    const TestModelGeometry g = ModelTestBoxes(1);
    ASSERT_TRUE(TestModelWriteArchive(BUILD_SPAWN_FILE, 2, TestModelExpanded(&g, &s, names)));
    HModel model = Create(BUILD_SPAWN_FILE);
    ASSERT_EQ(Children(model), 1u);
    const CModel* child = (*IModelGet(model)->m_actionPoints[0].children)[0];
    EXPECT_FALSE(child->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_1);
    EXPECT_EQ(IModelGet(model)->m_linkedCount, 1u);
    HandleClose(model);
}

// A model read from a file of its own folder joins its relative sound paths to that folder
// and keeps the absolute ones.
TEST_F(ModelEvents, SoundPathsJoinAnOrdinaryModelFilesFolder) {
    const std::filesystem::path file = m_folder / "walker.mdl";
    const TestModelGeometry g = ModelTestBoxes(1);
    TestModelSkeleton s = EventSkeleton();
    s.attachEvents.clear();
    TestModelNames names;
    names.sounds = {u"step.mp3", Wide(m_folder / "abs/clap.mp3")};
    TestWriteFile(file, TestModelExpanded(&g, &s, names));
    HModel model = ModelCreate(Wide(file).c_str(), {0, 0, 0}, 0, nullptr);
    CModel* m = IModelGet(model);
    ASSERT_TRUE(m->m_flags & MODEL_INSTANCE_FLAG_BUILT);
    m->m_seqState = {0, 4000, &m->m_skel->sequences[0]};
    AdvancePlay(m, &m->m_seqState, 2000);
    ASSERT_EQ(m->m_eventSounds.Count(), 2u);
    std::vector<std::u16string> played;
    for (unsigned i = 0; i < 2; ++i) {
        const CSoundImp* imp = Imp(m->m_eventSounds[i].sound);
        ASSERT_NE(imp, nullptr) << i;
        // The folder comes back in the system's own separators.
        std::u16string name = imp->m_entry->GetName();
        std::replace(name.begin(), name.end(), u'\\', u'/');
        played.push_back(name);
    }
    EXPECT_EQ(played[0], Wide(m_folder / "step.mp3"));
    EXPECT_EQ(played[1], Wide(m_folder / "abs/clap.mp3"));
    HandleClose(model);
}

// A variable reaches the sounds playing; setting the value the model already holds does not
// touch them. The script copies its variable 0x10 to global 1 every 100 ms.
TEST_F(ModelEvents, AnUnchangedSoundVariableTouchesNoSound) {
    const std::filesystem::path script = m_folder / "copy.snd";
    TestWriteFile(script, TestSndScriptFile("top: PUSH 0x10; GETLOCAL; PUSH 1; SETGLOBAL; PUSH 100; WAIT; JMP top"));
    TestModelSkeleton s = EventSkeleton();
    s.attachEvents.clear();
    TestModelNames names;
    names.sounds = {Wide(script), Wide(script)};
    const TestModelGeometry g = ModelTestBoxes(1);
    ASSERT_TRUE(TestModelWriteArchive(BUILD_SPAWN_FILE, 2, TestModelExpanded(&g, &s, names)));
    // The sounds' times are the test's clock from the start, which only moves on.
    uint32_t clock = ExeTimeGetMs() + 1000;
    auto step = [&](uint32_t ms) {
        clock += ms;
        ExeTimeTestSetMs(clock);
        SndUpdate();
    };
    step(0);
    HModel model = Create(BUILD_SPAWN_FILE);
    CModel* m = IModelGet(model);
    m->m_seqState = {0, 0, &m->m_skel->sequences[0]};
    AdvancePlay(m, &m->m_seqState, 3000);
    ASSERT_EQ(m->m_eventSounds.Count(), 1u);
    // Files are read on the IO threads: this waits for the read, not for a time.
    const HSound sound = m->m_eventSounds[0].sound;
    for (int i = 0; i < 10000000 && Imp(sound) && !Imp(sound)->GetContext(); ++i) {
        ISndThreadPump();
        step(0);
        std::this_thread::yield();
    }
    ASSERT_TRUE(Imp(sound) && Imp(sound)->GetContext());
    ModelSetSoundVar(model, 0x10, 5);
    step(110);
    EXPECT_EQ(SndGetGlobalVar(1), 5);
    // The sound's own copy changes behind the model's back; the same value again leaves it.
    SndSetScriptVar(sound, 0x10, 9);
    ModelSetSoundVar(model, 0x10, 5);
    step(110);
    EXPECT_EQ(SndGetGlobalVar(1), 9);
    ModelSetSoundVar(model, 0x10, 6);
    step(110);
    EXPECT_EQ(SndGetGlobalVar(1), 6);
    HandleClose(model);
}

