#pragma once
// A recording sound device for the sound tests: it keeps every sound's bytes (a ring for
// streams), answers the play cursor the test sets, and records locks, volumes and EndLoop.
// Sounds are kept after their last release so tests can read them.

#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndReverb.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

struct TestSndSound {
    int32_t refCount = 1;
    uint32_t flags = 0;
    WaveFormat format = {};
    std::vector<uint8_t> data;
    uint32_t cursor = 0;          // the play position the test sets
    bool positionFails = false;
    bool endLoop = false;
    bool locked = false;
    std::vector<int32_t> volumes;
    struct Lock {
        uint32_t offset, bytes, written;
    };
    std::vector<Lock> locks;
    TestSndSound* duplicateOf = nullptr;  // the sound whose data this one shares
    bool playing = false;                 // from PlaySound until the test ends it
    SoundParams played = {};              // the last PlaySound's request
    unsigned plays = 0;
    std::vector<SndVector> positions;
    std::vector<float> pans;
    std::vector<uint32_t> frequencies;
    std::vector<SoundEffectParams> effects;
};

// The PCM the MP3 decoder gives for data, all frames in order (empty when no frame is found).
std::vector<uint8_t> TestSndDecodeAll(const void* data, size_t bytes, WaveFormat* format);

class TestSndDevice final : public CNullSoundDevice {
public:
    SndSound* CreateSound(uint32_t flags, const WaveFormat* format, uint32_t bytes, const void* data) override;
    SndSound* AddRefSound(SndSound* sound) override;
    void ReleaseSound(SndSound* sound) override;
    bool Initialize() override { return true; }
    bool GetPlayPosition(SndSound* sound, uint32_t* bytes) override;
    bool LockSound(SndSound* sound, uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1, void** span2,
                   uint32_t* bytes2) override;
    void UnlockSound(SndSound* sound, void* span1, uint32_t bytes1, void* span2, uint32_t bytes2,
                     uint32_t written) override;
    void EndLoop(SndSound* sound) override;
    void SetVolume(SndSound* sound, int32_t attenuation) override;
    // A new record on the same data; refuseDuplicate makes it fail.
    SndSound* DuplicateSound(SndSound* sound) override;
    int PlaySound(const SoundParams* params, const WaveFormat* format, SndSound* sound) override;
    bool IsPlaying(SndSound* sound) override;
    void SetSoundPosition(SndSound* sound, const SndVector* position) override;
    void SetPan(SndSound* sound, float pan) override;
    void SetFrequency(SndSound* sound, uint32_t samplesPerSec) override;
    void SetSound3dParams(SndSound* sound, const SoundEffectParams* params) override;
    unsigned GetChannels3d() override { return 32; }
    bool refuseDuplicate = false;

    static TestSndSound* Of(SndSound* sound) { return static_cast<TestSndSound*>(sound); }
    // Every sound made so far, oldest first.
    std::vector<TestSndSound*> Sounds();
    // Waits until at least count sounds were made (by any thread).
    void WaitForSounds(size_t count);
    bool refuseCreate = false;
    bool lost = false;
    bool IsLost() override { return lost; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<TestSndSound>> m_sounds;
};
