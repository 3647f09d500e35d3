#pragma once
// The outside sound kit (FMOD) as the kit's sound device calls it: its system, sound and
// channel objects, the records and the numeric codes of those calls and nothing more. The
// library is not on this system; the loader (Platform/Loader/Loader.h) finds "fmod.dll" only
// when something has registered it, as the recording stand-in of the tests does. The codes
// below are this layer's own.

#include <stdint.h>

typedef int32_t KitResult;

constexpr KitResult KIT_OK = 0;
constexpr KitResult KIT_ERR_FAILED = 1;
constexpr KitResult KIT_ERR_INVALID_PARAM = 2;
constexpr KitResult KIT_ERR_INVALID_HANDLE = 3;  // a channel whose sound has ended or was stopped
constexpr KitResult KIT_ERR_NO_CHANNELS = 4;

// Driver capability bits.
enum : uint32_t {
    KIT_CAPS_HARDWARE_EMULATED = 0x2,  // mixed in software by the operating system: longer buffers
    KIT_CAPS_REVERB_EAX2 = 0x100,
    KIT_CAPS_REVERB_EAX3 = 0x200,
    KIT_CAPS_REVERB_EAX4 = 0x400,
};

enum : int32_t {
    KIT_SPEAKERMODE_MONO = 1,
    KIT_SPEAKERMODE_STEREO = 2,
    KIT_SPEAKERMODE_QUAD = 3,
    KIT_SPEAKERMODE_SURROUND = 4,
    KIT_SPEAKERMODE_5POINT1 = 5,
    KIT_SPEAKERMODE_7POINT1 = 6,
};

enum : int32_t {
    KIT_OUTPUTTYPE_WINMM = 7,
    KIT_OUTPUTTYPE_ASIO = 10,
};

// Channel positions are read in bytes of PCM.
constexpr uint32_t KIT_TIMEUNIT_PCMBYTES = 2;

// Mode bits of a sound.
enum : uint32_t {
    KIT_MODE_LOOP_OFF = 0x1,
    KIT_MODE_LOOP_NORMAL = 0x2,
    KIT_MODE_2D = 0x8,
    KIT_MODE_3D = 0x10,
    KIT_MODE_SOFTWARE = 0x40,
    KIT_MODE_OPENMEMORY = 0x800,  // the data is the sound itself, copied
    KIT_MODE_OPENRAW = 0x1000,    // the data has no header: the creation record describes it
    KIT_MODE_3D_WORLDROLLOFF = 0x80000,
};

enum : int32_t {
    KIT_SOUND_FORMAT_PCM16 = 2,
};

// A raw sound's description; size is the record's own.
struct KitCreateSoundInfo {
    uint32_t size;
    uint32_t length;
    int32_t channels;
    int32_t defaultFrequency;
    int32_t format;
};

struct KitVector {
    float x, y, z;
};

class ISoundKitSound {
public:
    virtual KitResult Release() = 0;
    // The kit answers the first span, the second span, then their lengths; the second span's
    // outputs may be null when the lock cannot wrap.
    virtual KitResult Lock(uint32_t offset, uint32_t length, void** span1, void** span2, uint32_t* length1,
                           uint32_t* length2) = 0;
    virtual KitResult Unlock(void* span1, void* span2, uint32_t length1, uint32_t length2) = 0;

protected:
    ~ISoundKitSound() = default;
};

// A channel stays valid while its sound plays; after that its calls answer
// KIT_ERR_INVALID_HANDLE.
class ISoundKitChannel {
public:
    virtual KitResult IsPlaying(bool* playing) = 0;
    virtual KitResult GetPosition(uint32_t* position, uint32_t unit) = 0;
    virtual KitResult SetLoopCount(int32_t count) = 0;  // -1: for ever
    virtual KitResult SetFrequency(float frequency) = 0;
    virtual KitResult SetPan(float pan) = 0;
    virtual KitResult SetVolume(float volume) = 0;
    virtual KitResult Set3DAttributes(const KitVector* position, const KitVector* velocity) = 0;
    virtual KitResult Set3DMinMaxDistance(float minDistance, float maxDistance) = 0;
    virtual KitResult SetPaused(bool paused) = 0;
    virtual KitResult Stop() = 0;

protected:
    ~ISoundKitChannel() = default;
};

class ISoundKitSystem {
public:
    virtual KitResult Release() = 0;
    virtual KitResult GetNumDrivers(int32_t* count) = 0;
    virtual KitResult GetDriverInfo(int32_t driver, char* name, int32_t nameChars) = 0;
    // Any output may be null.
    virtual KitResult GetDriverCaps(int32_t driver, uint32_t* caps, int32_t* minFrequency, int32_t* maxFrequency,
                                    int32_t* speakerMode) = 0;
    virtual KitResult SetSoftwareChannels(int32_t channels) = 0;
    virtual KitResult SetSpeakerMode(int32_t mode) = 0;
    virtual KitResult SetDSPBufferSize(uint32_t length, int32_t count) = 0;
    virtual KitResult SetOutput(int32_t type) = 0;
    virtual KitResult Init(int32_t channels, uint32_t flags, void* extra) = 0;
    virtual KitResult GetHardwareChannels(int32_t* channels2d, int32_t* channels3d, int32_t* total) = 0;
    virtual KitResult Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) = 0;
    virtual KitResult Update() = 0;
    virtual KitResult Set3DListenerAttributes(int32_t listener, const KitVector* position, const KitVector* velocity,
                                              const KitVector* forward, const KitVector* up) = 0;
    virtual KitResult CreateSound(const void* data, uint32_t mode, KitCreateSoundInfo* info,
                                  ISoundKitSound** sound) = 0;
    // channel -1: any free one.
    virtual KitResult PlaySound(int32_t channel, ISoundKitSound* sound, bool paused, ISoundKitChannel** out) = 0;

protected:
    ~ISoundKitSystem() = default;
};

// The export "SoundKitSystemCreate" of "fmod.dll".
typedef KitResult (*PFN_SoundKitSystemCreate)(ISoundKitSystem** system);
