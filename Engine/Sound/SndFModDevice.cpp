#include "Engine/Sound/SndFModDevice.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Sound/SndMain.h"
#include "Platform/Loader/Loader.h"
#include "Platform/SoundKit/SoundKit.h"

#include <atomic>
#include <math.h>
#include <mutex>
#include <stdio.h>
#include <string.h>

namespace {

constexpr unsigned NAME_CHARS = 48;
constexpr unsigned DRIVER_NAME_CHARS = 128;
constexpr int32_t KIT_CHANNELS = 128;
constexpr uint32_t MIXER_BUFFER_LENGTH = 1024;
// Global sound variables the switches set (the start-up's sound switches).
constexpr uint32_t VAR_FAST_BUFFERS = 0x636FFF0F;
constexpr uint32_t VAR_WINMM = 0x30311CD0;
constexpr uint32_t VAR_ASIO = 0x30027BEA;

// Raw 16-bit PCM copied from memory, software mixed, 2-D, not looping.
constexpr uint32_t MODE_ONE_SHOT =
    KIT_MODE_OPENRAW | KIT_MODE_OPENMEMORY | KIT_MODE_SOFTWARE | KIT_MODE_2D | KIT_MODE_LOOP_OFF;  // 0x1849
constexpr uint32_t MODE_LOOPING =
    KIT_MODE_OPENRAW | KIT_MODE_OPENMEMORY | KIT_MODE_SOFTWARE | KIT_MODE_2D | KIT_MODE_LOOP_NORMAL;  // 0x184A
static_assert(MODE_ONE_SHOT == 0x1849 && MODE_LOOPING == 0x184A);

// Holds one kit sound for every device sound made on it by duplication.
struct FmodHolder {
    std::atomic<int32_t> refs;
    ISoundKitSound* sound;
};

struct FmodSound {
    std::atomic<int32_t> refs;
    FmodHolder* holder;
    ISoundKitChannel* channel;  // null until played, and when the play failed
    ISoundKitSound* GetSound() const { return holder ? holder->sound : nullptr; }
    ISoundKitChannel* GetChannel() const { return channel; }
};

// The source of buffers made without data.
uint8_t s_zeroes[SND_FMOD_ZERO_BYTES];

FmodSound* Of(SndSound* sound) {
    return static_cast<FmodSound*>(sound);
}

class CFModDevice final : public CSoundDevice {
public:
    SndSound* AddRefSound(SndSound* sound) override {
        FmodSound* fmodsound = Of(sound);
        ASSERT(fmodsound);
        ++fmodsound->refs;
        return sound;
    }

