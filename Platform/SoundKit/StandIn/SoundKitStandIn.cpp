#include "Platform/SoundKit/StandIn/SoundKitStandIn.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Platform/Loader/Loader.h"

#include <mutex>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

static std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

static std::string VectorText(const KitVector* v) {
    return v ? Format("(%g, %g, %g)", v->x, v->y, v->z) : "null";
}

std::string SoundKitStandInCall::Text() const {
    return object + "." + method + "(" + args + ")";
}

namespace {

class CSound;
class CChannel;

}  // namespace

class CSoundKitStandInRoot {
public:
    struct Hook {
        std::string method;
        unsigned count;
        KitResult result;
        bool throws;
    };
    struct Callback {
        std::string method;
        std::function<void()> fn;
    };

    explicit CSoundKitStandInRoot(SoundKitStandInConfig config) : config(std::move(config)) {}

    // Records and runs one call under the lock; a hook answers instead of the body; the
    // callbacks of the method run after, outside the lock.
    template <class Body>
    KitResult Run(const std::string& object, const char* method, const std::string& args, Body body) {
        std::vector<std::function<void()>> after;
        KitResult result;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            calls.push_back(SoundKitStandInCall{object, method, args, KIT_OK});
            size_t index = calls.size() - 1;
            std::string qualified = object + "." + method;
            bool hooked = false;
            for (size_t i = 0; i < hooks.size() && !hooked; ++i) {
                if (hooks[i].method != method && hooks[i].method != qualified)
                    continue;
                Hook taken = hooks[i];
                if (!--hooks[i].count)
                    hooks.erase(hooks.begin() + (long)i);
                if (taken.throws) {
                    calls[index].result = KIT_ERR_FAILED;
                    throw SoundKitStandInException();
                }
                result = taken.result;
                hooked = true;
            }
            if (!hooked)
                result = body();
            calls[index].result = result;
            for (const Callback& c : callbacks)
                if (c.method == method || c.method == qualified)
                    after.push_back(c.fn);
        }
        for (const std::function<void()>& fn : after)
            fn();
        return result;
    }

    SoundKitStandInConfig config;
    mutable std::recursive_mutex lock;
    std::vector<SoundKitStandInCall> calls;
    std::vector<Hook> hooks;
    std::vector<Callback> callbacks;
    std::vector<std::unique_ptr<SoundKitStandInSystem>> systems;
    std::vector<std::unique_ptr<CSound>> sounds;
    std::vector<std::unique_ptr<CChannel>> channels;
};

namespace {

CSoundKitStandInRoot* s_root;

class CSound final : public ISoundKitSound {
public:
    explicit CSound(SoundKitStandInSound state) : state(std::move(state)) {}
    KitResult Release() override {
        return s_root->Run(state.name, "Release", "", [&] {
            if (state.released)
                return KIT_ERR_INVALID_HANDLE;
            state.released = true;
            return KIT_OK;
        });
    }
    KitResult Lock(uint32_t offset, uint32_t length, void** span1, void** span2, uint32_t* length1,
                   uint32_t* length2) override {
        *span1 = nullptr;
        *length1 = 0;
        if (span2)
            *span2 = nullptr;
        if (length2)
            *length2 = 0;
        return s_root->Run(state.name, "Lock", Format("%u, %u", offset, length), [&] {
            uint32_t size = (uint32_t)state.data.size();
            if (state.released || m_locked || !length || length > size || offset >= size)
                return KIT_ERR_INVALID_PARAM;
            uint32_t first = size - offset < length ? size - offset : length;
            if (first < length && (!span2 || !length2))
                return KIT_ERR_INVALID_PARAM;
            *span1 = state.data.data() + offset;
            *length1 = first;
            if (first < length) {
                *span2 = state.data.data();
                *length2 = length - first;
            }
            m_locked = true;
            return KIT_OK;
        });
    }
    KitResult Unlock(void* span1, void* span2, uint32_t length1, uint32_t length2) override {
        return s_root->Run(state.name, "Unlock", Format("%u, %u", length1, length2), [&] {
            uint8_t* data = state.data.data();
            uint8_t* first = static_cast<uint8_t*>(span1);
            if (!m_locked || first < data || first + length1 > data + state.data.size() ||
                (span2 && span2 != data) || (!span2 && length2))
                return KIT_ERR_INVALID_PARAM;
            m_locked = false;
            return KIT_OK;
        });
    }

