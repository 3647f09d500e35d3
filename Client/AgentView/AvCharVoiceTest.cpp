// A character's voice line over the recording sound device: a second line waits for the first
// to end, an ended line is let go by the view's update, and the mouth follows a metered line.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndSound.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelPreload.h"
#include "Tests/Support/TestSndDevice.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

class AvCharVoiceTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        m_folder = TestMakeTempFolder("AvCharVoiceTest");
        m_clock = ExeTimeGetMs() + 1000;
        ExeTimeTestSetMs(m_clock);
        ISndSetDevice(&m_device);
        ISndThreadStartManual();
        SndSetRolloff(1.5f, 0.3f, 40.0f, 480.0f);
        SndVector origin = {0, 0, 0}, north = {0, 1, 0};
        SndSetListener(&origin, &north);
        ISndCacheSetBudget(0x1000000);
        SndUpdate();
    }
    void TearDown() override {
        AvTestWorld::TearDown();
        SndResetState();
        std::filesystem::remove_all(m_folder);
    }
    std::u16string File(const char* name) {
        std::filesystem::path path = m_folder / name;
        std::filesystem::copy_file(std::filesystem::path(MG_MP3_TEST_DATA) / "tone44m.mp3", path,
                                   std::filesystem::copy_options::overwrite_existing);
        char16_t wide[1024];
        StrUtf8ToUtf16(wide, 1024, path.c_str());
        return wide;
    }
    void Step(uint32_t ms) {
        m_clock += ms;
        ExeTimeTestSetMs(m_clock);
        SndUpdate();
    }
    static TestSndSound* Buffer(HSound sound) {
        CSoundImp* imp = static_cast<CSoundHandle*>(HandleGetObject(sound, HandleKey("asnd")))->m_sound;
        return imp ? TestSndDevice::Of(imp->GetBuffer()) : nullptr;
    }
    void Ready(HSound sound) {
        for (int i = 0; i < 10000000 && SndIsPlaying(sound) && !Buffer(sound); ++i) {
            ISndThreadPump();
            Step(0);
            std::this_thread::yield();
        }
    }
    std::filesystem::path m_folder;
    TestSndDevice m_device;
    uint32_t m_clock = 0;
};

TEST_F(AvCharVoiceTest, ASecondLineWaitsForTheFirst) {
    CreateAgent(1, 100, 100);
    AvCreateCharView(1, 0x20000001);
    CCharView* view = static_cast<CCharView*>(AvGetCharView(1));
    ASSERT_TRUE(view);
    CharViewSpeak(view, File("first.mp3").c_str(), 0);
    HSound first = view->m_voiceSound;
    ASSERT_TRUE(first);
    Ready(first);
    ASSERT_TRUE(SndIsPlaying(first));
    ASSERT_TRUE(Buffer(first));
    CharViewSpeak(view, File("second.mp3").c_str(), 0);
    EXPECT_EQ(view->m_voiceSound, first) << "the first plays on";
    // The first ends: the update lets it go, and the next line starts.
    Buffer(first)->playing = false;
    Step(50);
    CharViewUpdateVoice(view);
    EXPECT_EQ(view->m_voiceSound, nullptr);
    CharViewSpeak(view, File("third.mp3").c_str(), VOICE_FLAG_LIP_SYNC);
    EXPECT_TRUE(view->m_voiceSound);
    EXPECT_TRUE(view->m_lipSyncSound) << "the lip sync follows a metered line";
    CharViewStopLipSync(view);
    EXPECT_EQ(view->m_lipSyncSound, nullptr);
}

// The mouth follows a metered line: while it plays, the update puts the mouth sequence at the
// line's level (at most 1) as the level filter measures the decoded sound.
TEST_F(AvCharVoiceTest, TheMouthFollowsTheLevelOfAMeteredLine) {
    const TestModelGeometry boxes = ModelTestBoxes(1);
    TestModelSkeleton skeleton;
    skeleton.sequences = {ModelFileSequence{0, 1, 0, 100000, 0, 0, 0, 0},
                          ModelFileSequence{0, CHAR_MOUTH_SEQUENCE, 1000, 2000, 0, 0, 0, 0}};
    // The mouth moves the one bone.
    skeleton.deformers = {{CHAR_MOUTH_SEQUENCE, {1}}};
    ASSERT_TRUE(TestModelWriteArchive(0x6770, 2, TestModelExpanded(&boxes, &skeleton)));
    const std::u16string path = PathOf(0x6770);
    for (int i = 0; i < 4000 && !ModelPreload(path.c_str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CreateAgent(1, 100, 100);
    AvCreateCharView(1, 0x20000001);
    CCharView* view = static_cast<CCharView*>(AvGetCharView(1));
    ASSERT_TRUE(view);
    HModel model = ModelCreate(path.c_str(), view->m_position, 0, nullptr);
    ASSERT_TRUE(ModelIsBuilt(model)) << ::testing::PrintToString(m_log.ReadErrors());
    view->SetModel(model);
    HandleClose(model);
    CModel* instance = IModelGet(view->m_model);
    auto mouth = [&]() -> const ModelSeqOverlay* {
        for (unsigned i = 0; i < instance->m_activeSeqs.Count(); ++i)
            if (instance->m_activeSeqs[i].play.sequence->sequenceId == CHAR_MOUTH_SEQUENCE)
                return &instance->m_activeSeqs[i];
        return nullptr;
    };

    CharViewSpeak(view, File("metered.mp3").c_str(), VOICE_FLAG_LIP_SYNC);
    HSound line = view->m_lipSyncSound;
    ASSERT_TRUE(line);
    ASSERT_TRUE(mouth()) << "the mouth sequence plays with the line";
    Ready(line);
    float level = 0;
    for (int i = 0; i < 2000 && SndIsPlaying(line) && !(level > 0); ++i) {
        ISndThreadPump();
        Step(5);
        level = SndGetLevel(line);
    }
    ASSERT_GT(level, 0) << "the tone is metered";
    CharViewUpdateVoice(view);
    level = SndGetLevel(line);
    const ModelSeqOverlay* overlay = mouth();
    ASSERT_TRUE(overlay);
    EXPECT_NEAR(overlay->play.time, 1000 + 1000 * fminf(level, 1), 2) << "at the level " << level;
    EXPECT_GT(overlay->play.time, 1000);

    CharViewStopLipSync(view);
    EXPECT_FALSE(mouth()) << "stopped with the lip sync";
}

}  // namespace
