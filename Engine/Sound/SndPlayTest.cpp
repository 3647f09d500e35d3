// Playing sounds through the front and the cache on the recording device and on the mute
// device, with the decode thread pumped on the test's thread and the clock set by the test.
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndEnvelope.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndSound.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Map/Map.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Sound/Artistry/SndArtistry.h"
#include "Tests/Support/TestArtistry.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSndDevice.h"
#include "Tests/Support/TestSndFrame.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SndPlayTest : public TestSndFrame {
protected:
    SndPlayTest() : TestSndFrame("SndPlayTest") {}
    // A copy of a fixture under a name of its own: a file of its own in the cache.
    std::u16string File(const char* fixture, const char* name) {
        fs::path path = m_folder / name;
        fs::copy_file(fs::path(MG_MP3_TEST_DATA) / fixture, path, fs::copy_options::overwrite_existing);
        return Wide(path);
    }
    // Pumps the decode thread and updates until the handle's sound holds a buffer or ended.
    // Files are read on the IO threads: this waits for the read, not for a time.
    void Ready(HSound sound) {
        for (int i = 0; i < 10000000 && SndIsPlaying(sound) && !Buffer(sound); ++i) {
            ISndThreadPump();
            Step(0);
            std::this_thread::yield();
        }
    }
    static CSoundImp* Imp(HSound sound) {
        return static_cast<CSoundHandle*>(HandleGetObject(sound, HandleKey("asnd")))->m_sound;
    }
    static TestSndSound* Buffer(HSound sound) {
        CSoundImp* imp = Imp(sound);
        return imp ? TestSndDevice::Of(imp->GetBuffer()) : nullptr;
    }
    HSound Play3d(const std::u16string& file, uint32_t flags, SndVector at, float distance = 0) {
        return m_handles.emplace_back(SndPlay3d(file.c_str(), flags, &at, distance));
    }
    HSound Play(const std::u16string& file, uint32_t flags) {
        return m_handles.emplace_back(SndPlay(file.c_str(), flags));
    }
    void CloseHandles() {
        for (HSound h : m_handles)
            HandleClose(h);
        m_handles.clear();
    }
    void TearDown() override { CloseHandles(); }

    std::vector<HSound> m_handles;
};