    SoundKitStandInSound state;

private:
    bool m_locked = false;
};

class CChannel final : public ISoundKitChannel {
public:
    explicit CChannel(SoundKitStandInChannel state) : state(std::move(state)) {}
    KitResult IsPlaying(bool* playing) override {
        return s_root->Run(state.name, "IsPlaying", "", [&] {
            *playing = state.playing;
            return KIT_OK;
        });
    }
    KitResult GetPosition(uint32_t* position, uint32_t unit) override {
        return Set("GetPosition", Format("%u", unit), [&] {
            if (unit != KIT_TIMEUNIT_PCMBYTES)
                return KIT_ERR_INVALID_PARAM;
            *position = state.cursor;
            return KIT_OK;
        });
    }
    KitResult SetLoopCount(int32_t count) override {
        return Set("SetLoopCount", Format("%d", count), [&] { return Assign(&state.loopCount, count); });
    }
    KitResult SetFrequency(float frequency) override {
        return Set("SetFrequency", Format("%g", frequency), [&] { return Assign(&state.frequency, frequency); });
    }
    KitResult SetPan(float pan) override {
        return Set("SetPan", Format("%g", pan), [&] {
            return pan < -1.0f || pan > 1.0f ? KIT_ERR_INVALID_PARAM : Assign(&state.pan, pan);
        });
    }
    KitResult SetVolume(float volume) override {
        return Set("SetVolume", Format("%g", volume), [&] {
            return volume < 0.0f || volume > 1.0f ? KIT_ERR_INVALID_PARAM : Assign(&state.volume, volume);
        });
    }
    KitResult Set3DAttributes(const KitVector* position, const KitVector* velocity) override {
        return Set("Set3DAttributes", VectorText(position) + ", " + VectorText(velocity), [&] {
            if (position)
                state.position = *position;
            if (velocity)
                state.velocity = *velocity;
            return KIT_OK;
        });
    }
    KitResult Set3DMinMaxDistance(float minDistance, float maxDistance) override {
        return Set("Set3DMinMaxDistance", Format("%g, %g", minDistance, maxDistance), [&] {
            state.minDistance = minDistance;
            state.maxDistance = maxDistance;
            return KIT_OK;
        });
    }
    KitResult SetPaused(bool paused) override {
        return Set("SetPaused", paused ? "1" : "0", [&] { return Assign(&state.paused, paused); });
    }
    KitResult Stop() override {
        return Set("Stop", "", [&] { return Assign(&state.playing, false); });
    }

