#include "Engine/Sound/OpenAL/OpenALDevice.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Engine/Sound/OpenAL/OpenALApi.h"
#include "Engine/Sound/SndEax.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndReverb.h"

#include <AL/alc.h>

#include <atomic>
#include <math.h>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned NAME_CHARS = 48;
constexpr int BUFFER_TYPE_STATIC = 0;
constexpr int BUFFER_TYPE_STREAMING = 1;
constexpr float PI = 3.14159265358979f;

static_assert(sizeof(SndEax3Listener) == OPENAL_EAX_REVERB_BYTES);
static_assert(sizeof(SndEax3Buffer) == OPENAL_EAX_SOURCE_BYTES);

struct StaticBuffer {
    std::atomic<int32_t> refCount;
    ALuint name;
};

struct Stream;

struct Source {
    std::atomic<int32_t> refCount{1};
    std::atomic<ALuint> alSource{AL_INVALID_NAME};
    int type;
    StaticBuffer* buffer = nullptr;
    Stream* stream = nullptr;
};

// A streaming sound's ring. Locked and unlocked only by its own decode task.
struct Stream {
    uint32_t bufferSize;
    ALenum format;
    uint32_t frequency;
    uint64_t consumed = 0;     // bytes of unqueued (played) AL buffers
    uint32_t writeEnd = 0;     // ring offset after the last queued byte
    uint8_t* ring;
    uint8_t* lock = nullptr;
    std::atomic<bool> started{false};  // PlaySound ran
    std::atomic<bool> ended{false};    // EndLoop ran: nothing more is queued
};

struct PoolRecord {
    ALuint name;
    uint32_t bytes;
    Stream* owner;
};

OpenALApi* s_al;
ALCdevice* s_alDevice;
ALCcontext* s_alContext;
unsigned s_maxEaxLevel = 5;
bool s_effectsBound;
OpenALEaxSetFn s_eaxSetDirect;
char s_deviceName[NAME_CHARS];
char s_vendorName[NAME_CHARS];
std::atomic<unsigned> s_liveSounds;
float s_minFactor = 0.15f;
float s_maxFactor = 15.0f;
float s_defaultDistance = 600.0f;
float s_rolloff = 1.0f;
std::atomic<bool> s_lost;
std::mutex s_sourceLock;
// Unlocks run on the decode thread while sounds are released on either side.
std::mutex s_poolLock;
std::vector<PoolRecord*> s_pool;  // in order of creation
std::unordered_map<ALuint, PoolRecord*> s_poolByName;

// An AL error is the library's or the device's: logged, and the device is lost.
bool Check(const char* what) {
    ALenum error = s_al->alGetError();
    if (error == AL_NO_ERROR)
        return true;
    LogWrite(LOG_TYPE_ERROR, "OpenAL: error 0x%04x in %s", (unsigned)error, what);
    s_lost = true;
    return false;
}

void CopyName(char* dest, const char* name, const char* fallback) {
    StrCopyA(dest, name ? name : fallback, NAME_CHARS);
}

const char* const EFX_NAMES[] = {
    "alAuxiliaryEffectSloti", "alDeleteAuxiliaryEffectSlots", "alDeleteEffects", "alEffectf", "alEffectfv",
    "alEffecti", "alGenAuxiliaryEffectSlots", "alGenEffects", "EAXSetDirect",
};

void BindEffects() {
    if (s_al->alcIsExtensionPresent(s_alDevice, "ALC_EXT_EFX")) {
        void* procs[9];
        unsigned i = 0;
        for (; i < 9; ++i) {
            procs[i] = s_al->alGetProcAddress(EFX_NAMES[i]);
            if (!procs[i]) {
                LogWrite(LOG_TYPE_ERROR, "OpenAL: failed to bind EFX function %s", EFX_NAMES[i]);
                break;
            }
        }
        if (i == 9) {
            s_eaxSetDirect = reinterpret_cast<OpenALEaxSetFn>(procs[8]);
            s_effectsBound = true;
            return;
        }
    }
    LogWrite(LOG_TYPE_ERROR, "OpenAL: EFX not supported on this device");
}

