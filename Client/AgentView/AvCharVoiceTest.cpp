// A character's voice line over the recording sound device: a second line waits for the first
// to end, and an ended line is let go by the view's update.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndSound.h"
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

}  // namespace
