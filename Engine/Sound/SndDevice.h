#pragma once
// The one interface every sound reaches the output through, and the two devices that need no
// output: the null device (current whenever sound is off; it answers every call with 0 or
// null) and the mute device (keeps sounds and play positions, so streaming, music and voice
// allocation run as with a real device). The engine holds a device's sounds as opaque
// pointers and hands them back only to the device that made them.
//
// The decode thread calls the buffer operations (CreateSound, AddRefSound, LockSound,
// UnlockSound, GetPlayPosition, EndLoop, SetVolume, ReleaseSound) and IsLost while the
// game-logic side calls the rest; each device guards its own state.

#include "Engine/Sound/SndFormat.h"

#include <stdint.h>

struct ReverbPreset;
struct SoundEffectParams;

// Request flags.
enum : uint32_t {
    SND_FLAG_TYPE_MASK = 0xF,
    SND_FLAG_LOOPING = 0x10,
    SND_FLAG_UNIQUE = 0x20,  // dropped while the file's entry has sounds
    SND_FLAG_NO_HANDLE = 0x40,
    SND_FLAG_VOLUME_OFFSET = 0x80,
    SND_FLAG_PAN = 0x100,
    SND_FLAG_FREQUENCY = 0x200,
    SND_FLAG_3D = 0x400,
    SND_FLAG_MOVING = 0x800,
    SND_FLAG_DISTANCE = 0x1000,
    SND_FLAG_PRIORITY = 0x2000,
    SND_FLAG_LOOP_SCRIPT = 0x4000,  // timed: loops until its duration has passed
    SND_FLAG_LEVEL = 0x10000,       // the sound's level is metered
    SND_FLAG_CATEGORY = 0x40000,
    SND_FLAG_VOLUME_ENVELOPE = 0x80000,
    SND_FLAG_FREQUENCY_ENVELOPE = 0x100000,
    SND_FLAG_PAN_ENVELOPE = 0x200000,
    SND_FLAGS_ENVELOPES = 0x380000,
    SND_FLAG_COUNTED = 0x20000000,
    SND_FLAG_STREAMING = 0x40000000,
    SND_FLAG_HANDLELESS = 0x80000000,
    // Any of these plays a device sound looping.
    SND_FLAGS_PLAY_LOOPING = SND_FLAG_LOOPING | SND_FLAG_LOOP_SCRIPT | SND_FLAG_STREAMING,
};

struct SndVector {
    float x, y, z;
};

template <class V>
class SndEnvelope;

// A request to play. PlaySound reads the flags to the position.
struct SoundParams {
    uint32_t flags;
    int32_t attenuation;  // final attenuation, 1/100 dB, -10000..0
    float pan;            // -1 left .. 1 right, with SND_FLAG_PAN
    float frequencyRatio; // with SND_FLAG_FREQUENCY
    float distance;       // base distance of a 3-D sound, with SND_FLAG_DISTANCE
    SndVector position;
    int32_t volumeOffset;  // with SND_FLAG_VOLUME_OFFSET
    int32_t volume;        // from SndSetVolume
    uint32_t duration;     // ms, timed sounds
    uint32_t categoryId;   // with SND_FLAG_CATEGORY
    // With their flags; a sound copies them, the request's stay the caller's.
    SndEnvelope<int32_t>* volumeEnvelope;
    SndEnvelope<float>* frequencyEnvelope;
    SndEnvelope<float>* panEnvelope;
};

enum : int32_t {
    SND_ATTENUATION_SILENT = -10000,
};

typedef void SndSound;  // a device's own sound object

