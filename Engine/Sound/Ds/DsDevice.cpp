#include "Engine/Sound/Ds/DsDevice.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Sound/SndEax.h"
#include "Engine/Sound/SndMain.h"
#include "Platform/DSound/DSound.h"
#include "Platform/Loader/Loader.h"

#include <atomic>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr unsigned NAME_CHARS = 48;
constexpr unsigned PROBE_LIMIT = 256;
constexpr uint32_t PROBE_BYTES = 16;
// Meters per world unit: world units are inches.
constexpr float DISTANCE_FACTOR = 0.0254f;

// The secondary buffers' description flags.
constexpr uint32_t PROBE_3D_FLAGS = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY |
                                    DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE;  // 0x100B4
constexpr uint32_t PROBE_2D_FLAGS = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                    DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCHARDWARE;  // 0x100E4

struct EaxProperty {
    const Guid* set;
    uint32_t id;
};

// What a card must support, all of it, to count as the level.
struct EaxLevelCheck {
    unsigned level;
    EaxProperty properties[6];
    unsigned count;
};

const EaxLevelCheck EAX_LEVELS[] = {
    {5,
     {{&SND_EAX5_CONTEXT, SND_EAX_PROPERTY_ALL},
      {&SND_EAX5_FX_SLOTS[0], SND_EAX_PROPERTY_SLOT_ALL},
      {&SND_EAX5_FX_SLOTS[1], SND_EAX_PROPERTY_SLOT_ALL},
      {&SND_EAX5_FX_SLOTS[2], SND_EAX_PROPERTY_SLOT_ALL},
      {&SND_EAX5_FX_SLOTS[3], SND_EAX_PROPERTY_SLOT_ALL},
      {&SND_EAX5_SOURCE, SND_EAX_PROPERTY_ALL}},
     6},
    {4,
     {{&SND_EAX4_CONTEXT, SND_EAX_PROPERTY_ALL},
      {&SND_EAX4_FX_SLOTS[0], SND_EAX_PROPERTY_SLOT_ALL},
      {&SND_EAX4_FX_SLOTS[1], SND_EAX_PROPERTY_SLOT_ALL},
      {&SND_EAX4_FX_SLOTS[2], SND_EAX_PROPERTY_SLOT_ALL},
      {&SND_EAX4_FX_SLOTS[3], SND_EAX_PROPERTY_SLOT_ALL},
      {&SND_EAX4_SOURCE, SND_EAX_PROPERTY_ALL}},
     6},
    {3, {{&SND_EAX3_LISTENER, SND_EAX_PROPERTY_ALL}, {&SND_EAX3_BUFFER, SND_EAX_PROPERTY_ALL}}, 2},
    {2, {{&SND_EAX2_LISTENER, SND_EAX_PROPERTY_ALL}, {&SND_EAX2_BUFFER, SND_EAX_PROPERTY_ALL}}, 2},
};

WaveFormat PcmFormat(uint16_t channels) {
    uint16_t block = (uint16_t)(channels * 2);
    return WaveFormat{WAVE_FORMAT_PCM, channels, 44100, 44100u * block, block, 16, 0};
}

IDirectSoundBuffer8* Buffer(SndSound* sound) {
    return static_cast<IDirectSoundBuffer8*>(sound);
}