TEST_F(SndPlayTest, WhileSoundIsOffAHandleComesBackAndReachesNothing) {
    SndResetState();
    HSound h = Play(File("tone44m.mp3", "a.mp3"), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(SndIsPlaying(h));
    EXPECT_EQ(SndCacheGetEntryCount(), 0u);
    EXPECT_EQ(SndGetStatistic(5), 0u);
}

TEST_F(SndPlayTest, TwoRequestsShareOneEntryAndOneDecode) {
    std::u16string file = File("tone44m.mp3", "a.mp3");
    HSound a = Play(file, 0);
    HSound b = Play(file, 0);
    EXPECT_EQ(SndCacheGetEntryCount(), 1u);
    Ready(a);
    Ready(b);
    ASSERT_NE(Buffer(a), nullptr);
    ASSERT_NE(Buffer(b), nullptr);
    // One decoded sound, and a duplicate of it for each voice.
    TestSndSound* decoded = Buffer(a)->duplicateOf;
    EXPECT_NE(decoded, nullptr);
    EXPECT_EQ(Buffer(b)->duplicateOf, decoded);
    EXPECT_TRUE(Buffer(a)->playing && Buffer(b)->playing);
    EXPECT_EQ(SndGetStatistic(0), 2u);
    EXPECT_EQ(SndGetStatistic(3), (uint32_t)decoded->data.size());
    // A later request takes a voice at once, with no file access.
    HSound c = Play(file, SND_FLAG_UNIQUE);
    EXPECT_FALSE(SndIsPlaying(c));  // flag 0x20: the entry has sounds
    Buffer(a)->playing = Buffer(b)->playing = false;
    Step(50);
    EXPECT_FALSE(SndIsPlaying(a));
    EXPECT_FALSE(SndIsPlaying(b));
    HSound d = Play(file, SND_FLAG_UNIQUE);
    ASSERT_NE(Buffer(d), nullptr);
    EXPECT_EQ(Buffer(d)->duplicateOf, decoded);
}

// A full queue refuses a sound no stronger than its weakest, and lets a stronger one evict it.
TEST_F(SndPlayTest, TheVoiceQueueHoldsTwoHundredFiftySixSounds) {
    fs::path cats = m_folder / "cat.ini";
    std::string ini = "\xFF\xFE";
    for (char ch : std::string("[big]\r\nMinSounds=1000\r\nMaxSounds=1000\r\n")) {
        ini.push_back(ch);
        ini.push_back(0);
    }
    TestWriteFile(cats, ini);
    SndLoadCategories(Wide(cats).c_str());
    std::u16string file = File("tone44m.mp3", "a.mp3");
    auto create = [&](uint32_t flags) {
        SoundParams params = {};
        params.flags = flags | SND_FLAG_CATEGORY;
        params.categoryId = SndCategoryIdFromName("big");
        return m_handles.emplace_back(SndCreate(file.c_str(), &params));
    };
    Ready(create(0));
    for (unsigned i = 1; i < SND_VOICE_QUEUE_MAX; ++i)
        create(0);
    EXPECT_EQ(SndSoundVoiceQueueCount(), SND_VOICE_QUEUE_MAX);
    HSound refused = create(0);
    EXPECT_FALSE(SndIsPlaying(refused));
    EXPECT_EQ(SndSoundVoiceQueueCount(), SND_VOICE_QUEUE_MAX);
    CSoundImp* head = ISndSoundQueueHead();
    HSound strong = create(2);  // type 2: class 3
    EXPECT_TRUE(SndIsPlaying(strong));
    EXPECT_NE(ISndSoundQueueHead(), head);
    EXPECT_EQ(SndSoundVoiceQueueCount(), SND_VOICE_QUEUE_MAX);
    EXPECT_FALSE(SndIsPlaying(m_handles[0]));
}

TEST_F(SndPlayTest, PositionedSoundsTakeVoicesByRange) {
    std::u16string mono = File("tone44m.mp3", "mono.mp3");
    std::u16string stereo = File("tone48j.mp3", "stereo.mp3");
    // A looping positioned sound stays virtual out of range, and takes a voice in it.
    HSound far = Play3d(mono, SND_FLAG_LOOPING, {30000, 0, 0});
    HSound near = Play3d(mono, SND_FLAG_LOOPING, {100, 0, 0});
    for (int i = 0; i < 10000000 && !Buffer(near); ++i) {
        ISndThreadPump();
        Step(20);
        std::this_thread::yield();
    }
    ASSERT_TRUE(SndIsPlaying(far));
    EXPECT_TRUE(Imp(far)->IsVirtual());
    EXPECT_EQ(Buffer(far), nullptr);
    ASSERT_NE(Buffer(near), nullptr);
    EXPECT_FALSE(Imp(near)->IsVirtual());
    EXPECT_EQ(Buffer(near)->played.position.x, 100.0f);
    // A one-shot with its own distance 100 is heard to 4,000 units.
    struct Case {
        float x;
        bool heard;
    };
    for (Case c : {Case{3990, true}, Case{4010, false}}) {
        HSound h = Play3d(mono, 0, {c.x, 0, 0}, 100);
        Ready(h);
        EXPECT_EQ(SndIsPlaying(h), c.heard) << c.x;
    }
    // A stereo file asked for positioned plays unpositioned.
    HSound s = Play3d(stereo, 0, {50, 0, 0});
    Ready(s);
    ASSERT_NE(Buffer(s), nullptr);
    EXPECT_FALSE(Buffer(s)->played.flags & SND_FLAG_3D);
}

bool WallEverywhere(const Vec3*, const Vec3*, uint32_t, float* hit, float) {
    *hit = 0.5f;
    return true;
}

// A positioned voice behind a wall is held down from its first frame and every frame after.
TEST_F(SndPlayTest, PositionedVoicesTakeTheirOcclusionEachFrame) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    IMapSetStandIn(WallEverywhere);
    SndSetReverbEnabled(true);
    SndSetChannelsPref(3);
    std::u16string mono = File("tone44m.mp3", "mono.mp3");
    HSound wall = Play3d(mono, SND_FLAG_LOOPING, {0, 1000, -120});
    for (int i = 0; i < 10000000 && !Buffer(wall); ++i) {
        ISndThreadPump();
        Step(20);
        std::this_thread::yield();
    }
    ASSERT_NE(Buffer(wall), nullptr);
    ASSERT_FALSE(Buffer(wall)->effects.empty());
    int32_t behind = SndVolumeToDb(0.4f - 0.2f * (1000.0f * 1000.0f / 35942400.0f));
    EXPECT_NEAR(Buffer(wall)->effects[0].occlusion, behind, 2);
    size_t sent = Buffer(wall)->effects.size();
    Step(20);
    EXPECT_EQ(Buffer(wall)->effects.size(), sent + 1);
    EXPECT_NEAR(Buffer(wall)->effects.back().occlusion, behind, 2);
    SndStop(wall, 0);
    SndSetReverbEnabled(false);
    IMapSetStandIn(nullptr);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

TEST_F(SndPlayTest, EnvelopesInterpolateAndRefuseKeysOutOfOrder) {
    SndVolumeEnvelope env;
    EXPECT_TRUE(env.AddKey(-10000, 0));
    EXPECT_TRUE(env.AddKey(0, 1000));
    SndVolumeEnvelope copy = env;
    EXPECT_EQ(copy.Evaluate(500), -5000);
    SndFloatEnvelope pan;
    EXPECT_TRUE(pan.AddKey(1.0f, 500));
    EXPECT_EQ(pan.Count(), 2u);  // a key at 0 comes first
    EXPECT_FALSE(pan.AddKey(0.0f, 200));

    // On a sound: after a pause of seconds the envelope moves by the capped 200 ms only.
    std::u16string file = File("tone44m.mp3", "a.mp3");
    SoundParams params = {};
    params.flags = SND_FLAG_LOOPING | SND_FLAG_VOLUME_ENVELOPE;
    params.volumeEnvelope = &env;
    HSound h = m_handles.emplace_back(SndCreate(file.c_str(), &params));
    Ready(h);
    ASSERT_NE(Buffer(h), nullptr);
    EXPECT_EQ(Buffer(h)->played.attenuation, -10000);
    Step(5000);
    EXPECT_EQ(SndGetElapsedMs(), 200u);
    ASSERT_FALSE(Buffer(h)->volumes.empty());
    EXPECT_EQ(Buffer(h)->volumes.back(), -8000);
}

TEST_F(SndPlayTest, SilentTypesSkipOneShotsAndKeepLoops) {
    std::u16string file = File("tone44m.mp3", "a.mp3");
    SndSetTypeVolume(1, 0.0f);
    HSound skipped = Play(file, 1);
    Ready(skipped);
    EXPECT_FALSE(SndIsPlaying(skipped));
    // The entry of a skipped sound goes with it: the next request reads the file anew.
    EXPECT_EQ(SndCacheGetEntryCount(), 0u);
    HSound loop = Play(file, 1 | SND_FLAG_LOOPING);
    Ready(loop);
    EXPECT_NE(Buffer(loop), nullptr);
    SndSetTypeVolume(1, 1.0f);
    SndStop(loop, 0);
    HSound again = Play(file, 1);
    Ready(again);
    EXPECT_NE(Buffer(again), nullptr);
}

TEST_F(SndPlayTest, ASoundDroppedUnderLoadIsHeardOnTheNextRequest) {
    std::u16string file = File("tone44m.mp3", "a.mp3");
    SndSetTypeVolume(0, 0.0f);
    HSound skipped = Play(file, 0);
    Ready(skipped);
    EXPECT_FALSE(SndIsPlaying(skipped));
    SndSetTypeVolume(0, 1.0f);
    HSound heard = Play(file, 0);
    Ready(heard);
    EXPECT_NE(Buffer(heard), nullptr);
}

TEST_F(SndPlayTest, AContainerOfTypeEightIsScriptCode) {
    fs::path path = m_folder / "looks.mp3";
    std::string riff = std::string("ffgm") + '\x08' + std::string(64, '\0');
    TestWriteFile(path, riff);
    HSound h = Play(Wide(path), 0);
    Ready(h);
    EXPECT_FALSE(SndIsPlaying(h));
    CSndCacheImp* entry = ISndCacheFind(Wide(path).c_str(), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->HasScript());
    EXPECT_EQ(SndCacheGetBytes(), (uint32_t)riff.size());
    EXPECT_TRUE(m_device.Sounds().empty());
}

TEST_F(SndPlayTest, EvictionDropsUnusedEntriesOldestFirst) {
    std::u16string a = File("tone44m.mp3", "a.mp3"), b = File("tone44m.mp3", "b.mp3"),
                   c = File("tone44m.mp3", "c.mp3");
    ISndCacheSetBudget(0xFFFFFFFF);
    std::vector<HSound> hs;
    for (const std::u16string* f : {&a, &b, &c}) {
        hs.push_back(Play(*f, 0));
        Ready(hs.back());
        ASSERT_NE(Buffer(hs.back()), nullptr);
    }
    uint32_t each = SndCacheGetBytes() / 3;
    // a, then b end: both unused, a the older.
    Buffer(hs[0])->playing = false;
    Step(1);
    Buffer(hs[1])->playing = false;
    Step(1);
    ISndCacheSetBudget(3 * each - each + 1);
    Step(1);
    EXPECT_EQ(ISndCacheFind(a.c_str(), 0), nullptr);
    EXPECT_NE(ISndCacheFind(b.c_str(), 0), nullptr);
    ISndCacheSetBudget(1);
    Step(1);
    EXPECT_EQ(ISndCacheFind(b.c_str(), 0), nullptr);
    // In use: kept over the budget.
    EXPECT_NE(ISndCacheFind(c.c_str(), 0), nullptr);
    EXPECT_EQ(SndCacheGetBytes(), each);
}

TEST_F(SndPlayTest, TheListenerMovesOnlyPastItsThresholds) {
    struct Case {
        SndVector position, forward;
        bool stored;
    };
    const Case cases[] = {
        {{5, 0, 0}, {0, 1, 0}, false},   // 25 units squared: under row 2's 576
        {{0, 0, 0}, {0, -1, 0}, false},  // turned all the way round: no turn
        {{30, 0, 0}, {0, 1, 0}, true},
        {{0, 0, 0}, {1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SndVector origin = {0, 0, 0}, north = {0, 1, 0};
        SndSetListener(&origin, &north);
        SndSetListener(&c.position, &c.forward);
        EXPECT_EQ(SndGetListenerPosition()->x == c.position.x && SndGetListenerForward()->x == c.forward.x &&
                      SndGetListenerForward()->y == c.forward.y,
                  c.stored)
            << c.position.x << " " << c.forward.y;
    }
}

TEST_F(SndPlayTest, FadersFollowTheClockAndTypeVolumes) {
    std::u16string file = File("tone44m.mp3", "a.mp3");
    HSound h = Play(file, SND_FLAG_LOOPING | 2);
    Ready(h);
    ASSERT_NE(Buffer(h), nullptr);
    SndFadeTypeVolume(2, 0.0f, 1000);
    Step(500);
    EXPECT_EQ(Buffer(h)->volumes.back(), SndVolumeToDb(0.5f));
    Step(5000);
    EXPECT_EQ(Buffer(h)->volumes.back(), -10000);
    SndFadeTypeVolume(2, 1.0f, 0);
    Step(100);
    EXPECT_EQ(Buffer(h)->volumes.back(), 0);
    SndSetTypeVolume(2, 0.5f);
    EXPECT_EQ(Buffer(h)->volumes.back(), -602);
    SndSetForeground(false);
    EXPECT_EQ(Buffer(h)->volumes.back(), -10000);
    SndSetForeground(true);
    EXPECT_EQ(Buffer(h)->volumes.back(), -602);
}

// Music: one current object, the newest request behind it next.
class SndMusicTest : public SndPlayTest {
protected:
    ~SndMusicTest() override {
        SndMusicDestroyAll();
        for (HMusic m : m_music)
            HandleClose(m);
    }
    HMusic Music(const std::u16string& file, uint32_t flags = SND_FLAG_MUSIC_NO_PLUGIN) {
        SoundParams params = {};
        params.flags = flags;
        return m_music.emplace_back(SndMusicPlay(file.c_str(), &params));
    }
    // Pumps until a device sound plays or the music ends.
    TestSndSound* Playing(HMusic music) {
        for (int i = 0; i < 10000000 && SndMusicIsPlaying(music); ++i) {
            for (TestSndSound* sound : m_device.Sounds())
                if (sound->playing && sound->refCount > 0)
                    return sound;
            ISndThreadPump();
            Step(0);
            std::this_thread::yield();
        }
        return nullptr;
    }
    std::vector<HMusic> m_music;
};

TEST_F(SndMusicTest, ASecondRequestStopsTheFirstAndPlaysAfterIt) {
    std::u16string tone = File("tone44m.mp3", "music.mp3");
    HMusic first = Music(tone);
    HMusic second = Music(tone);
    EXPECT_EQ(SndMusicCount(), 2u);
    Step(0);
    EXPECT_FALSE(SndMusicIsPlaying(first));
    EXPECT_TRUE(SndMusicIsPlaying(second));
    TestSndSound* sound = Playing(second);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->played.flags & SND_FLAG_STREAMING);
    EXPECT_EQ(sound->played.categoryId, SND_CATEGORY_MUSIC);
    // A stop over 10 s fades over 3.5 s at most; the music ends with its stream.
    SndMusicStopFade(10000);
    int32_t attenuation = sound->played.attenuation;
    Step(1750);
    ISndThreadPump();
    ASSERT_FALSE(sound->volumes.empty());
    EXPECT_NEAR(sound->volumes.back(), SndVolumeToDb(0.5f) + attenuation, 100);
    Step(1800);
    ISndThreadPump();
    EXPECT_EQ(sound->volumes.back(), SND_ATTENUATION_SILENT + attenuation);
    for (int i = 0; i < 10000000 && SndMusicIsPlaying(second); ++i) {
        ISndThreadPump();
        Step(100);
        std::this_thread::yield();
    }
    EXPECT_FALSE(SndMusicIsPlaying(second));
    EXPECT_EQ(SndMusicCount(), 0u);
}

TEST_F(SndMusicTest, BehindAKeptMusicOnlyTheNewestRequestPlays) {
    TestLogLines log;
    std::u16string tone = File("tone44m.mp3", "music.mp3");
    std::u16string missing = Wide(m_folder / "missing.mp3");
    HMusic kept = Music(missing, SND_FLAG_MUSIC_NO_PLUGIN | SND_FLAG_MUSIC_KEEP);
    HMusic a = Music(tone), b = Music(tone), c = Music(tone);
    EXPECT_EQ(SndMusicCount(), 4u);
    Step(0);
    // The kept music's file does not open: it ends, and of those waiting the newest is next.
    EXPECT_FALSE(SndMusicIsPlaying(kept));
    EXPECT_FALSE(SndMusicIsPlaying(a));
    EXPECT_FALSE(SndMusicIsPlaying(b));
    EXPECT_TRUE(SndMusicIsPlaying(c));
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Music '"), std::string::npos);
    EXPECT_NE(errors[0].find("' failed to open ("), std::string::npos);
    EXPECT_NE(Playing(c), nullptr);
}

TEST_F(SndMusicTest, ThePluginsStreamPlaysInPlaceOfTheFile) {
    TestArtistryPlugin plugin;
    plugin.Script().available = 0xFFFFFFFF;
    ASSERT_TRUE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_READY);
    SndSetMusicMode(4, 0);
    SndSetMusicVar(9);
    SndSetMusicScriptValues(1, 2, 3);
    // The file does not exist: the plug-in's stream stands for it.
    HMusic music = Music(Wide(m_folder / "missing.mp3"), 0);
    TestSndSound* sound = Playing(music);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_STREAMING);
    EXPECT_EQ(plugin.Script().lastState, (std::vector<int32_t>{1, 4, 9, 1, 2, 3}));
    EXPECT_EQ(sound->format.channels, 2u);
    EXPECT_EQ(sound->format.samplesPerSec, 44100u);
    EXPECT_EQ(sound->played.volumeOffset, -300);
    ISndThreadPump();
    ASSERT_FALSE(sound->data.empty());
    EXPECT_EQ(sound->data[0], 0x5A);
    EXPECT_EQ(sound->data.back(), 0x5A);
    // A stop ends the stream with the music.
    SndMusicStopAll();
    for (int i = 0; i < 10000000 && SndMusicCount(); ++i) {
        ISndThreadPump();
        Step(10);
        std::this_thread::yield();
    }
    EXPECT_EQ(plugin.Script().stops, 1);
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_READY);
    // A plug-in with no stream now leaves the music to its file.
    TestLogLines log;
    plugin.Script().start = 0;
    HMusic unheard = Music(Wide(m_folder / "missing.mp3"), 0);
    Step(0);
    EXPECT_FALSE(SndMusicIsPlaying(unheard));
    EXPECT_EQ(plugin.Script().starts, 2);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
}