    SoundKitStandInChannel state;

private:
    template <class T>
    static KitResult Assign(T* field, T value) {
        *field = value;
        return KIT_OK;
    }
    // A channel whose play has ended answers no more.
    template <class Body>
    KitResult Set(const char* method, const std::string& args, Body body) {
        return s_root->Run(state.name, method, args, [&] { return state.playing ? body() : KIT_ERR_INVALID_HANDLE; });
    }
};

class CSystem final : public ISoundKitSystem {
public:
    KitResult Release() override {
        return Run("Release", "", [&] {
            S().released = true;
            return KIT_OK;
        });
    }
    KitResult GetNumDrivers(int32_t* count) override {
        return Run("GetNumDrivers", "", [&] {
            *count = (int32_t)s_root->config.drivers.size();
            return KIT_OK;
        });
    }
    KitResult GetDriverInfo(int32_t driver, char* name, int32_t nameChars) override {
        return Run("GetDriverInfo", Format("%d, %d", driver, nameChars), [&] {
            if (driver < 0 || driver >= (int32_t)s_root->config.drivers.size() || nameChars <= 0)
                return KIT_ERR_INVALID_PARAM;
            snprintf(name, (size_t)nameChars, "%s", s_root->config.drivers[(size_t)driver].name.c_str());
            return KIT_OK;
        });
    }
    KitResult GetDriverCaps(int32_t driver, uint32_t* caps, int32_t* minFrequency, int32_t* maxFrequency,
                            int32_t* speakerMode) override {
        return Run("GetDriverCaps", Format("%d", driver), [&] {
            if (driver < 0 || driver >= (int32_t)s_root->config.drivers.size())
                return KIT_ERR_INVALID_PARAM;
            const SoundKitStandInDriver& d = s_root->config.drivers[(size_t)driver];
            if (caps)
                *caps = d.caps;
            if (minFrequency)
                *minFrequency = d.minFrequency;
            if (maxFrequency)
                *maxFrequency = d.maxFrequency;
            if (speakerMode)
                *speakerMode = d.speakerMode;
            return KIT_OK;
        });
    }
    KitResult SetSoftwareChannels(int32_t channels) override {
        return BeforeInit("SetSoftwareChannels", Format("%d", channels), [&] { S().softwareChannels = channels; });
    }
    KitResult SetSpeakerMode(int32_t mode) override {
        return BeforeInit("SetSpeakerMode", Format("%d", mode), [&] { S().speakerMode = mode; });
    }
    KitResult SetDSPBufferSize(uint32_t length, int32_t count) override {
        return BeforeInit("SetDSPBufferSize", Format("%u, %d", length, count), [&] {
            S().dspLength = length;
            S().dspCount = count;
        });
    }
    KitResult SetOutput(int32_t type) override {
        return BeforeInit("SetOutput", Format("%d", type), [&] { S().output = type; });
    }
    KitResult Init(int32_t channels, uint32_t flags, void* extra) override {
        return BeforeInit("Init", Format("%d, %#x, %p", channels, flags, extra), [&] {
            S().initChannels = channels;
            S().initFlags = flags;
            S().initialized = true;
        });
    }
    KitResult GetHardwareChannels(int32_t* channels2d, int32_t* channels3d, int32_t* total) override {
        return Run("GetHardwareChannels", "", [&] {
            *channels2d = s_root->config.hardware2d;
            *channels3d = s_root->config.hardware3d;
            *total = *channels2d + *channels3d;
            return KIT_OK;
        });
    }
    KitResult Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) override {
        return Run("Set3DSettings", Format("%g, %g, %g", dopplerScale, distanceFactor, rolloffScale), [&] {
            S().doppler = dopplerScale;
            S().distanceFactor = distanceFactor;
            S().rolloff = rolloffScale;
            return KIT_OK;
        });
    }
    KitResult Update() override {
        return Run("Update", "", [&] { return S().initialized ? KIT_OK : KIT_ERR_FAILED; });
    }
    KitResult Set3DListenerAttributes(int32_t listener, const KitVector* position, const KitVector* velocity,
                                      const KitVector* forward, const KitVector* up) override {
        return Run("Set3DListenerAttributes",
                   Format("%d, ", listener) + VectorText(position) + ", " + VectorText(velocity) + ", " +
                       VectorText(forward) + ", " + VectorText(up),
                   [&] {
                       const KitVector* in[4] = {position, velocity, forward, up};
                       for (int i = 0; i < 4; ++i)
                           if (in[i])
                               S().listener[i] = *in[i];
                       return listener == 0 ? KIT_OK : KIT_ERR_INVALID_PARAM;
                   });
    }
    KitResult CreateSound(const void* data, uint32_t mode, KitCreateSoundInfo* info, ISoundKitSound** sound) override {
        *sound = nullptr;
        std::string args = Format("%#x", mode);
        if (info)
            args += Format(", {%u, %u, %d, %d, %d}", info->size, info->length, info->channels, info->defaultFrequency,
                           info->format);
        return Run("CreateSound", args, [&] {
            if (!S().initialized || !data || !info || info->size != sizeof(KitCreateSoundInfo) || !info->length ||
                !(mode & KIT_MODE_OPENMEMORY) || !(mode & KIT_MODE_OPENRAW))
                return KIT_ERR_INVALID_PARAM;
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            SoundKitStandInSound state = {"sound" + std::to_string(s_root->sounds.size() + 1), mode, *info,
                                          std::vector<uint8_t>(bytes, bytes + info->length), false};
            s_root->sounds.push_back(std::make_unique<CSound>(std::move(state)));
            *sound = s_root->sounds.back().get();
            s_root->calls.back().args += " -> " + s_root->sounds.back()->state.name;
            return KIT_OK;
        });
    }
    KitResult PlaySound(int32_t channel, ISoundKitSound* sound, bool paused, ISoundKitChannel** out) override {
        *out = nullptr;
        CSound* played = nullptr;
        for (const std::unique_ptr<CSound>& s : s_root->sounds)
            if (s.get() == sound)
                played = s.get();
        return Run("PlaySound", Format("%d, %s, %d", channel, played ? played->state.name.c_str() : "null", paused), [&] {
            if (!played || played->state.released || channel != -1)
                return KIT_ERR_INVALID_PARAM;
            SoundKitStandInChannel state = {"channel" + std::to_string(s_root->channels.size() + 1),
                                            played->state.name,
                                            paused,
                                            true,
                                            (played->state.mode & KIT_MODE_LOOP_NORMAL) ? -1 : 0,
                                            (float)played->state.info.defaultFrequency,
                                            0.0f,
                                            1.0f,
                                            {0, 0, 0},
                                            {0, 0, 0},
                                            1.0f,
                                            10000.0f,
                                            0};
            s_root->channels.push_back(std::make_unique<CChannel>(std::move(state)));
            *out = s_root->channels.back().get();
            s_root->calls.back().args += " -> " + s_root->channels.back()->state.name;
            return KIT_OK;
        });
    }

private:
    static SoundKitStandInSystem& S() { return *s_root->systems.back(); }
    template <class Body>
    KitResult Run(const char* method, const std::string& args, Body body) {
        return s_root->Run("system", method, args, [&] { return S().released ? KIT_ERR_INVALID_HANDLE : body(); });
    }
    template <class Body>
    KitResult BeforeInit(const char* method, const std::string& args, Body body) {
        return Run(method, args, [&] {
            if (S().initialized)
                return KIT_ERR_FAILED;
            body();
            return KIT_OK;
        });
    }
};