ALuint GetSource(Source* s) {
    ALuint name = s->alSource.load(std::memory_order_acquire);
    if (name != AL_INVALID_NAME)
        return name;
    std::lock_guard<std::mutex> lock(s_sourceLock);
    name = s->alSource.load(std::memory_order_acquire);
    if (name != AL_INVALID_NAME)
        return name;
    s_al->alGenSources(1, &name);
    ALenum error = s_al->alGetError();
    if (error != AL_NO_ERROR) {
        LogWrite(LOG_TYPE_ERROR, "COpenALDevice::CSource::Duplicate() alGenSources failed %#x", (unsigned)error);
        return AL_INVALID_NAME;
    }
    if (name == AL_INVALID_NAME)
        AssertFail("m_alSource != AL_INVALID_NAME", ASSERT_FILE, __LINE__);
    if (s->type == BUFFER_TYPE_STATIC) {
        s_al->alSourcei(name, AL_BUFFER, (ALint)s->buffer->name);
        Check("alSourcei (AL_BUFFER)");
    }
    s->alSource.store(name, std::memory_order_release);
    return name;
}

ALint SourceInt(ALuint source, ALenum param) {
    ALint value = 0;
    s_al->alGetSourcei(source, param, &value);
    Check("alGetSourcei");
    return value;
}

// Gives back what the source has played: the records become free.
void UnqueueProcessed(Stream* stream, ALuint source) {
    ALint processed = SourceInt(source, AL_BUFFERS_PROCESSED);
    while (processed > 0) {
        ALuint names[16];
        ALsizei n = processed < 16 ? processed : 16;
        s_al->alSourceUnqueueBuffers(source, n, names);
        if (!Check("alSourceUnqueueBuffers"))
            return;
        std::lock_guard<std::mutex> lock(s_poolLock);
        for (ALsizei i = 0; i < n; ++i) {
            auto it = s_poolByName.find(names[i]);
            PoolRecord* record = it == s_poolByName.end() ? nullptr : it->second;
            if (!record || record->owner != stream)
                AssertFail("buffer && buffer->m_buffer == processed[i] && buffer->m_owner == this", ASSERT_FILE, __LINE__);
            stream->consumed += record->bytes;
            record->owner = nullptr;
            record->bytes = 0;
        }
        processed -= n;
    }
}

void DestroySource(Source* s) {
    ALuint name = s->alSource.load();
    if (name != AL_INVALID_NAME) {
        s_al->alDeleteSources(1, &name);
        Check("alDeleteSources");
    }
    if (s->type == BUFFER_TYPE_STATIC) {
        if (s->buffer->refCount.fetch_sub(1) == 1) {
            s_al->alDeleteBuffers(1, &s->buffer->name);
            Check("alDeleteBuffers");
            delete s->buffer;
        }
    } else {
        std::lock_guard<std::mutex> lock(s_poolLock);
        for (PoolRecord* record : s_pool) {
            if (record->owner == s->stream) {
                record->owner = nullptr;
                record->bytes = 0;
            }
        }
        MemFree(s->stream->ring);
        delete s->stream;
    }
    delete s;
}

class COpenALDevice final : public CNullSoundDevice {
public:
    SndSound* AddRefSound(SndSound* sound) override {
        static_cast<Source*>(sound)->refCount.fetch_add(1);
        return sound;
    }