TEST_F(SndMusicTest, OnTheNullDeviceAHandleReachesNoMusic) {
    ISndSetDevice(nullptr);
    HMusic music = Music(u"anything.mp3");
    EXPECT_FALSE(SndMusicIsPlaying(music));
    EXPECT_EQ(SndMusicCount(), 0u);
    ISndSetDevice(&m_device);
}

TEST_F(SndPlayTest, ALostDeviceTurnsSoundOff) {
    TestLogLines log;
    m_device.lost = true;
    Step(1);
    EXPECT_TRUE(SndIsNullDevice());
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "A serious sound error occurred, turning off sound.");
}

}  // namespace

namespace {

// On the mute device with its own decode thread: a one-shot plays for its length of the
// sound clock, then ends and leaves its entry unused.
TEST(SndMuteTest, AOneShotEndsAfterItsLength) {
    uint32_t clock = ExeTimeGetMs() + 1000;
    ExeTimeTestSetMs(clock);
    SndSetDeviceOption(SND_DEVICE_MUTE);
    SndInitialize(1);
    ASSERT_TRUE(SndIsOn());
    std::u16string file = TestSndFrame::Wide(fs::path(MG_MP3_TEST_DATA) / "tone44m.mp3");
    HSound h = SndPlay(file.c_str(), 0);
    auto step = [&](uint32_t ms) {
        clock += ms;
        ExeTimeTestSetMs(clock);
        SndVector position = *SndGetListenerPosition(), forward = *SndGetListenerForward();
        SndSetListener(&position, &forward);
        SndUpdate();
    };
    auto voiced = [&] {
        CSoundImp* sound = static_cast<CSoundHandle*>(HandleGetObject(h, HandleKey("asnd")))->m_sound;
        return sound && sound->GetBuffer();
    };
    // The decode thread runs on its own: wait for its result.
    for (int i = 0; i < 1000000 && SndIsPlaying(h) && !voiced(); ++i) {
        step(0);
        std::this_thread::yield();
    }
    ASSERT_TRUE(voiced());
    EXPECT_EQ(SndGetStatistic(0), 1u);
    step(100);
    EXPECT_TRUE(SndIsPlaying(h));
    // The fixture is well under two seconds long; each update moves it by at most 200 ms.
    for (int i = 0; i < 20; ++i)
        step(200);
    EXPECT_FALSE(SndIsPlaying(h));
    EXPECT_EQ(SndGetStatistic(0), 0u);
    EXPECT_EQ(SndCacheGetEntryCount(), 1u);
    EXPECT_GT(SndCacheGetBytes(), 0u);
    HandleClose(h);
    SndResetState();
    SndSetDeviceOption(SND_DEVICE_AUTO);
    EXPECT_EQ(SndCacheGetEntryCount(), 0u);
}

}  // namespace