CSystem s_system;

KitResult SoundKitSystemCreate(ISoundKitSystem** system) {
    *system = nullptr;
    return s_root->Run("fmod.dll", "SoundKitSystemCreate", "", [&] {
        s_root->systems.push_back(std::make_unique<SoundKitStandInSystem>(SoundKitStandInSystem{}));
        *system = &s_system;
        return KIT_OK;
    });
}

bool LibraryOpen(void*) {
    return s_root->Run("fmod.dll", "Open", "", [] { return s_root->config.hasLibrary ? KIT_OK : KIT_ERR_FAILED; }) ==
           KIT_OK;
}

void* LibraryExport(void*, const char* name) {
    return !strcmp(name, "SoundKitSystemCreate") ? reinterpret_cast<void*>(&SoundKitSystemCreate) : nullptr;
}

void LibraryClose(void*) {
    s_root->Run("fmod.dll", "Close", "", [] { return KIT_OK; });
}

}  // namespace

SoundKitStandInConfig SoundKitStandInConfigFixture() {
    SoundKitStandInConfig c;
    c.drivers.push_back({"Primary Sound Driver", KIT_CAPS_REVERB_EAX3, 100, 200000, KIT_SPEAKERMODE_STEREO});
    c.drivers.push_back({"Other Output", 0, 8000, 48000, KIT_SPEAKERMODE_STEREO});
    c.drivers.push_back({"Tarn Sound Card", KIT_CAPS_REVERB_EAX3, 100, 200000, KIT_SPEAKERMODE_STEREO});
    c.hardware2d = 32;
    c.hardware3d = 64;
    return c;
}

CSoundKitStandIn::CSoundKitStandIn(SoundKitStandInConfig config)
    : m_root(std::make_unique<CSoundKitStandInRoot>(std::move(config))) {
    ASSERT(!s_root);
    s_root = m_root.get();
    LoaderLibraryOps ops = {LibraryOpen, LibraryExport, LibraryClose, nullptr};
    LoaderRegister("fmod.dll", &ops);
}

CSoundKitStandIn::~CSoundKitStandIn() {
    LoaderRegister("fmod.dll", nullptr);
    s_root = nullptr;
}

SoundKitStandInConfig& CSoundKitStandIn::Config() {
    return m_root->config;
}

void CSoundKitStandIn::Fail(const char* method, unsigned count, KitResult result, bool throws) {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    if (count)
        m_root->hooks.push_back(CSoundKitStandInRoot::Hook{method, count, result, throws});
}

void CSoundKitStandIn::OnCall(const char* method, std::function<void()> fn) {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    m_root->callbacks.push_back(CSoundKitStandInRoot::Callback{method, std::move(fn)});
}

std::vector<SoundKitStandInCall> CSoundKitStandIn::Calls() const {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    return m_root->calls;
}

std::vector<std::string> CSoundKitStandIn::CallTexts(const char* method) const {
    std::vector<std::string> texts;
    for (const SoundKitStandInCall& call : Calls())
        if (!method || call.method == method || call.object + "." + call.method == method)
            texts.push_back(call.Text());
    return texts;
}

unsigned CSoundKitStandIn::CallCount(const char* method) const {
    return (unsigned)CallTexts(method).size();
}

void CSoundKitStandIn::ClearCalls() {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    m_root->calls.clear();
}

const SoundKitStandInSystem* CSoundKitStandIn::System() const {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    return m_root->systems.empty() ? nullptr : m_root->systems.back().get();
}

std::vector<SoundKitStandInSound*> CSoundKitStandIn::Sounds() const {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    std::vector<SoundKitStandInSound*> out;
    for (const std::unique_ptr<CSound>& s : m_root->sounds)
        out.push_back(&s->state);
    return out;
}

std::vector<SoundKitStandInChannel*> CSoundKitStandIn::Channels() const {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    std::vector<SoundKitStandInChannel*> out;
    for (const std::unique_ptr<CChannel>& c : m_root->channels)
        out.push_back(&c->state);
    return out;
}

SoundKitStandInSound* CSoundKitStandIn::Sound(const void* sound) const {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    for (const std::unique_ptr<CSound>& s : m_root->sounds)
        if (static_cast<const ISoundKitSound*>(s.get()) == sound)
            return &s->state;
    return nullptr;
}

SoundKitStandInChannel* CSoundKitStandIn::Channel(const void* channel) const {
    std::lock_guard<std::recursive_mutex> guard(m_root->lock);
    for (const std::unique_ptr<CChannel>& c : m_root->channels)
        if (static_cast<const ISoundKitChannel*>(c.get()) == channel)
            return &c->state;
    return nullptr;
}
