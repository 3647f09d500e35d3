// The sound kit stand-in itself: the order its system keeps, sound locks, ended channels,
// hooks and call callbacks.
#include "Platform/SoundKit/StandIn/SoundKitStandIn.h"

#include "Platform/Loader/Loader.h"

#include <gtest/gtest.h>

namespace {

struct Kit {
    HLoaderModule module = LoaderOpen("fmod.dll");
    ISoundKitSystem* system = nullptr;
    Kit() {
        auto create = reinterpret_cast<PFN_SoundKitSystemCreate>(LoaderGetExport(module, "SoundKitSystemCreate"));
        if (create)
            create(&system);
    }
    ~Kit() {
        if (system)
            system->Release();
        LoaderClose(module);
    }
};

TEST(SoundKitStandInTest, SettingsComeBeforeInitAndSoundsNeedIt) {
    CSoundKitStandIn standIn(SoundKitStandInConfigFixture());
    Kit kit;
    ASSERT_NE(kit.system, nullptr);
    uint8_t data[64] = {};
    KitCreateSoundInfo info = {sizeof(KitCreateSoundInfo), 64, 1, 44100, KIT_SOUND_FORMAT_PCM16};
    ISoundKitSound* sound = nullptr;
    EXPECT_EQ(kit.system->CreateSound(data, KIT_MODE_OPENMEMORY | KIT_MODE_OPENRAW, &info, &sound), KIT_ERR_INVALID_PARAM);
    EXPECT_EQ(kit.system->SetSpeakerMode(KIT_SPEAKERMODE_5POINT1), KIT_OK);
    EXPECT_EQ(kit.system->Init(128, 0, nullptr), KIT_OK);
    EXPECT_EQ(kit.system->SetSpeakerMode(KIT_SPEAKERMODE_STEREO), KIT_ERR_FAILED);
    EXPECT_EQ(standIn.System()->speakerMode, KIT_SPEAKERMODE_5POINT1);
    info.size = 108;  // another layout's size is refused
    EXPECT_EQ(kit.system->CreateSound(data, KIT_MODE_OPENMEMORY | KIT_MODE_OPENRAW, &info, &sound), KIT_ERR_INVALID_PARAM);
    info.size = sizeof(KitCreateSoundInfo);
    ASSERT_EQ(kit.system->CreateSound(data, KIT_MODE_OPENMEMORY | KIT_MODE_OPENRAW, &info, &sound), KIT_OK);
    void *span1, *span2;
    uint32_t length1, length2;
    ASSERT_EQ(sound->Lock(60, 10, &span1, &span2, &length1, &length2), KIT_OK);
    EXPECT_EQ(length1, 4u);
    EXPECT_EQ(length2, 6u);
    EXPECT_EQ(sound->Lock(0, 1, &span1, &span2, &length1, &length2), KIT_ERR_INVALID_PARAM);  // still locked
    EXPECT_EQ(sound->Unlock(standIn.Sound(sound)->data.data() + 60, standIn.Sound(sound)->data.data(), 4, 6), KIT_OK);
    EXPECT_EQ(sound->Lock(60, 10, &span1, nullptr, &length1, nullptr), KIT_ERR_INVALID_PARAM);  // would wrap

    ISoundKitChannel* channel = nullptr;
    ASSERT_EQ(kit.system->PlaySound(-1, sound, true, &channel), KIT_OK);
    EXPECT_TRUE(standIn.Channel(channel)->paused);
    standIn.Channel(channel)->playing = false;
    bool playing = true;
    EXPECT_EQ(channel->IsPlaying(&playing), KIT_OK);
    EXPECT_FALSE(playing);
    EXPECT_EQ(channel->SetVolume(0.5f), KIT_ERR_INVALID_HANDLE);
    EXPECT_EQ(sound->Release(), KIT_OK);
    EXPECT_EQ(sound->Release(), KIT_ERR_INVALID_HANDLE);
}

TEST(SoundKitStandInTest, HooksAnswerOrThrowAndCallbacksRunAfterTheCall) {
    CSoundKitStandIn standIn(SoundKitStandInConfigFixture());
    Kit kit;
    int32_t count = 0;
    std::vector<KitResult> seen;
    standIn.OnCall("GetNumDrivers", [&] {
        // Outside the stand-in's lock, after the call is recorded with its result; a call that
        // throws runs none.
        seen.push_back(standIn.Calls().back().result);
    });
    standIn.Fail("system.GetNumDrivers", 1, KIT_ERR_FAILED);
    standIn.Fail("GetNumDrivers", 1, KIT_OK, true);
    EXPECT_EQ(kit.system->GetNumDrivers(&count), KIT_ERR_FAILED);
    EXPECT_THROW(kit.system->GetNumDrivers(&count), SoundKitStandInException);
    EXPECT_EQ(kit.system->GetNumDrivers(&count), KIT_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(seen, (std::vector<KitResult>{KIT_ERR_FAILED, KIT_OK}));
    EXPECT_EQ(standIn.CallCount("GetNumDrivers"), 3u);
}

}  // namespace