class CSoundDevice {
public:
    virtual SndSound* AddRefSound(SndSound* sound) = 0;
    // data null: a buffer of bytes to be filled through LockSound. The data is copied.
    virtual SndSound* CreateSound(uint32_t flags, const WaveFormat* format, uint32_t bytes, const void* data) = 0;
    virtual void Shutdown() = 0;
    // A second sound on the first one's data, with a play state of its own.
    virtual SndSound* DuplicateSound(SndSound* sound) = 0;
    virtual bool IsLost() = 0;
    virtual unsigned GetHardwareVoicesUsed() = 0;
    virtual const char* GetDeviceName() = 0;
    virtual unsigned GetEaxLevel() = 0;
    virtual unsigned GetChannels2d() = 0;
    virtual unsigned GetChannels3d() = 0;
    virtual bool GetPlayPosition(SndSound* sound, uint32_t* bytes) = 0;
    virtual unsigned GetSpeakerMode() = 0;
    virtual const char* GetVendorName() = 0;
    virtual bool Initialize() = 0;
    // Two spans of the ring; the second may be empty.
    virtual bool LockSound(SndSound* sound, uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1,
                           void** span2, uint32_t* bytes2) = 0;
    virtual int PlaySound(const SoundParams* params, const WaveFormat* format, SndSound* sound) = 0;
    virtual bool IsPlaying(SndSound* sound) = 0;
    virtual void ReleaseSound(SndSound* sound) = 0;
    virtual void SetMaxEaxLevel(unsigned level) = 0;
    virtual void SetMaxHardwareVoices(unsigned count) = 0;
    virtual void SetForceStereo(bool force) = 0;
    virtual void SetListenerParams(float rolloff, float minFactor, float maxFactor, float defaultDistance) = 0;
    virtual void ClearLost() = 0;
    // A looping sound stops looping and plays to the end of what it holds.
    virtual void EndLoop(SndSound* sound) = 0;
    virtual void Update() = 0;
    virtual void SetFrequency(SndSound* sound, uint32_t samplesPerSec) = 0;
    virtual void SetListener(const SndVector* position, const SndVector* forward) = 0;
    virtual void SetReverb(const ReverbPreset* preset) = 0;
    virtual void SetPan(SndSound* sound, float pan) = 0;
    virtual void SetSoundPosition(SndSound* sound, const SndVector* position) = 0;
    virtual void SetSound3dParams(SndSound* sound, const SoundEffectParams* params) = 0;
    virtual void SetVolume(SndSound* sound, int32_t attenuation) = 0;
    // bytesWritten: what the caller wrote into the spans (devices may ignore it).
    virtual void UnlockSound(SndSound* sound, void* span1, uint32_t bytes1, void* span2, uint32_t bytes2,
                             uint32_t bytesWritten) = 0;

protected:
    ~CSoundDevice() = default;  // every device object lives for the whole run
};

// Every operation does nothing and answers 0, null or false; a base for devices that fill in
// only what they do.
class CNullSoundDevice : public CSoundDevice {
public:
    SndSound* AddRefSound(SndSound*) override { return nullptr; }
    SndSound* CreateSound(uint32_t, const WaveFormat*, uint32_t, const void*) override { return nullptr; }
    void Shutdown() override {}
    SndSound* DuplicateSound(SndSound*) override { return nullptr; }
    bool IsLost() override { return false; }
    unsigned GetHardwareVoicesUsed() override { return 0; }
    const char* GetDeviceName() override { return "Unknown Device"; }
    unsigned GetEaxLevel() override { return 0; }
    unsigned GetChannels2d() override { return 0; }
    unsigned GetChannels3d() override { return 0; }
    bool GetPlayPosition(SndSound*, uint32_t*) override { return false; }
    unsigned GetSpeakerMode() override { return 0; }
    const char* GetVendorName() override { return "Unknown Vendor"; }
    bool Initialize() override { return false; }
    bool LockSound(SndSound*, uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*) override { return false; }
    int PlaySound(const SoundParams*, const WaveFormat*, SndSound*) override { return 0; }
    bool IsPlaying(SndSound*) override { return false; }
    void ReleaseSound(SndSound*) override {}
    void SetMaxEaxLevel(unsigned) override {}
    void SetMaxHardwareVoices(unsigned) override {}
    void SetForceStereo(bool) override {}
    void SetListenerParams(float, float, float, float) override {}
    void ClearLost() override {}
    void EndLoop(SndSound*) override {}
    void Update() override {}
    void SetFrequency(SndSound*, uint32_t) override {}
    void SetListener(const SndVector*, const SndVector*) override {}
    void SetReverb(const ReverbPreset*) override {}
    void SetPan(SndSound*, float) override {}
    void SetSoundPosition(SndSound*, const SndVector*) override {}
    void SetSound3dParams(SndSound*, const SoundEffectParams*) override {}
    void SetVolume(SndSound*, int32_t) override {}
    void UnlockSound(SndSound*, void*, uint32_t, void*, uint32_t, uint32_t) override {}

protected:
    ~CNullSoundDevice() = default;
};

CSoundDevice* SndGetNullDevice();
CSoundDevice* SndGetMuteDevice();

// The mute device's scratch buffer: what every lock hands out.
uint32_t SndMuteGetScratchBytes();

// The error-report section the DirectSound and kit devices describe themselves in, once per
// run, and the lines of counts it ends with (EAX levels named "None", "EAX 1" .. "EAX 5").
constexpr const char* SND_DEVICE_INFO_SECTION = "DirectSound Device Info";
void SndFormatDeviceCounts(char* text, unsigned bytes, unsigned channels3d, unsigned channels2d, unsigned eaxLevel,
                           unsigned devices);