template <class T>
void ReleaseInterface(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

class CDsDevice final : public CSoundDevice {
public:
    SndSound* AddRefSound(SndSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->AddRef();
        return sound;
    }

    SndSound* CreateSound(uint32_t flags, const WaveFormat* format, uint32_t bytes, const void* data) override {
        uint32_t dsFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
        Guid algorithm = DS3DALG_DEFAULT;
        bool hardware = false;
        if (flags & SND_FLAG_STREAMING) {
            dsFlags |= DSBCAPS_GETCURRENTPOSITION2;
            if (SndGetMixMode() == SND_MIX_HARDWARE) {
                hardware = true;
                dsFlags |= DSBCAPS_LOCHARDWARE;
                algorithm = DS3DALG_HRTF_FULL_ID;
            } else {
                dsFlags |= DSBCAPS_LOCSOFTWARE;
            }
        } else {
            dsFlags |= DSBCAPS_LOCSOFTWARE;
        }
        if (flags & SND_FLAG_FREQUENCY)
            dsFlags |= DSBCAPS_CTRLFREQUENCY;
        if ((flags & SND_FLAG_3D) && m_listener) {
            dsFlags |= DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;
            if (!hardware)
                algorithm = SndGetChannelsPref() <= 2 ? DS3DALG_NO_VIRTUALIZATION : DS3DALG_HRTF_FULL_ID;
        } else if (flags & SND_FLAG_PAN) {
            dsFlags |= DSBCAPS_CTRLPAN;
        }
        IDirectSoundBuffer8* buffer = nullptr;
        HRESULT result = CreateBuffer(dsFlags, bytes, format, algorithm, &buffer);
        if (DsFailed(result)) {
            if (result == DSERR_NODRIVER)
                m_lost = true;
            LogWrite(LOG_TYPE_ERROR, "DsDevice::CreateSound() failed %#x", (unsigned)result);
            return nullptr;
        }
        if (data) {
            void* span1;
            uint32_t bytes1;
            result = buffer->Lock(0, bytes, &span1, &bytes1, nullptr, nullptr, 0);
            if (DsFailed(result)) {
                LogWrite(LOG_TYPE_ERROR, "DsDev::CreateSound() lock failed %#x", (unsigned)result);
                buffer->Release();
                return nullptr;
            }
            memcpy(span1, data, bytes1);
            result = buffer->Unlock(span1, bytes1, nullptr, 0);
            if (DsFailed(result))
                LogWrite(LOG_TYPE_DEBUG, "DsDev::CreateSound() unlock failed %#x", (unsigned)result);
        }
        if (hardware)
            ++m_hardwareVoices;
        return buffer;
    }

    void Shutdown() override {
        ReleaseInterface(m_eaxProperties);
        ReleaseInterface(m_eaxProbe);
        ReleaseInterface(m_listener);
        ReleaseInterface(m_primary);
        ReleaseInterface(m_ds);
        if (m_library)
            LoaderClose(m_library);
        m_library = nullptr;
    }

    SndSound* DuplicateSound(SndSound* sound) override {
        ASSERT_MSG(sound, "old_dsb");
        IDirectSoundBuffer8* source = Buffer(sound);
        DSBCAPS caps = {sizeof(DSBCAPS), 0, 0, 0, 0};
        source->GetCaps(&caps);
        int mix = SndGetMixMode();
        if (mix != SND_MIX_SOFTWARE && !(mix == SND_MIX_HARDWARE_FEW && !(caps.dwFlags & DSBCAPS_CTRL3D)) &&
            m_hardwareVoices < m_maxHardwareVoices) {
            if (IDirectSoundBuffer8* copy = HardwareCopy(source, caps))
                return copy;
        }
        if (mix == SND_MIX_HARDWARE)
            return nullptr;
        IDirectSoundBuffer* duplicate = nullptr;
        HRESULT result = m_ds->DuplicateSoundBuffer(source, &duplicate);
        if (result == DSERR_NODRIVER)
            m_lost = true;
        if (DsFailed(result))
            return nullptr;
        return Query8(duplicate);
    }

    bool IsLost() override { return m_lost; }
    unsigned GetHardwareVoicesUsed() override { return m_hardwareVoices; }
    const char* GetDeviceName() override { return m_deviceName; }
    unsigned GetEaxLevel() override { return m_eaxDetected; }
    unsigned GetChannels2d() override { return m_channels2d; }
    unsigned GetChannels3d() override { return m_channels3d; }

    bool GetPlayPosition(SndSound* sound, uint32_t* bytes) override {
        return !DsFailed(Buffer(sound)->GetCurrentPosition(bytes, nullptr));
    }

    unsigned GetSpeakerMode() override { return m_speakerMode; }
    const char* GetVendorName() override { return m_vendorName; }

    bool Initialize() override {
        try {
            return Start();
        } catch (...) {
            LogWrite(LOG_TYPE_ERROR, "DirectSound initialization exception caught");
            // Whatever was made is dropped, not released: the library is in an unknown state.
            m_eaxProperties = nullptr;
            m_eaxProbe = nullptr;
            m_listener = nullptr;
            m_primary = nullptr;
            m_ds = nullptr;
            m_library = nullptr;
            return false;
        }
    }

    bool LockSound(SndSound* sound, uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1, void** span2,
                   uint32_t* bytes2) override {
        return !DsFailed(Lock(Buffer(sound), offset, bytes, span1, bytes1, span2, bytes2));
    }

    int PlaySound(const SoundParams* params, const WaveFormat* format, SndSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        IDirectSoundBuffer8* buffer = Buffer(sound);
        SetVolume(sound, params->attenuation);
        if (params->flags & SND_FLAG_PAN)
            buffer->SetPan((int32_t)(params->pan * 10000.0f));
        if (params->flags & SND_FLAG_FREQUENCY)
            buffer->SetFrequency((uint32_t)((float)format->samplesPerSec * params->frequencyRatio));
        if ((params->flags & SND_FLAG_3D) && !m_lost && m_listener) {
            IDirectSound3DBuffer* b3d = nullptr;
            if (!DsFailed(buffer->QueryInterface(DS_IID_3D_BUFFER, reinterpret_cast<void**>(&b3d)))) {
                float d = (params->flags & SND_FLAG_DISTANCE) ? params->distance : m_defaultDistance;
                b3d->SetMinDistance(d * m_minFactor, DS3D_DEFERRED);
                b3d->SetMaxDistance(d * m_maxFactor, DS3D_DEFERRED);
                b3d->SetPosition(params->position.x, params->position.y, params->position.z, DS3D_DEFERRED);
                b3d->Release();
            }
        }
        HRESULT result = buffer->Play(0, 0, (params->flags & SND_FLAGS_PLAY_LOOPING) ? (uint32_t)DSBPLAY_LOOPING : 0u);
        if (result == DSERR_NODRIVER)
            m_lost = true;
        return result;
    }

    bool IsPlaying(SndSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        uint32_t status = 0;
        HRESULT result = Buffer(sound)->GetStatus(&status);
        if (result == DSERR_NODRIVER) {
            m_lost = true;
            return false;
        }
        return (status & DSBSTATUS_PLAYING) != 0;
    }

    void ReleaseSound(SndSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        IDirectSoundBuffer8* buffer = Buffer(sound);
        DSBCAPS caps = {sizeof(DSBCAPS), 0, 0, 0, 0};
        buffer->GetCaps(&caps);
        if (!buffer->Release() && (caps.dwFlags & DSBCAPS_LOCHARDWARE))
            --m_hardwareVoices;
    }

    void SetMaxEaxLevel(unsigned level) override { m_maxEaxLevel = level; }
    void SetMaxHardwareVoices(unsigned count) override { m_maxHardwareVoices = count; }
    void SetForceStereo(bool force) override { m_forceStereo = force; }

    void SetListenerParams(float rolloff, float minFactor, float maxFactor, float defaultDistance) override {
        m_rolloff = rolloff;
        m_minFactor = minFactor;
        m_maxFactor = maxFactor;
        m_defaultDistance = defaultDistance;
        if (m_listener)
            m_listener->SetRolloffFactor(rolloff, DS3D_IMMEDIATE);
    }

    void ClearLost() override { m_lost = false; }

    void EndLoop(SndSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->Play(0, 0, 0);
    }

    void Update() override {}

    void ReportAgain() { m_reported = false; }

    void SetFrequency(SndSound* sound, uint32_t samplesPerSec) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->SetFrequency(samplesPerSec);
    }

    void SetListener(const SndVector* position, const SndVector* forward) override {
        if (!m_listener)
            return;
        try {
            m_listener->SetPosition(position->x, position->y, position->z, DS3D_DEFERRED);
            m_listener->SetOrientation(forward->x, forward->y, forward->z, 0.0f, 0.0f, -1.0f, DS3D_DEFERRED);
            m_listener->CommitDeferredSettings();
        } catch (...) {
            LogWrite(LOG_TYPE_ERROR, "DirectSound initialization exception caught");
            if (++m_listenerExceptions >= 2) {
                m_lost = true;
                LogWrite(LOG_TYPE_ERROR, "DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings().");
            }
        }
    }

    void SetReverb(const ReverbPreset* preset) override {
        if (!m_listener || !m_eaxProperties)
            return;
        const ReverbPreset& p = *preset;
        HRESULT result = DS_OK;
        if (m_eaxInUse == 2) {
            SndEax2Listener r = {p.roomEffect,
                                 p.roomEffectHf,
                                 p.roomRolloffFactor,
                                 p.decayTime,
                                 p.decayHfRatio,
                                 p.reflections,
                                 p.reflectionsDelay,
                                 p.reverb,
                                 p.reverbDelay,
                                 0,
                                 7.5f,
                                 p.environmentDiffusion,
                                 p.airAbsorptionHf,
                                 SND_EAX_FLAGS_LISTENER};
            result = m_eaxProperties->Set(SND_EAX2_LISTENER, SND_EAX_PROPERTY_ALL, nullptr, 0, &r, sizeof(r));
        } else if (m_eaxInUse == 3) {
            SndEax3Listener r = SndEax3ListenerOf(p);
            result = m_eaxProperties->Set(SND_EAX3_LISTENER, SND_EAX_PROPERTY_ALL, nullptr, 0, &r, sizeof(r));
        }
        if (DsFailed(result)) {
            ReleaseInterface(m_eaxProperties);
            ReleaseInterface(m_eaxProbe);
            m_eaxInUse = 0;
        }
    }

    void SetPan(SndSound* sound, float pan) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->SetPan((int32_t)(pan * 10000.0f));
    }

    void SetSoundPosition(SndSound* sound, const SndVector* position) override {
        if (!m_listener)
            return;
        ASSERT_MSG(sound, "dsb");
        IDirectSound3DBuffer* b3d = nullptr;
        if (DsFailed(Buffer(sound)->QueryInterface(DS_IID_3D_BUFFER, reinterpret_cast<void**>(&b3d))))
            return;
        b3d->SetPosition(position->x, position->y, position->z, DS3D_DEFERRED);
        b3d->Release();
    }

    void SetSound3dParams(SndSound* sound, const SoundEffectParams* params) override {
        if (!m_eaxInUse)
            return;
        IDirectSoundBuffer8* buffer = Buffer(sound);
        DSBCAPS caps = {sizeof(DSBCAPS), 0, 0, 0, 0};
        if (DsFailed(buffer->GetCaps(&caps)) || (caps.dwFlags & (DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE)) !=
                                                    (DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE))
            return;
        IKsPropertySet* properties = nullptr;
        if (DsFailed(buffer->QueryInterface(DS_IID_PROPERTY_SET, reinterpret_cast<void**>(&properties))))
            return;
        const SoundEffectParams& p = *params;
        if (m_eaxInUse == 2) {
            SndEax2Buffer r = {p.direct,    p.directHf,         p.room, p.roomHf, p.roomRolloffFactor,
                               p.obstruction, p.obstructionLfRatio, p.occlusion, p.occlusionLfRatio,
                               0.5f,        0,                  0.0f, SND_EAX_FLAGS_BUFFER};
            properties->Set(SND_EAX2_BUFFER, SND_EAX_PROPERTY_ALL, nullptr, 0, &r, sizeof(r));
        } else if (m_eaxInUse == 3) {
            SndEax3Buffer r = SndEax3BufferOf(p, 0.0f, 1.0f);
            properties->Set(SND_EAX3_BUFFER, SND_EAX_PROPERTY_ALL, nullptr, 0, &r, sizeof(r));
        }
        properties->Release();
    }

    void SetVolume(SndSound* sound, int32_t attenuation) override {
        ASSERT_MSG(sound, "dsb");
        ASSERT_MSG(attenuation <= DSBVOLUME_MAX, "volume <= DSBVOLUME_MAX");
        Buffer(sound)->SetVolume(attenuation < DSBVOLUME_MIN ? DSBVOLUME_MIN : attenuation);
    }

    void UnlockSound(SndSound* sound, void* span1, uint32_t bytes1, void* span2, uint32_t bytes2,
                     uint32_t) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->Unlock(span1, bytes1, span2, bytes2);
    }