    SndSound* CreateSound(uint32_t, const WaveFormat* format, uint32_t bytes, const void* data) override {
        if (format->channels != 1 && format->channels != 2) {
            LogWrite(LOG_TYPE_ERROR, "COpenALDevice::CreateSound() failed (unsupported channel count %d)",
                     (int)format->channels);
            return nullptr;
        }
        if (format->bitsPerSample != 8 && format->bitsPerSample != 16) {
            LogWrite(LOG_TYPE_ERROR, "COpenALDevice::CreateSound() failed (unsupported bitrate %d)",
                     (int)format->bitsPerSample);
            return nullptr;
        }
        ALenum alFormat = format->channels == 1 ? (format->bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                                : (format->bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
        Source* s = new Source();
        if (data) {
            ALuint name = 0;
            s_al->alGenBuffers(1, &name);
            ALenum error = s_al->alGetError();
            if (error != AL_NO_ERROR) {
                LogWrite(LOG_TYPE_ERROR, "COpenALDevice::CreateSound() failed %#x", (unsigned)error);
                delete s;
                return nullptr;
            }
            s_al->alBufferData(name, alFormat, data, (ALsizei)bytes, (ALsizei)format->samplesPerSec);
            error = s_al->alGetError();
            if (error != AL_NO_ERROR) {
                LogWrite(LOG_TYPE_ERROR, "COpenALDevice::CreateSound() alBufferData failed %#x", (unsigned)error);
                s_al->alDeleteBuffers(1, &name);
                s_al->alGetError();
                delete s;
                return nullptr;
            }
            s->type = BUFFER_TYPE_STATIC;
            s->buffer = new StaticBuffer{{1}, name};
        } else {
            if (!bytes) {
                delete s;
                return nullptr;
            }
            s->type = BUFFER_TYPE_STREAMING;
            s->stream = new Stream();
            s->stream->bufferSize = bytes;
            s->stream->format = alFormat;
            s->stream->frequency = format->samplesPerSec;
            s->stream->ring = (uint8_t*)MEM_ALLOC(bytes, MEM_FLAG_ZERO);
        }
        s_liveSounds.fetch_add(1);
        return s;
    }

    void Shutdown() override {
        {
            std::lock_guard<std::mutex> lock(s_poolLock);
            for (PoolRecord* record : s_pool) {
                s_al->alDeleteBuffers(1, &record->name);
                delete record;
            }
            s_pool.clear();
            s_poolByName.clear();
        }
        if (s_alContext) {
            s_al->alcMakeContextCurrent(nullptr);
            s_al->alcDestroyContext(s_alContext);
            s_alContext = nullptr;
        }
        if (s_alDevice) {
            s_al->alcCloseDevice(s_alDevice);
            s_alDevice = nullptr;
        }
        s_effectsBound = false;
        s_eaxSetDirect = nullptr;
    }

    SndSound* DuplicateSound(SndSound* sound) override {
        Source* old = static_cast<Source*>(sound);
        if (old->type != BUFFER_TYPE_STATIC)
            AssertFail("m_bufferType == BUFFER_TYPE_STATIC", ASSERT_FILE, __LINE__);
        Source* s = new Source();
        s->type = BUFFER_TYPE_STATIC;
        s->buffer = old->buffer;
        s->buffer->refCount.fetch_add(1);
        s_liveSounds.fetch_add(1);
        return s;
    }

    bool IsLost() override { return s_lost; }
    void ClearLost() override { s_lost = false; }
    unsigned GetHardwareVoicesUsed() override { return s_liveSounds; }
    const char* GetDeviceName() override { return s_deviceName; }
    const char* GetVendorName() override { return s_vendorName; }
    unsigned GetEaxLevel() override { return s_effectsBound ? (s_maxEaxLevel > 3 ? s_maxEaxLevel : 3) : 0; }
    unsigned GetChannels2d() override { return 28; }
    unsigned GetChannels3d() override { return 28; }
    void SetMaxEaxLevel(unsigned level) override { s_maxEaxLevel = level; }

    bool Initialize() override {
        s_al = OpenALGetApi();
        if (!s_al) {
            // A library or entry point that is missing.
            LogWrite(LOG_TYPE_ERROR, "OpenAL initialization exception caught");
            LogWrite(LOG_TYPE_ERROR, "OpenAL: Exception during initialization");
            return false;
        }
        const ALCint* attributes = nullptr;
        s_alDevice = OpenALOpen(&attributes);
        if (!s_alDevice) {
            LogWrite(LOG_TYPE_ERROR, "OpenAL: failed to open default device");
            return false;
        }
        s_alContext = s_al->alcCreateContext(s_alDevice, attributes);
        if (!s_alContext || !s_al->alcMakeContextCurrent(s_alContext)) {
            LogWriteW(LOG_TYPE_ERROR, u"OpenAL: failed to create and select a context");
            if (s_alContext)
                s_al->alcDestroyContext(s_alContext);
            s_al->alcCloseDevice(s_alDevice);
            s_alContext = nullptr;
            s_alDevice = nullptr;
            return false;
        }
        s_effectsBound = false;
        if (s_maxEaxLevel)
            BindEffects();
        s_al->alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        CopyName(s_deviceName, s_al->alcGetString(s_alDevice, ALC_DEVICE_SPECIFIER), "Unknown Device");
        CopyName(s_vendorName, s_al->alGetString(AL_VENDOR), "Unknown Vendor");
        s_al->alGetError();
        s_lost = false;
        return true;
    }

    bool GetPlayPosition(SndSound* sound, uint32_t* bytes) override {
        Source* s = static_cast<Source*>(sound);
        ALuint source = s->alSource.load(std::memory_order_acquire);
        *bytes = 0;
        if (source == AL_INVALID_NAME)
            return true;
        ALint offset = SourceInt(source, AL_BYTE_OFFSET);
        if (s->type == BUFFER_TYPE_STATIC) {
            *bytes = (uint32_t)offset;
            return true;
        }
        Stream* stream = s->stream;
        if (stream->started && !stream->ended && SourceInt(source, AL_SOURCE_STATE) == AL_STOPPED) {
            // Ran dry: everything queued has played, so the whole ring is free. One byte short
            // of the last write says so (a cursor on the write offset would say "full").
            *bytes = (stream->writeEnd + stream->bufferSize - 1) % stream->bufferSize;
            return true;
        }
        *bytes = (uint32_t)((stream->consumed + (uint32_t)offset) % stream->bufferSize);
        return true;
    }

    bool LockSound(SndSound* sound, uint32_t position, uint32_t size, void** span1, uint32_t* bytes1, void** span2,
                   uint32_t* bytes2) override {
        Source* s = static_cast<Source*>(sound);
        if (s->type != BUFFER_TYPE_STREAMING)
            return false;
        Stream* stream = s->stream;
        if (stream->lock)
            AssertFail("!m_lock", ASSERT_FILE, __LINE__);
        if (size > stream->bufferSize)
            AssertFail("size <= m_bufferSize", ASSERT_FILE, __LINE__);
        if (position >= stream->bufferSize)
            AssertFail("position < m_bufferSize", ASSERT_FILE, __LINE__);
        uint32_t first = stream->bufferSize - position < size ? stream->bufferSize - position : size;
        *span1 = stream->ring + position;
        *bytes1 = first;
        stream->lock = stream->ring + position;
        if (size > first) {
            *span2 = stream->ring;
            *bytes2 = size - first;
        } else {
            if (span2)
                *span2 = nullptr;
            if (bytes2)
                *bytes2 = 0;
        }
        return true;
    }

    void UnlockSound(SndSound* sound, void* span1, uint32_t bytes1, void* span2, uint32_t bytes2,
                     uint32_t written) override {
        Source* s = static_cast<Source*>(sound);
        if (s->type != BUFFER_TYPE_STREAMING)
            AssertFail("m_bufferType == BUFFER_TYPE_STREAMING", ASSERT_FILE, __LINE__);
        Stream* stream = s->stream;
        if (!stream->lock)
            AssertFail("m_lock", ASSERT_FILE, __LINE__);
        if (span1 != stream->lock)
            AssertFail("dest1 == m_lock", ASSERT_FILE, __LINE__);
        if (span2 && span2 != stream->ring)
            AssertFail("!dest2 || dest2 == m_buffer", ASSERT_FILE, __LINE__);
        uint32_t offset = (uint32_t)(stream->lock - stream->ring);
        if ((uint64_t)offset + bytes1 > stream->bufferSize)
            AssertFail("offset + size1 <= m_bufferSize", ASSERT_FILE, __LINE__);
        if (bytes2 > stream->bufferSize)
            AssertFail("size2 <= m_bufferSize", ASSERT_FILE, __LINE__);
        if ((uint64_t)written > (uint64_t)bytes1 + bytes2)
            AssertFail("bytesWritten <= size1 + size2", ASSERT_FILE, __LINE__);
        stream->lock = nullptr;
        // After EndLoop the stream plays out what it has queued.
        if (!written || stream->ended)
            return;
        const uint8_t* pieces[2] = {(const uint8_t*)span1, (const uint8_t*)span2};
        uint32_t sizes[2] = {written <= bytes1 ? written : bytes1, written <= bytes1 ? 0 : written - bytes1};
        unsigned count = sizes[1] ? 2 : 1;
        ALuint source = GetSource(s);
        if (source == AL_INVALID_NAME)
            return;
        // What has played goes first: a source that ran dry counts every buffer as played,
        // the new ones too once they are queued.
        UnqueueProcessed(stream, source);
        ALuint names[2];
        PoolRecord* records[2];
        {
            std::lock_guard<std::mutex> lock(s_poolLock);
            unsigned taken = 0;
            for (PoolRecord* record : s_pool) {
                if (taken == count)
                    break;
                if (!record->owner)
                    records[taken++] = record;
            }
            for (; taken < count; ++taken) {
                PoolRecord* record = new PoolRecord{0, 0, nullptr};
                s_al->alGenBuffers(1, &record->name);
                if (!Check("alGenBuffers")) {
                    delete record;
                    for (unsigned i = 0; i < taken; ++i)
                        records[i]->owner = nullptr;
                    return;
                }
                s_pool.push_back(record);
                s_poolByName[record->name] = record;
                records[taken] = record;
            }
            for (unsigned i = 0; i < count; ++i) {
                records[i]->owner = stream;
                records[i]->bytes = sizes[i];
                names[i] = records[i]->name;
            }
        }
        for (unsigned i = 0; i < count; ++i) {
            s_al->alBufferData(names[i], stream->format, pieces[i], (ALsizei)sizes[i], (ALsizei)stream->frequency);
            Check("alBufferData");
        }
        s_al->alSourceQueueBuffers(source, (ALsizei)count, names);
        if (!Check("alSourceQueueBuffers")) {
            std::lock_guard<std::mutex> lock(s_poolLock);
            for (unsigned i = 0; i < count; ++i) {
                records[i]->owner = nullptr;
                records[i]->bytes = 0;
            }
            return;
        }
        stream->writeEnd = (uint32_t)(((uint64_t)offset + written) % stream->bufferSize);
        // A stream that ran dry before its end plays on from the new data.
        if (stream->started && SourceInt(source, AL_SOURCE_STATE) == AL_STOPPED) {
            s_al->alSourcePlay(source);
            Check("alSourcePlay");
        }
    }

    int PlaySound(const SoundParams* params, const WaveFormat*, SndSound* sound) override {
        Source* s = static_cast<Source*>(sound);
        ALuint source = GetSource(s);
        if (source == AL_INVALID_NAME)
            return 0;
        SetVolume(sound, params->attenuation);
        if (params->flags & SND_FLAG_PAN)
            SetPan(sound, params->pan);
        if (params->flags & SND_FLAG_FREQUENCY)
            s_al->alSourcef(source, AL_PITCH, params->frequencyRatio);
        if (params->flags & SND_FLAG_3D) {
            float d = (params->flags & SND_FLAG_DISTANCE) ? params->distance : s_defaultDistance;
            s_al->alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
            s_al->alSourcef(source, AL_REFERENCE_DISTANCE, d * s_minFactor);
            s_al->alSourcef(source, AL_MAX_DISTANCE, d * s_maxFactor);
            s_al->alSourcef(source, AL_ROLLOFF_FACTOR, s_rolloff);
            s_al->alSource3f(source, AL_POSITION, params->position.x, params->position.y, params->position.z);
        } else {
            // A 2-D sound sits at its pan position relative to the listener.
            s_al->alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        }
        bool loops = (params->flags & (SND_FLAG_LOOPING | SND_FLAG_LOOP_SCRIPT)) && !(params->flags & SND_FLAG_STREAMING);
        s_al->alSourcei(source, AL_LOOPING, loops ? AL_TRUE : AL_FALSE);
        if (s->type == BUFFER_TYPE_STREAMING)
            s->stream->started = true;
        s_al->alSourcePlay(source);
        ALenum error = s_al->alGetError();
        if (error != AL_NO_ERROR) {
            LogWrite(LOG_TYPE_ERROR, "OpenAL: error 0x%04x in PlaySound", (unsigned)error);
            s_lost = true;
        }
        return (int)error;
    }

    bool IsPlaying(SndSound* sound) override {
        ALuint source = static_cast<Source*>(sound)->alSource.load(std::memory_order_acquire);
        return source != AL_INVALID_NAME && SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING;
    }

    void ReleaseSound(SndSound* sound) override {
        Source* s = static_cast<Source*>(sound);
        int32_t prevCount = s->refCount.fetch_sub(1);
        if (!prevCount)
            AssertFail("prevCount", ASSERT_FILE, __LINE__);
        if (prevCount == 1) {
            s_liveSounds.fetch_sub(1);
            DestroySource(s);
        }
    }

    void SetListenerParams(float rolloff, float minFactor, float maxFactor, float defaultDistance) override {
        s_rolloff = rolloff;
        s_minFactor = minFactor;
        s_maxFactor = maxFactor;
        s_defaultDistance = defaultDistance;
    }

    void EndLoop(SndSound* sound) override {
        Source* s = static_cast<Source*>(sound);
        if (s->type == BUFFER_TYPE_STREAMING) {
            s->stream->ended = true;
            return;
        }
        ALuint source = s->alSource.load(std::memory_order_acquire);
        if (source != AL_INVALID_NAME) {
            s_al->alSourcei(source, AL_LOOPING, AL_FALSE);
            Check("alSourcei (AL_LOOPING)");
        }
    }

    void SetFrequency(SndSound* sound, uint32_t samplesPerSec) override {
        Source* s = static_cast<Source*>(sound);
        ALuint source = GetSource(s);
        if (source == AL_INVALID_NAME)
            return;
        ALint base = 0;
        if (s->type == BUFFER_TYPE_STREAMING) {
            base = (ALint)s->stream->frequency;
        } else {
            s_al->alGetBufferi(s->buffer->name, AL_FREQUENCY, &base);
            Check("alGetBufferi");
        }
        if (base > 0) {
            s_al->alSourcef(source, AL_PITCH, (float)samplesPerSec / (float)base);
            Check("alSourcef (AL_PITCH)");
        }
    }

    void SetListener(const SndVector* position, const SndVector* forward) override {
        if (!s_alContext)
            return;
        s_al->alListener3f(AL_POSITION, position->x, position->y, position->z);
        const ALfloat orientation[6] = {forward->x, forward->y, forward->z, 0.0f, 0.0f, 1.0f};
        s_al->alListenerfv(AL_ORIENTATION, orientation);
        Check("alListenerfv (AL_ORIENTATION)");
    }

    void SetPan(SndSound* sound, float pan) override {
        ALuint source = GetSource(static_cast<Source*>(sound));
        if (source == AL_INVALID_NAME)
            return;
        // -30 to +30 degrees around the listener.
        float a = (pan / 2.0f + 0.5f) * (PI / 3.0f) - PI / 6.0f;
        float x = sinf(a);
        s_al->alSource3f(source, AL_POSITION, x, 0.0f, sqrtf(1.0f - x * x));
        Check("alSource3f (AL_POSITION)");
    }

    void SetSoundPosition(SndSound* sound, const SndVector* position) override {
        ALuint source = GetSource(static_cast<Source*>(sound));
        if (source == AL_INVALID_NAME)
            return;
        s_al->alSource3f(source, AL_POSITION, position->x, position->y, position->z);
        Check("alSource3f (AL_POSITION)");
    }

    void SetVolume(SndSound* sound, int32_t attenuation) override {
        ALuint source = GetSource(static_cast<Source*>(sound));
        if (source == AL_INVALID_NAME)
            return;
        s_al->alSourcef(source, AL_GAIN, SndDbToVolume(attenuation));
        Check("alSourcef (AL_GAIN)");
    }

    void SetReverb(const ReverbPreset* preset) override {
        if (!s_effectsBound)
            return;
        ReverbPreset p = *preset;
        SndClampReverb(&p);
        if (p.decayLfRatio > 1.9f)
            p.decayLfRatio = 1.9f;
        SndEax3Listener r = SndEax3ListenerOf(p);
        s_eaxSetDirect(&OPENAL_EAX_FX_SLOT0, 1, 0, &r, sizeof(r));
        s_al->alcProcessContext(s_alContext);
    }

    void SetSound3dParams(SndSound* sound, const SoundEffectParams* params) override {
        if (!s_effectsBound)
            return;
        ALuint source = GetSource(static_cast<Source*>(sound));
        if (source == AL_INVALID_NAME || SourceInt(source, AL_SOURCE_RELATIVE))
            return;
        SoundEffectParams p = *params;
        SndClampEffectParams(&p);
        SndEax3Buffer r = SndEax3BufferOf(p, 1.0f, 0.0f);
        s_eaxSetDirect(&OPENAL_EAX_SOURCE, 1, source, &r, sizeof(r));
        s_al->alcProcessContext(s_alContext);
    }
};

COpenALDevice s_openAlDevice;

}  // namespace

CSoundDevice* SndGetOpenALDevice() {
    return &s_openAlDevice;
}