    SndSound* CreateSound(uint32_t flags, const WaveFormat* format, uint32_t bytes, const void* data) override {
        KitCreateSoundInfo info = {sizeof(KitCreateSoundInfo), bytes, format->channels, (int32_t)format->samplesPerSec,
                                   KIT_SOUND_FORMAT_PCM16};
        if (!data) {
            ASSERT_MSG(sizeof(s_zeroes) >= bytes, "arrsize(buffer) >= bytes");
            data = s_zeroes;
        }
        uint32_t mode = (flags & SND_FLAGS_PLAY_LOOPING) ? MODE_LOOPING : MODE_ONE_SHOT;
        if (flags & SND_FLAG_3D)
            mode = (mode & ~KIT_MODE_2D) | KIT_MODE_3D | KIT_MODE_3D_WORLDROLLOFF;  // 0x81851 / 0x81852
        ISoundKitSound* kitSound = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_system || m_system->CreateSound(data, mode, &info, &kitSound) != KIT_OK)
                return nullptr;
        }
        FmodHolder* holder = new FmodHolder{{1}, kitSound};
        return new FmodSound{{1}, holder, nullptr};
    }

    void Shutdown() override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_system)
            m_system->Release();
        m_system = nullptr;
        if (m_library)
            LoaderClose(m_library);
        m_library = nullptr;
    }

    SndSound* DuplicateSound(SndSound* sound) override {
        FmodSound* fmodsound = Of(sound);
        ASSERT(fmodsound);
        ++fmodsound->holder->refs;
        return new FmodSound{{1}, fmodsound->holder, nullptr};
    }

    bool IsLost() override { return m_lost; }
    void ClearLost() override { m_lost = false; }
    unsigned GetHardwareVoicesUsed() override { return 0; }
    const char* GetDeviceName() override { return m_deviceName; }
    const char* GetVendorName() override { return "Unknown Vendor"; }
    unsigned GetEaxLevel() override { return m_eaxLevel; }
    unsigned GetChannels2d() override { return m_channels2d; }
    unsigned GetChannels3d() override { return m_channels3d; }
    unsigned GetSpeakerMode() override { return m_speakerMode; }

    bool GetPlayPosition(SndSound* sound, uint32_t* bytes) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ISoundKitChannel* channel = Of(sound)->channel;
        return channel && channel->GetPosition(bytes, KIT_TIMEUNIT_PCMBYTES) == KIT_OK;
    }

    bool Initialize() override {
        if (!Start()) {
            LogWrite(LOG_TYPE_ERROR, "Unable to initialize FMod.");
            return false;
        }
        return true;
    }

    bool LockSound(SndSound* sound, uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1, void** span2,
                   uint32_t* bytes2) override {
        FmodSound* fmodsound = Of(sound);
        ASSERT(fmodsound && fmodsound->GetSound());
        std::lock_guard<std::mutex> lock(m_lock);
        return fmodsound->GetSound()->Lock(offset, bytes, span1, span2, bytes1, bytes2) == KIT_OK;
    }

    int PlaySound(const SoundParams* params, const WaveFormat* format, SndSound* sound) override {
        FmodSound* fmodsound = Of(sound);
        ASSERT(fmodsound && fmodsound->GetSound());
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ISoundKitChannel* channel = nullptr;
            KitResult result = m_system->PlaySound(-1, fmodsound->GetSound(), true, &channel);
            if (result != KIT_OK)
                return result;
            fmodsound->channel = channel;
        }
        SetVolume(sound, params->attenuation);
        // The channel is set up whole before anyone else may touch it.
        std::lock_guard<std::mutex> lock(m_lock);
        ISoundKitChannel* channel = fmodsound->channel;
        uint32_t flags = params->flags;
        if (flags & (SND_FLAG_STREAMING | SND_FLAG_LOOPING))
            channel->SetLoopCount(-1);
        if (flags & SND_FLAG_PAN)
            channel->SetPan(params->pan);
        if (flags & SND_FLAG_FREQUENCY)
            channel->SetFrequency(params->frequencyRatio * (float)format->samplesPerSec);
        if ((flags & SND_FLAG_3D) && !m_lost) {
            float base = (flags & SND_FLAG_DISTANCE) ? params->distance : m_defaultDistance;
            channel->Set3DMinMaxDistance(base * m_minFactor, base * m_maxFactor);
            KitVector position = {params->position.x, params->position.y, params->position.z}, still = {0, 0, 0};
            channel->Set3DAttributes(&position, &still);
        }
        channel->SetPaused(false);
        return 0;
    }

    // A sound whose play failed has no channel: it is not playing.
    bool IsPlaying(SndSound* sound) override {
        FmodSound* fmodsound = Of(sound);
        ASSERT(fmodsound);
        std::lock_guard<std::mutex> lock(m_lock);
        bool playing = false;
        return fmodsound->GetChannel() && fmodsound->GetChannel()->IsPlaying(&playing) == KIT_OK && playing;
    }

    void ReleaseSound(SndSound* sound) override {
        FmodSound* fmodsound = Of(sound);
        ASSERT(fmodsound);
        if (--fmodsound->refs > 0)
            return;
        FmodHolder* holder = fmodsound->holder;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (fmodsound->channel)
                fmodsound->channel->Stop();
            if (holder->refs == 1)
                holder->sound->Release();
        }
        if (--holder->refs == 0)
            delete holder;
        delete fmodsound;
    }

    void SetMaxEaxLevel(unsigned level) override { m_maxEaxLevel = level; }
    void SetMaxHardwareVoices(unsigned) override {}
    void SetForceStereo(bool force) override { m_forceStereo = force; }

    void SetListenerParams(float rolloff, float minFactor, float maxFactor, float defaultDistance) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ASSERT_MSG(m_system, "s_system");
        m_minFactor = minFactor;
        m_maxFactor = maxFactor;
        m_defaultDistance = defaultDistance;
        m_rolloff = rolloff;
        m_system->Set3DSettings(1.0f, 0.02f, rolloff);
    }

    void EndLoop(SndSound* sound) override {
        WithChannel(sound, [](ISoundKitChannel* channel) { channel->SetLoopCount(0); });
    }

    void Update() override {
        std::lock_guard<std::mutex> lock(m_lock);
        ASSERT_MSG(m_system, "s_system");
        m_system->Update();
    }

    void SetFrequency(SndSound* sound, uint32_t samplesPerSec) override {
        WithChannel(sound, [&](ISoundKitChannel* channel) { channel->SetFrequency((float)samplesPerSec); });
    }

    void SetListener(const SndVector* position, const SndVector* forward) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ASSERT_MSG(m_system, "s_system");
        KitVector at = {position->x, position->y, position->z}, still = {0, 0, 0};
        KitVector ahead = {forward->x, forward->y, forward->z}, up = {0, 0, -1};
        m_system->Set3DListenerAttributes(0, &at, &still, &ahead, &up);
    }

    void SetReverb(const ReverbPreset*) override {}

    void SetPan(SndSound* sound, float pan) override {
        WithChannel(sound, [&](ISoundKitChannel* channel) { channel->SetPan(pan); });
    }

    void SetSoundPosition(SndSound* sound, const SndVector* position) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ASSERT_MSG(m_system, "s_system");
        if (ISoundKitChannel* channel = Of(sound)->channel) {
            KitVector at = {position->x, position->y, position->z}, still = {0, 0, 0};
            channel->Set3DAttributes(&at, &still);
        }
    }

    void SetSound3dParams(SndSound*, const SoundEffectParams*) override {}

    void SetVolume(SndSound* sound, int32_t attenuation) override {
        attenuation = attenuation < -10000 ? -10000 : attenuation > 0 ? 0 : attenuation;
        float volume = powf(10.0f, (float)attenuation / 2000.0f);
        WithChannel(sound, [&](ISoundKitChannel* channel) { channel->SetVolume(volume); });
    }

    void UnlockSound(SndSound* sound, void* span1, uint32_t bytes1, void* span2, uint32_t bytes2, uint32_t) override {
        FmodSound* fmodsound = Of(sound);
        ASSERT(fmodsound && fmodsound->GetSound());
        std::lock_guard<std::mutex> lock(m_lock);
        fmodsound->GetSound()->Unlock(span1, span2, bytes1, bytes2);
    }

    void ReportAgain() { m_reported = false; }