private:
    bool Start() {
        m_deviceCount = 0;
        m_hardwareVoices = 0;
        void* window = SndGetWindow();
        if (!window)
            return false;
        m_library = LoaderOpen("dsound.dll");
        if (!m_library)
            return false;
        auto create = reinterpret_cast<PFN_DirectSoundCreate8>(LoaderGetExport(m_library, "DirectSoundCreate8"));
        if (!create || DsFailed(create(nullptr, &m_ds, nullptr)))
            return false;
        m_descSize = sizeof(DSBUFFERDESC);

        DSCAPS caps = {};
        caps.dwSize = sizeof(caps);
        m_ds->GetCaps(&caps);
        uint32_t config = 0;
        m_ds->GetSpeakerConfig(&config);
        switch (config & 0xFF) {
            case DSSPEAKER_QUAD: m_speakerMode = 1; break;
            case DSSPEAKER_SURROUND: m_speakerMode = 2; break;
            case DSSPEAKER_5POINT1: m_speakerMode = 3; break;
            case DSSPEAKER_7POINT1: m_speakerMode = 4; break;
            default: m_speakerMode = 0; break;
        }
        if (m_forceStereo)
            m_ds->SetSpeakerConfig(DSSPEAKER_STEREO);

        bool priority = !DsFailed(m_ds->SetCooperativeLevel(window, DSSCL_PRIORITY));
        if (!priority)
            m_ds->SetCooperativeLevel(window, DSSCL_NORMAL);

        // The 3-D primary buffer, else a plain one.
        bool primary3d = !DsFailed(CreatePrimary(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D));
        if (!primary3d && DsFailed(CreatePrimary(DSBCAPS_PRIMARYBUFFER)))
            return false;
        if (primary3d &&
            !DsFailed(m_primary->QueryInterface(DS_IID_3D_LISTENER, reinterpret_cast<void**>(&m_listener)))) {
            m_listener->SetDistanceFactor(DISTANCE_FACTOR, DS3D_DEFERRED);
            m_listener->SetRolloffFactor(m_rolloff, DS3D_DEFERRED);
        } else {
            m_listener = nullptr;
        }
        if (priority) {
            WaveFormat format = PcmFormat(2);
            m_primary->SetFormat(&format);
        }
        m_primary->Play(0, 0, DSBPLAY_LOOPING);

        m_channels3d = ProbeChannels(true, false);
        m_channels2d = ProbeChannels(false, true);

        CreateEaxProbe();
        m_eaxDetected = DetectEax();
        ReportDevice();
        unsigned inUse = m_eaxDetected < m_maxEaxLevel ? m_eaxDetected : m_maxEaxLevel;
        m_eaxInUse = inUse > 3 ? 3 : inUse;
        return true;
    }

    HRESULT CreateBuffer(uint32_t flags, uint32_t bytes, const WaveFormat* format, const Guid& algorithm,
                         IDirectSoundBuffer8** out) {
        *out = nullptr;
        IDirectSoundBuffer* buffer = nullptr;
        HRESULT result = CreateRaw(m_descSize, flags, bytes, format, algorithm, &buffer);
        if (DsFailed(result))
            return result;
        result = buffer->QueryInterface(DS_IID_BUFFER8, reinterpret_cast<void**>(out));
        buffer->Release();
        return result;
    }

    HRESULT CreateRaw(uint32_t descSize, uint32_t flags, uint32_t bytes, const WaveFormat* format,
                      const Guid& algorithm, IDirectSoundBuffer** out) {
        DSBUFFERDESC desc = {descSize, flags, bytes, 0, const_cast<WaveFormat*>(format), algorithm};
        return m_ds->CreateSoundBuffer(&desc, out, nullptr);
    }

    // Tries the long description first; an older runtime that refuses it gets the short one,
    // kept for every later description.
    HRESULT CreatePrimary(uint32_t flags) {
        HRESULT result = CreateRaw(m_descSize, flags, 0, nullptr, DS3DALG_DEFAULT, &m_primary);
        if (DsFailed(result) && m_descSize == sizeof(DSBUFFERDESC)) {
            result = CreateRaw(sizeof(DSBUFFERDESC1), flags, 0, nullptr, DS3DALG_DEFAULT, &m_primary);
            if (!DsFailed(result))
                m_descSize = sizeof(DSBUFFERDESC1);
        }
        return result;
    }

    // Hardware buffers of the kinds asked for, one of each in turn, until a kind fails or
    // reaches the limit; all are released again.
    unsigned ProbeChannels(bool check3D, bool check2D) {
        ASSERT(check3D || check2D);
        WaveFormat format = PcmFormat(1);
        std::vector<IDirectSoundBuffer*> made;
        unsigned count3d = 0, count2d = 0;
        bool more3d = check3D, more2d = check2D;
        while (more3d || more2d) {
            for (int kind = 0; kind < 2; ++kind) {
                bool& more = kind ? more2d : more3d;
                unsigned& count = kind ? count2d : count3d;
                if (!more)
                    continue;
                IDirectSoundBuffer* buffer = nullptr;
                if (DsFailed(CreateRaw(m_descSize, kind ? PROBE_2D_FLAGS : PROBE_3D_FLAGS, PROBE_BYTES, &format,
                                       DS3DALG_DEFAULT, &buffer))) {
                    more = false;
                    continue;
                }
                made.push_back(buffer);
                if (++count >= PROBE_LIMIT)
                    more = false;
            }
        }
        for (IDirectSoundBuffer* buffer : made)
            buffer->Release();
        return (unsigned)made.size();
    }

    void CreateEaxProbe() {
        WaveFormat format = PcmFormat(1);
        IDirectSoundBuffer* buffer = nullptr;
        if (DsFailed(CreateRaw(m_descSize, DSBCAPS_LOCHARDWARE | DSBCAPS_CTRL3D, PROBE_BYTES, &format,
                               DS3DALG_DEFAULT, &buffer)))
            return;
        HRESULT result = buffer->QueryInterface(DS_IID_BUFFER8, reinterpret_cast<void**>(&m_eaxProbe));
        buffer->Release();
        if (DsFailed(result)) {
            m_eaxProbe = nullptr;
            return;
        }
        if (DsFailed(m_eaxProbe->QueryInterface(DS_IID_PROPERTY_SET, reinterpret_cast<void**>(&m_eaxProperties)))) {
            m_eaxProperties = nullptr;
            ReleaseInterface(m_eaxProbe);
        }
    }

    unsigned DetectEax() {
        if (!m_eaxProperties)
            return 0;
        for (const EaxLevelCheck& check : EAX_LEVELS) {
            if (m_maxEaxLevel <= check.level - 1)
                continue;
            bool all = true;
            for (unsigned i = 0; all && i < check.count; ++i) {
                uint32_t support = 0;
                HRESULT result = m_eaxProperties->QuerySupport(*check.properties[i].set, check.properties[i].id, &support);
                all = !DsFailed(result) && (support & (KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET)) ==
                                               (KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET);
            }
            if (all)
                return check.level;
        }
        return 0;
    }

    struct Enumeration {
        CDsDevice* device;
        PFN_GetDeviceID getDeviceId;
        Guid defaultGuid;
        bool haveDefault;
        std::string text;
    };

    static bool OnDriver(const Guid* guid, const char* description, const char* module,
                         const DsDriverVersion* version, void* context) {
        Enumeration* e = static_cast<Enumeration*>(context);
        if (!guid || !description || !module)
            return true;
        ++e->device->m_deviceCount;
        if (!e->haveDefault && e->getDeviceId)
            e->haveDefault = !DsFailed(e->getDeviceId(&DSDEVID_DEFAULTPLAYBACK, &e->defaultGuid));
        if (!e->haveDefault || !DsGuidEqual(*guid, e->defaultGuid))
            return true;
        char line[512];
        snprintf(line, sizeof(line),
                 "Description  = %s\r\nModule       = %s\r\nVersion (MS) = 0x%08x\r\nVersion (LS) = 0x%08x\r\n",
                 description, module, version ? version->versionMs : 0, version ? version->versionLs : 0);
        e->text += line;
        StrCopyA(e->device->m_deviceName, description, NAME_CHARS);
        if (version && version->company) {
            snprintf(line, sizeof(line), "Company      = %s\r\n", version->company);
            e->text += line;
            StrCopyA(e->device->m_vendorName, version->company, NAME_CHARS);
        }
        return true;
    }

    // The device's description goes to the error report once per process.
    void ReportDevice() {
        if (m_reported)
            return;
        m_reported = true;
        StrCopyA(m_deviceName, "Unknown Device", NAME_CHARS);
        StrCopyA(m_vendorName, "Unknown Vendor", NAME_CHARS);
        Enumeration e = {this, reinterpret_cast<PFN_GetDeviceID>(LoaderGetExport(m_library, "GetDeviceID")), {}, false,
                         {}};
        auto enumerate =
            reinterpret_cast<PFN_DirectSoundEnumerateA>(LoaderGetExport(m_library, "DirectSoundEnumerateA"));
        if (enumerate)
            enumerate(&CDsDevice::OnDriver, &e);
        char counts[256];
        SndFormatDeviceCounts(counts, sizeof(counts), m_channels3d, m_channels2d, m_eaxDetected, m_deviceCount);
        e.text += counts;
        EdErrorAddSection(SND_DEVICE_INFO_SECTION, e.text.c_str());
    }

    // A lost buffer is restored and locked once more.
    HRESULT Lock(IDirectSoundBuffer8* buffer, uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1,
                 void** span2, uint32_t* bytes2) {
        HRESULT result = buffer->Lock(offset, bytes, span1, bytes1, span2, bytes2, 0);
        if (result == DSERR_BUFFERLOST) {
            buffer->Restore();
            result = buffer->Lock(offset, bytes, span1, bytes1, span2, bytes2, 0);
        }
        return result;
    }

    IDirectSoundBuffer8* Query8(IDirectSoundBuffer* buffer) {
        IDirectSoundBuffer8* buffer8 = nullptr;
        HRESULT result = buffer->QueryInterface(DS_IID_BUFFER8, reinterpret_cast<void**>(&buffer8));
        buffer->Release();
        return DsFailed(result) ? nullptr : buffer8;
    }

    // A hardware buffer holding a copy of the source's bytes; null when any step fails.
    IDirectSoundBuffer8* HardwareCopy(IDirectSoundBuffer8* source, const DSBCAPS& caps) {
        WaveFormat format = {};
        if (DsFailed(source->GetFormat(&format, sizeof(format), nullptr)))
            return nullptr;
        uint32_t flags = (caps.dwFlags & ~DSBCAPS_LOCSOFTWARE) | DSBCAPS_LOCHARDWARE;
        IDirectSoundBuffer8* copy = nullptr;
        if (DsFailed(CreateBuffer(flags, caps.dwBufferBytes, &format, DS3DALG_DEFAULT, &copy)))
            return nullptr;
        void *to1, *to2, *from1, *from2;
        uint32_t toBytes1, toBytes2, fromBytes1, fromBytes2;
        HRESULT result = Lock(copy, 0, caps.dwBufferBytes, &to1, &toBytes1, &to2, &toBytes2);
        if (DsFailed(result)) {
            LogWrite(LOG_TYPE_DEBUG, "DsDev::DsLock() failed %#x", (unsigned)result);
            copy->Release();
            return nullptr;
        }
        result = Lock(source, 0, caps.dwBufferBytes, &from1, &fromBytes1, &from2, &fromBytes2);
        if (DsFailed(result)) {
            LogWrite(LOG_TYPE_DEBUG, "DsDev::DsLock() failed %#x", (unsigned)result);
            copy->Unlock(to1, toBytes1, to2, toBytes2);
            copy->Release();
            return nullptr;
        }
        memcpy(to1, from1, toBytes1 < fromBytes1 ? toBytes1 : fromBytes1);
        for (HRESULT unlocked : {source->Unlock(from1, fromBytes1, from2, fromBytes2), copy->Unlock(to1, toBytes1, to2, toBytes2)})
            if (DsFailed(unlocked))
                LogWrite(LOG_TYPE_DEBUG, "DsUnlock failed %#x", (unsigned)unlocked);
        ++m_hardwareVoices;
        return copy;
    }

    HLoaderModule m_library = nullptr;
    IDirectSound8* m_ds = nullptr;
    IDirectSoundBuffer* m_primary = nullptr;
    IDirectSound3DListener* m_listener = nullptr;
    IDirectSoundBuffer8* m_eaxProbe = nullptr;
    IKsPropertySet* m_eaxProperties = nullptr;
    uint32_t m_descSize = sizeof(DSBUFFERDESC);
    std::atomic<bool> m_lost{false};
    // Buffers are made and released on both sides.
    std::atomic<unsigned> m_hardwareVoices{0};
    unsigned m_eaxDetected = 0;
    unsigned m_eaxInUse = 0;
    unsigned m_channels2d = 0;
    unsigned m_channels3d = 0;
    unsigned m_speakerMode = 0;
    unsigned m_deviceCount = 0;
    char m_deviceName[NAME_CHARS] = "Unknown Device";
    char m_vendorName[NAME_CHARS] = "Unknown Vendor";
    unsigned m_maxEaxLevel = 5;
    unsigned m_maxHardwareVoices = 256;
    bool m_forceStereo = false;
    float m_minFactor = 0.15f;
    float m_maxFactor = 15.0f;
    float m_defaultDistance = 600.0f;
    float m_rolloff = 1.0f;
    unsigned m_listenerExceptions = 0;
    bool m_reported = false;
};

CDsDevice s_dsDevice;

}  // namespace

CSoundDevice* SndGetDsDevice() {
    return &s_dsDevice;
}

void ISndDsReportAgain() {
    s_dsDevice.ReportAgain();
}