private:
    template <class Fn>
    void WithChannel(SndSound* sound, Fn fn) {
        FmodSound* fmodsound = Of(sound);
        ASSERT(fmodsound);
        std::lock_guard<std::mutex> lock(m_lock);
        if (fmodsound->channel)
            fn(fmodsound->channel);
    }

    bool CreateSystem() {
        if (m_system)
            return true;
        if (!m_library)
            m_library = LoaderOpen("fmod.dll");
        auto create = reinterpret_cast<PFN_SoundKitSystemCreate>(LoaderGetExport(m_library, "SoundKitSystemCreate"));
        return create && create(&m_system) == KIT_OK && m_system;
    }

    // The reference capabilities are the primary driver's; the first other driver with the
    // same four values names the device and tells its EAX level.
    void FindDriver() {
        int32_t count = 0;
        if (m_system->GetNumDrivers(&count) != KIT_OK)
            count = 0;
        m_driverCount = count > 0 ? (unsigned)count : 0;
        struct Caps {
            uint32_t flags;
            int32_t minFrequency, maxFrequency, speakerMode;
            bool operator==(const Caps&) const = default;
        };
        char name[DRIVER_NAME_CHARS];
        Caps reference = {};
        int32_t primary = -1;
        for (int32_t i = 0; i < count && primary < 0; ++i)
            if (m_system->GetDriverInfo(i, name, DRIVER_NAME_CHARS) == KIT_OK && !strcmp(name, "Primary Sound Driver") &&
                m_system->GetDriverCaps(i, &reference.flags, &reference.minFrequency, &reference.maxFrequency,
                                        &reference.speakerMode) == KIT_OK)
                primary = i;
        if (primary < 0)
            return;
        for (int32_t i = 0; i < count; ++i) {
            Caps caps = {};
            if (i == primary || m_system->GetDriverInfo(i, name, DRIVER_NAME_CHARS) != KIT_OK ||
                m_system->GetDriverCaps(i, &caps.flags, &caps.minFrequency, &caps.maxFrequency, &caps.speakerMode) !=
                    KIT_OK ||
                !(caps == reference))
                continue;
            StrCopyA(m_deviceName, name, NAME_CHARS);
            unsigned level = (caps.flags & KIT_CAPS_REVERB_EAX4)   ? 4
                             : (caps.flags & KIT_CAPS_REVERB_EAX3) ? 3
                             : (caps.flags & KIT_CAPS_REVERB_EAX2) ? 2
                                                                   : 0;
            m_eaxLevel = level < m_maxEaxLevel ? level : m_maxEaxLevel;
            return;
        }
    }

    bool Start() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!SndGetWindow() || !CreateSystem())
            return false;
        StrCopyA(m_deviceName, "Unknown Device", NAME_CHARS);
        m_eaxLevel = 0;
        FindDriver();

        uint32_t caps = 0;
        int32_t driverSpeakerMode = 0;
        if (m_system->SetSoftwareChannels(KIT_CHANNELS) != KIT_OK ||
            m_system->GetDriverCaps(0, &caps, nullptr, nullptr, &driverSpeakerMode) != KIT_OK)
            return false;
        switch (driverSpeakerMode) {
            case KIT_SPEAKERMODE_SURROUND: m_speakerMode = 2; break;
            case KIT_SPEAKERMODE_5POINT1: m_speakerMode = 3; break;
            case KIT_SPEAKERMODE_7POINT1: m_speakerMode = 4; break;
            default: m_speakerMode = 0; break;
        }
        m_system->SetSpeakerMode(m_forceStereo ? KIT_SPEAKERMODE_STEREO : driverSpeakerMode);

        int32_t buffers;
        if (caps & KIT_CAPS_HARDWARE_EMULATED)
            buffers = 10;
        else if (SndGetGlobalVar(VAR_FAST_BUFFERS))
            buffers = 4;
        else
            buffers = SndGetChannelsPref() <= 1 ? 8 : SndGetChannelsPref() == 2 ? 6 : 4;
        m_system->SetDSPBufferSize(MIXER_BUFFER_LENGTH, buffers);
        if (SndGetGlobalVar(VAR_WINMM)) {
            m_system->SetOutput(KIT_OUTPUTTYPE_WINMM);
            m_system->SetDSPBufferSize(MIXER_BUFFER_LENGTH, 10);
        } else if (SndGetGlobalVar(VAR_ASIO)) {
            m_system->SetOutput(KIT_OUTPUTTYPE_ASIO);
        }

        int32_t channels2d = 0, channels3d = 0, total = 0;
        if (m_system->Init(KIT_CHANNELS, 0, nullptr) != KIT_OK ||
            m_system->GetHardwareChannels(&channels2d, &channels3d, &total) != KIT_OK)
            return false;
        m_channels2d = channels2d > 0 ? (unsigned)channels2d : 0;
        m_channels3d = channels3d > 0 ? (unsigned)channels3d : 0;

        if (!m_reported) {
            m_reported = true;
            char text[256];
            SndFormatDeviceCounts(text, sizeof(text), m_channels3d, m_channels2d, m_eaxLevel, m_driverCount);
            EdErrorAddSection(SND_DEVICE_INFO_SECTION, text);
        }
        return true;
    }

    // Every kit call is made under it: the decode thread and the game-logic side share the kit.
    std::mutex m_lock;
    HLoaderModule m_library = nullptr;
    ISoundKitSystem* m_system = nullptr;
    unsigned m_channels2d = 0;
    unsigned m_channels3d = 0;
    unsigned m_speakerMode = 0;
    unsigned m_eaxLevel = 0;
    unsigned m_maxEaxLevel = 5;
    unsigned m_driverCount = 0;
    bool m_forceStereo = false;
    char m_deviceName[NAME_CHARS] = "Unknown Device";
    float m_minFactor = 0.15f;
    float m_maxFactor = 15.0f;
    float m_defaultDistance = 600.0f;
    float m_rolloff = 1.0f;
    // Nothing sets it: the kit reports no lost device.
    bool m_lost = false;
    bool m_reported = false;
};

CFModDevice s_fmodDevice;

}  // namespace

CSoundDevice* SndGetFmodDevice() {
    return &s_fmodDevice;
}

void ISndFmodReportAgain() {
    s_fmodDevice.ReportAgain();
}
