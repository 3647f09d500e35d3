#include "Platform/DSound/StandIn/DSoundStandIn.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Platform/Loader/Loader.h"

#include <map>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

constexpr HRESULT DSERR_CONTROLUNAVAIL = (HRESULT)0x8878001Eu;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = (HRESULT)0x88780046u;

static std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

static std::string GuidText(const Guid& g) {
    return Format("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3, g.data4[0],
                  g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
}

std::string DSoundStandInCall::Text() const {
    return object + "." + method + "(" + args + ")";
}

namespace {

class CBuffer;

}  // namespace

class CDSoundStandInRoot {
public:
    struct Hook {
        std::string method;
        unsigned count;
        HRESULT result;
        bool throws;
    };

    explicit CDSoundStandInRoot(DSoundStandInConfig config) : config(std::move(config)) {}

    // Records the call; a hook's answer comes back in *result (true), else the caller runs it
    // and reports its result through Done. A throwing hook throws here.
    bool Hooked(const std::string& object, bool usable, const char* method, const std::string& args,
                HRESULT* result) {
        if (!usable)
            misuse.push_back(object + "." + method + "(" + args + ") on a released object");
        calls.push_back(DSoundStandInCall{object, method, args, DS_OK, false});
        std::string qualified = object + "." + method;
        for (size_t i = 0; i < hooks.size(); ++i) {
            Hook& hook = hooks[i];
            if (hook.method != method && hook.method != qualified)
                continue;
            Hook taken = hook;
            if (!--hook.count)
                hooks.erase(hooks.begin() + (long)i);
            if (taken.throws) {
                calls.back().result = DS_E_FAIL;
                calls.back().threw = true;
                throw DSoundStandInException();
            }
            calls.back().result = taken.result;
            *result = taken.result;
            return true;
        }
        return false;
    }
    HRESULT Done(HRESULT result) {
        calls.back().result = result;
        return result;
    }

    CBuffer* Find(const void* object) const;
    unsigned HardwareAlive() const;

    DSoundStandInConfig config;
    std::vector<DSoundStandInCall> calls;
    std::vector<std::string> misuse;
    std::vector<Hook> hooks;
    std::vector<DSoundStandInProperty> properties;
    std::vector<std::unique_ptr<CBuffer>> buffers;
    std::unique_ptr<DSoundStandInListener> listener;
    uint32_t speakerConfig = 0;
    uint32_t cooperativeLevel = 0;
    WaveFormat primaryFormat = {};
    int dsRefs = 0;
    bool dsMade = false;
    unsigned bufferCount = 0;
};

namespace {

// The stand-in whose library is registered; the exports reach it through this.
CDSoundStandInRoot* s_root;

// Runs a call: records it, answers a hook's result or the body's.
template <class Body>
HRESULT Run(CDSoundStandInRoot* root, const std::string& object, bool usable, const char* method,
            const std::string& args, Body body) {
    HRESULT result;
    if (root->Hooked(object, usable, method, args, &result))
        return result;
    return root->Done(body());
}

class CBuffer;

class C3dBuffer final : public IDirectSound3DBuffer {
public:
    explicit C3dBuffer(CBuffer* owner) : m_owner(owner) {}
    HRESULT QueryInterface(DsInterface iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT SetPosition(float x, float y, float z, uint32_t apply) override;
    HRESULT SetMinDistance(float distance, uint32_t apply) override;
    HRESULT SetMaxDistance(float distance, uint32_t apply) override;

private:
    CBuffer* m_owner;
};

class CPropertySet final : public IKsPropertySet {
public:
    explicit CPropertySet(CBuffer* owner) : m_owner(owner) {}
    HRESULT QueryInterface(DsInterface iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Set(const Guid& set, uint32_t id, void* instance, uint32_t instanceBytes, void* data,
                uint32_t bytes) override;
    HRESULT QuerySupport(const Guid& set, uint32_t id, uint32_t* support) override;

private:
    CBuffer* m_owner;
};

class CListener final : public IDirectSound3DListener {
public:
    explicit CListener(CBuffer* owner) : m_owner(owner) {}
    HRESULT QueryInterface(DsInterface iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT SetPosition(float x, float y, float z, uint32_t apply) override;
    HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                           uint32_t apply) override;
    HRESULT SetDistanceFactor(float factor, uint32_t apply) override;
    HRESULT SetRolloffFactor(float factor, uint32_t apply) override;
    HRESULT CommitDeferredSettings() override;

private:
    HRESULT Call(const char* method, const std::string& args, void (*apply)(DSoundStandInListener*, const float*),
                 const float* values);
    CBuffer* m_owner;
};

// A buffer with its sub-interfaces, which share its reference count.
class CBuffer final : public IDirectSoundBuffer8 {
public:
    CBuffer(CDSoundStandInRoot* root, DSoundStandInBuffer state)
        : root(root), state(std::move(state)), m_3d(this), m_properties(this), m_listener(this) {}

    HRESULT QueryInterface(DsInterface iid, void** object) override {
        *object = nullptr;
        return Run(root, state.name, Usable(), "QueryInterface", Format("%u", iid), [&] {
            void* answer = nullptr;
            bool primary = state.flags & DSBCAPS_PRIMARYBUFFER;
            bool has3d = state.flags & DSBCAPS_CTRL3D;
            if (iid == DS_IID_BUFFER8 && !primary)
                answer = static_cast<IDirectSoundBuffer8*>(this);
            else if (iid == DS_IID_3D_BUFFER && has3d && !primary)
                answer = static_cast<IDirectSound3DBuffer*>(&m_3d);
            else if (iid == DS_IID_3D_LISTENER && has3d && primary)
                answer = static_cast<IDirectSound3DListener*>(&m_listener);
            else if (iid == DS_IID_PROPERTY_SET && (state.flags & DSBCAPS_LOCHARDWARE))
                answer = static_cast<IKsPropertySet*>(&m_properties);
            if (!answer)
                return DS_E_NOINTERFACE;
            if (iid == DS_IID_3D_LISTENER && !root->listener)
                root->listener = std::make_unique<DSoundStandInListener>(DSoundStandInListener{});
            ++state.refs;
            *object = answer;
            return DS_OK;
        });
    }
    uint32_t AddRef() override { return AddRefAs(state.name); }
    uint32_t Release() override { return ReleaseAs(state.name); }
    uint32_t AddRefAs(const std::string& name) {
        HRESULT ignored;
        root->Hooked(name, Usable(), "AddRef", "", &ignored);
        root->Done(++state.refs);
        return (uint32_t)state.refs;
    }
    uint32_t ReleaseAs(const std::string& name) {
        HRESULT ignored;
        root->Hooked(name, Usable(), "Release", "", &ignored);
        if (state.refs <= 0) {
            root->misuse.push_back(name + ".Release() below zero");
            return 0;
        }
        root->Done(--state.refs);
        return (uint32_t)state.refs;
    }
    bool Usable() const { return state.refs > 0; }

    HRESULT GetCaps(DSBCAPS* caps) override {
        return Run(root, state.name, Usable(), "GetCaps", "", [&] {
            if (!caps || caps->dwSize != sizeof(DSBCAPS))
                return DSERR_INVALIDPARAM;
            *caps = DSBCAPS{sizeof(DSBCAPS), state.flags, state.bytes, 0, 0};
            return DS_OK;
        });
    }
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        return Run(root, state.name, Usable(), "GetCurrentPosition", "", [&] {
            if (play)
                *play = state.playCursor;
            if (write)
                *write = state.bytes ? (state.playCursor + state.format.blockAlign) % state.bytes : 0;
            return DS_OK;
        });
    }
    HRESULT GetFormat(WaveFormat* format, uint32_t bytes, uint32_t* written) override {
        return Run(root, state.name, Usable(), "GetFormat", Format("%u", bytes), [&] {
            uint32_t n = bytes < sizeof(WaveFormat) ? bytes : (uint32_t)sizeof(WaveFormat);
            if (format)
                memcpy(format, &state.format, n);
            if (written)
                *written = n;
            return DS_OK;
        });
    }
    HRESULT GetStatus(uint32_t* status) override {
        return Run(root, state.name, Usable(), "GetStatus", "", [&] {
            *status = (state.playing ? (uint32_t)DSBSTATUS_PLAYING : 0u) |
                      (state.playing && state.looping ? (uint32_t)DSBSTATUS_LOOPING : 0u) |
                      (state.lost ? (uint32_t)DSBSTATUS_BUFFERLOST : 0u);
            return DS_OK;
        });
    }
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1, void** span2, uint32_t* bytes2,
                 uint32_t flags) override {
        *span1 = nullptr;
        *bytes1 = 0;
        if (span2)
            *span2 = nullptr;
        if (bytes2)
            *bytes2 = 0;
        return Run(root, state.name, Usable(), "Lock", Format("%u, %u, %#x", offset, bytes, flags), [&] {
            if (state.lost)
                return DSERR_BUFFERLOST;
            if (m_locked || !bytes || bytes > state.bytes || offset >= state.bytes)
                return DSERR_INVALIDPARAM;
            uint8_t* data = state.data->data();
            uint32_t first = state.bytes - offset < bytes ? state.bytes - offset : bytes;
            if (first < bytes && (!span2 || !bytes2))
                return DSERR_INVALIDPARAM;
            *span1 = data + offset;
            *bytes1 = first;
            if (first < bytes) {
                *span2 = data;
                *bytes2 = bytes - first;
            }
            m_locked = true;
            return DS_OK;
        });
    }
    HRESULT Unlock(void* span1, uint32_t bytes1, void* span2, uint32_t bytes2) override {
        return Run(root, state.name, Usable(), "Unlock", Format("%u, %u", bytes1, bytes2), [&] {
            if (!m_locked)
                return DSERR_INVALIDPARAM;
            uint8_t* data = state.data->data();
            uint8_t* first = static_cast<uint8_t*>(span1);
            if (first < data || first + bytes1 > data + state.bytes || (span2 && span2 != data) ||
                (!span2 && bytes2))
                return DSERR_INVALIDPARAM;
            m_locked = false;
            return DS_OK;
        });
    }
    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) override {
        return Run(root, state.name, Usable(), "Play", Format("%u, %u, %#x", reserved, priority, flags), [&] {
            if (state.lost)
                return DSERR_BUFFERLOST;
            state.playing = true;
            state.looping = flags & DSBPLAY_LOOPING;
            return DS_OK;
        });
    }
    HRESULT SetFormat(const WaveFormat* f) override {
        return Run(root, state.name, Usable(), "SetFormat",
                   Format("%u, %u, %u, %u, %u, %u", f->formatTag, f->channels, f->samplesPerSec, f->avgBytesPerSec,
                          f->blockAlign, f->bitsPerSample),
                   [&] {
                       if (!(state.flags & DSBCAPS_PRIMARYBUFFER))
                           return DSERR_INVALIDPARAM;
                       if (root->cooperativeLevel < DSSCL_PRIORITY)
                           return DSERR_PRIOLEVELNEEDED;
                       root->primaryFormat = *f;
                       return DS_OK;
                   });
    }
    HRESULT SetVolume(int32_t volume) override {
        return Control("SetVolume", DSBCAPS_CTRLVOLUME, volume, DSBVOLUME_MIN, DSBVOLUME_MAX, &state.volume);
    }
    HRESULT SetPan(int32_t pan) override { return Control("SetPan", DSBCAPS_CTRLPAN, pan, -10000, 10000, &state.pan); }
    HRESULT SetFrequency(uint32_t frequency) override {
        return Run(root, state.name, Usable(), "SetFrequency", Format("%u", frequency), [&] {
            if (!(state.flags & DSBCAPS_CTRLFREQUENCY))
                return DSERR_CONTROLUNAVAIL;
            if (frequency && (frequency < 100 || frequency > 200000))
                return DSERR_INVALIDPARAM;
            state.frequency = frequency;
            return DS_OK;
        });
    }
    HRESULT Restore() override {
        return Run(root, state.name, Usable(), "Restore", "", [&] {
            state.lost = false;
            return DS_OK;
        });
    }

    CDSoundStandInRoot* root;
    DSoundStandInBuffer state;

private:
    HRESULT Control(const char* method, uint32_t flag, int32_t value, int32_t low, int32_t high, int32_t* out) {
        return Run(root, state.name, Usable(), method, Format("%d", value), [&] {
            if (!(state.flags & flag))
                return DSERR_CONTROLUNAVAIL;
            if (value < low || value > high)
                return DSERR_INVALIDPARAM;
            *out = value;
            return DS_OK;
        });
    }

    bool m_locked = false;
    C3dBuffer m_3d;
    CPropertySet m_properties;
    CListener m_listener;
};

HRESULT C3dBuffer::QueryInterface(DsInterface iid, void** object) {
    return m_owner->QueryInterface(iid, object);
}
uint32_t C3dBuffer::AddRef() {
    return m_owner->AddRefAs(m_owner->state.name + ".3d");
}
uint32_t C3dBuffer::Release() {
    return m_owner->ReleaseAs(m_owner->state.name + ".3d");
}
HRESULT C3dBuffer::SetPosition(float x, float y, float z, uint32_t apply) {
    DSoundStandInBuffer& s = m_owner->state;
    return Run(m_owner->root, s.name + ".3d", m_owner->Usable(), "SetPosition", Format("%g, %g, %g, %u", x, y, z, apply),
               [&] {
                   s.position[0] = x;
                   s.position[1] = y;
                   s.position[2] = z;
                   return DS_OK;
               });
}
HRESULT C3dBuffer::SetMinDistance(float distance, uint32_t apply) {
    DSoundStandInBuffer& s = m_owner->state;
    return Run(m_owner->root, s.name + ".3d", m_owner->Usable(), "SetMinDistance", Format("%g, %u", distance, apply),
               [&] {
                   s.minDistance = distance;
                   return DS_OK;
               });
}
HRESULT C3dBuffer::SetMaxDistance(float distance, uint32_t apply) {
    DSoundStandInBuffer& s = m_owner->state;
    return Run(m_owner->root, s.name + ".3d", m_owner->Usable(), "SetMaxDistance", Format("%g, %u", distance, apply),
               [&] {
                   s.maxDistance = distance;
                   return DS_OK;
               });
}

HRESULT CPropertySet::QueryInterface(DsInterface iid, void** object) {
    return m_owner->QueryInterface(iid, object);
}
uint32_t CPropertySet::AddRef() {
    return m_owner->AddRefAs(m_owner->state.name + ".ks");
}
uint32_t CPropertySet::Release() {
    return m_owner->ReleaseAs(m_owner->state.name + ".ks");
}
HRESULT CPropertySet::Set(const Guid& set, uint32_t id, void* instance, uint32_t instanceBytes, void* data,
                          uint32_t bytes) {
    std::string name = m_owner->state.name + ".ks";
    return Run(m_owner->root, name, m_owner->Usable(), "Set",
               Format("%s, %#x, %u, %u", GuidText(set).c_str(), id, instanceBytes, bytes), [&] {
                   (void)instance;
                   uint32_t support = 0;
                   for (const DSoundStandInSupport& s : m_owner->root->config.support)
                       if (DsGuidEqual(s.set, set) && s.id == id)
                           support = s.support;
                   if (!(support & KSPROPERTY_SUPPORT_SET))
                       return DS_E_FAIL;
                   const uint8_t* bytesIn = static_cast<const uint8_t*>(data);
                   m_owner->root->properties.push_back(
                       DSoundStandInProperty{name, set, id, std::vector<uint8_t>(bytesIn, bytesIn + bytes)});
                   return DS_OK;
               });
}
HRESULT CPropertySet::QuerySupport(const Guid& set, uint32_t id, uint32_t* support) {
    return Run(m_owner->root, m_owner->state.name + ".ks", m_owner->Usable(), "QuerySupport",
               Format("%s, %#x", GuidText(set).c_str(), id), [&] {
                   *support = 0;
                   for (const DSoundStandInSupport& s : m_owner->root->config.support)
                       if (DsGuidEqual(s.set, set) && s.id == id)
                           *support = s.support;
                   return *support ? DS_OK : DS_E_FAIL;
               });
}

HRESULT CListener::QueryInterface(DsInterface iid, void** object) {
    return m_owner->QueryInterface(iid, object);
}
uint32_t CListener::AddRef() {
    return m_owner->AddRefAs("listener");
}
uint32_t CListener::Release() {
    return m_owner->ReleaseAs("listener");
}
HRESULT CListener::Call(const char* method, const std::string& args,
                        void (*apply)(DSoundStandInListener*, const float*), const float* values) {
    return Run(m_owner->root, "listener", m_owner->Usable(), method, args, [&] {
        apply(m_owner->root->listener.get(), values);
        return DS_OK;
    });
}
HRESULT CListener::SetPosition(float x, float y, float z, uint32_t apply) {
    const float v[3] = {x, y, z};
    return Call("SetPosition", Format("%g, %g, %g, %u", x, y, z, apply),
                [](DSoundStandInListener* l, const float* v) { memcpy(l->position, v, sizeof(l->position)); }, v);
}
HRESULT CListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                  uint32_t apply) {
    const float v[6] = {frontX, frontY, frontZ, topX, topY, topZ};
    return Call("SetOrientation", Format("%g, %g, %g, %g, %g, %g, %u", frontX, frontY, frontZ, topX, topY, topZ, apply),
                [](DSoundStandInListener* l, const float* v) {
                    memcpy(l->front, v, sizeof(l->front));
                    memcpy(l->top, v + 3, sizeof(l->top));
                },
                v);
}
HRESULT CListener::SetDistanceFactor(float factor, uint32_t apply) {
    return Call("SetDistanceFactor", Format("%g, %u", factor, apply),
                [](DSoundStandInListener* l, const float* v) { l->distanceFactor = *v; }, &factor);
}
HRESULT CListener::SetRolloffFactor(float factor, uint32_t apply) {
    return Call("SetRolloffFactor", Format("%g, %u", factor, apply),
                [](DSoundStandInListener* l, const float* v) { l->rolloffFactor = *v; }, &factor);
}
HRESULT CListener::CommitDeferredSettings() {
    return Call("CommitDeferredSettings", "", [](DSoundStandInListener* l, const float*) { ++l->commits; }, nullptr);
}

class CDirectSound final : public IDirectSound8 {
public:
    HRESULT QueryInterface(DsInterface iid, void** object) override {
        *object = nullptr;
        return Run(s_root, "ds", Usable(), "QueryInterface", Format("%u", iid), [] { return DS_E_NOINTERFACE; });
    }
    uint32_t AddRef() override {
        HRESULT ignored;
        s_root->Hooked("ds", Usable(), "AddRef", "", &ignored);
        return (uint32_t)s_root->Done(++s_root->dsRefs);
    }
    uint32_t Release() override {
        HRESULT ignored;
        s_root->Hooked("ds", Usable(), "Release", "", &ignored);
        if (s_root->dsRefs <= 0) {
            s_root->misuse.push_back("ds.Release() below zero");
            return 0;
        }
        return (uint32_t)s_root->Done(--s_root->dsRefs);
    }
    HRESULT GetCaps(DSCAPS* caps) override {
        return Run(s_root, "ds", Usable(), "GetCaps", "", [&] {
            if (!caps || caps->dwSize != sizeof(DSCAPS))
                return DSERR_INVALIDPARAM;
            memset(caps->words, 0, sizeof(caps->words));
            caps->dwFlags = 0;
            return DS_OK;
        });
    }
    HRESULT CreateSoundBuffer(const void* desc, IDirectSoundBuffer** buffer, void* outer) override {
        *buffer = nullptr;
        uint32_t size = *static_cast<const uint32_t*>(desc);
        const DSBUFFERDESC1* d = static_cast<const DSBUFFERDESC1*>(desc);
        return Run(s_root, "ds", Usable(), "CreateSoundBuffer",
                   Format("%u, %#x, %u", size, d->dwFlags, d->dwBufferBytes), [&] {
                       if (outer || (size != sizeof(DSBUFFERDESC) && size != sizeof(DSBUFFERDESC1)) ||
                           (size == sizeof(DSBUFFERDESC) && s_root->config.longDescRefused))
                           return DSERR_INVALIDPARAM;
                       DSoundStandInBuffer state = {};
                       state.descSize = size;
                       state.flags = d->dwFlags;
                       state.refs = 1;
                       state.volume = 0;
                       if (size == sizeof(DSBUFFERDESC))
                           state.algorithm = static_cast<const DSBUFFERDESC*>(desc)->guid3DAlgorithm;
                       if (d->dwFlags & DSBCAPS_PRIMARYBUFFER) {
                           if (d->dwBufferBytes || d->lpwfxFormat)
                               return DSERR_INVALIDPARAM;
                           if ((d->dwFlags & DSBCAPS_CTRL3D) && s_root->config.primary3dRefused)
                               return DSERR_CONTROLUNAVAIL;
                           state.name = "primary";
                       } else {
                           if (!d->lpwfxFormat || !d->dwBufferBytes)
                               return DSERR_INVALIDPARAM;
                           if ((d->dwFlags & DSBCAPS_LOCHARDWARE) && (d->dwFlags & DSBCAPS_LOCSOFTWARE))
                               return DSERR_INVALIDPARAM;
                           if (!(d->dwFlags & DSBCAPS_LOCHARDWARE))
                               state.flags |= DSBCAPS_LOCSOFTWARE;
                           else if (s_root->HardwareAlive() >= s_root->config.hardwareBuffers)
                               return DSERR_OUTOFMEMORY;
                           state.format = *d->lpwfxFormat;
                           state.frequency = state.format.samplesPerSec;
                           state.name = "buffer" + std::to_string(++s_root->bufferCount);
                       }
                       state.bytes = d->dwBufferBytes;
                       state.data = std::make_shared<std::vector<uint8_t>>(state.bytes);
                       s_root->buffers.push_back(std::make_unique<CBuffer>(s_root, std::move(state)));
                       *buffer = s_root->buffers.back().get();
                       s_root->calls.back().args += " -> " + s_root->buffers.back()->state.name;
                       return DS_OK;
                   });
    }
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override {
        *duplicate = nullptr;
        CBuffer* from = s_root->Find(original);
        return Run(s_root, "ds", Usable(), "DuplicateSoundBuffer", from ? from->state.name : "null", [&] {
            if (!from || (from->state.flags & DSBCAPS_PRIMARYBUFFER))
                return DSERR_INVALIDPARAM;
            if ((from->state.flags & DSBCAPS_LOCHARDWARE) && s_root->HardwareAlive() >= s_root->config.hardwareBuffers)
                return DSERR_OUTOFMEMORY;
            DSoundStandInBuffer state = from->state;
            state.name = "buffer" + std::to_string(++s_root->bufferCount);
            state.duplicateOf = from->state.name;
            state.refs = 1;
            state.playing = state.looping = false;
            state.playCursor = 0;
            s_root->buffers.push_back(std::make_unique<CBuffer>(s_root, std::move(state)));
            *duplicate = s_root->buffers.back().get();
            s_root->calls.back().args += " -> " + s_root->buffers.back()->state.name;
            return DS_OK;
        });
    }
    HRESULT SetCooperativeLevel(void* window, uint32_t level) override {
        return Run(s_root, "ds", Usable(), "SetCooperativeLevel", Format("%p, %u", window, level), [&] {
            if (!window || (level == DSSCL_PRIORITY && s_root->config.priorityRefused))
                return DSERR_INVALIDPARAM;
            s_root->cooperativeLevel = level;
            return DS_OK;
        });
    }
    HRESULT GetSpeakerConfig(uint32_t* config) override {
        return Run(s_root, "ds", Usable(), "GetSpeakerConfig", "", [&] {
            *config = s_root->speakerConfig;
            return DS_OK;
        });
    }
    HRESULT SetSpeakerConfig(uint32_t config) override {
        return Run(s_root, "ds", Usable(), "SetSpeakerConfig", Format("%#x", config), [&] {
            s_root->speakerConfig = config;
            return DS_OK;
        });
    }

private:
    static bool Usable() { return s_root->dsRefs > 0; }
};

CDirectSound s_directSound;

HRESULT DirectSoundCreate8(const Guid* device, IDirectSound8** sound, void* outer) {
    *sound = nullptr;
    return Run(s_root, "dsound.dll", true, "DirectSoundCreate8", device ? GuidText(*device) : "null", [&] {
        if (outer)
            return DSERR_INVALIDPARAM;
        if (s_root->config.drivers.empty())
            return DSERR_NODRIVER;
        ++s_root->dsRefs;
        s_root->dsMade = true;
        *sound = &s_directSound;
        return DS_OK;
    });
}

HRESULT DirectSoundEnumerateA(DsEnumCallback callback, void* context) {
    return Run(s_root, "dsound.dll", true, "DirectSoundEnumerateA", "", [&] {
        // The drivers are copied: the callback may change the configuration.
        std::vector<DSoundStandInDriver> drivers = s_root->config.drivers;
        const DsDriverVersion none = {0, 0, nullptr};
        if (!callback(nullptr, "Primary Sound Driver", "", &none, context))
            return DS_OK;
        for (const DSoundStandInDriver& d : drivers) {
            DsDriverVersion version = {d.versionMs, d.versionLs, d.company.empty() ? nullptr : d.company.c_str()};
            if (!callback(&d.guid, d.description.c_str(), d.module.c_str(), &version, context))
                break;
        }
        return DS_OK;
    });
}

HRESULT GetDeviceID(const Guid* source, Guid* dest) {
    return Run(s_root, "dsound.dll", true, "GetDeviceID", source ? GuidText(*source) : "null", [&] {
        const DSoundStandInConfig& c = s_root->config;
        if (!source || !DsGuidEqual(*source, DSDEVID_DEFAULTPLAYBACK) || c.defaultDriver >= c.drivers.size())
            return DSERR_NODRIVER;
        *dest = c.drivers[c.defaultDriver].guid;
        return DS_OK;
    });
}

bool LibraryOpen(void*) {
    HRESULT result;
    if (s_root->Hooked("dsound.dll", true, "Open", "", &result))
        return !DsFailed(result);
    return !DsFailed(s_root->Done(s_root->config.hasLibrary ? DS_OK : DS_E_FAIL));
}

void* LibraryExport(void*, const char* name) {
    if (!strcmp(name, "DirectSoundCreate8"))
        return reinterpret_cast<void*>(&DirectSoundCreate8);
    if (!strcmp(name, "DirectSoundEnumerateA"))
        return reinterpret_cast<void*>(&DirectSoundEnumerateA);
    if (!strcmp(name, "GetDeviceID"))
        return reinterpret_cast<void*>(&GetDeviceID);
    return nullptr;
}

void LibraryClose(void*) {
    HRESULT ignored;
    s_root->Hooked("dsound.dll", true, "Close", "", &ignored);
}

}  // namespace

CBuffer* CDSoundStandInRoot::Find(const void* object) const {
    for (const std::unique_ptr<CBuffer>& b : buffers)
        if (static_cast<const IDirectSoundBuffer*>(b.get()) == object ||
            static_cast<const IDirectSoundBuffer8*>(b.get()) == object)
            return b.get();
    return nullptr;
}

unsigned CDSoundStandInRoot::HardwareAlive() const {
    unsigned n = 0;
    for (const std::unique_ptr<CBuffer>& b : buffers)
        n += b->state.refs > 0 && (b->state.flags & DSBCAPS_LOCHARDWARE) && !(b->state.flags & DSBCAPS_PRIMARYBUFFER);
    return n;
}

DSoundStandInConfig DSoundStandInConfigFixture() {
    DSoundStandInConfig c;
    c.drivers.push_back(DSoundStandInDriver{
        {0x1A2B3C4D, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}}, "Tarn Sound Card", "tarnsnd.sys", 0x00050001, 0x0A280001,
        "Tarn Audio Works"});
    c.drivers.push_back(DSoundStandInDriver{
        {0x5E6F7A8B, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}}, "Second Output", "second.sys", 0x00060000, 0x00000002, ""});
    return c;
}

CDSoundStandIn::CDSoundStandIn(DSoundStandInConfig config) : m_root(std::make_unique<CDSoundStandInRoot>(std::move(config))) {
    ASSERT(!s_root);
    s_root = m_root.get();
    s_root->speakerConfig = s_root->config.speakerConfig;
    LoaderLibraryOps ops = {LibraryOpen, LibraryExport, LibraryClose, nullptr};
    LoaderRegister("dsound.dll", &ops);
}

CDSoundStandIn::~CDSoundStandIn() {
    LoaderRegister("dsound.dll", nullptr);
    s_root = nullptr;
}

DSoundStandInConfig& CDSoundStandIn::Config() {
    return m_root->config;
}

void CDSoundStandIn::Fail(const char* method, unsigned count, HRESULT result, bool throws) {
    if (count)
        m_root->hooks.push_back(CDSoundStandInRoot::Hook{method, count, result, throws});
}

const std::vector<DSoundStandInCall>& CDSoundStandIn::Calls() const {
    return m_root->calls;
}

std::vector<std::string> CDSoundStandIn::CallTexts(const char* method) const {
    std::vector<std::string> texts;
    for (const DSoundStandInCall& call : m_root->calls)
        if (!method || call.method == method || call.object + "." + call.method == method)
            texts.push_back(call.Text());
    return texts;
}

unsigned CDSoundStandIn::CallCount(const char* method) const {
    return (unsigned)CallTexts(method).size();
}

void CDSoundStandIn::ClearCalls() {
    m_root->calls.clear();
}

const std::vector<std::string>& CDSoundStandIn::Misuse() const {
    return m_root->misuse;
}

const std::vector<DSoundStandInProperty>& CDSoundStandIn::Properties() const {
    return m_root->properties;
}

std::string CDSoundStandIn::Name(const void* object) const {
    if (object == static_cast<const IDirectSound8*>(&s_directSound))
        return "ds";
    CBuffer* buffer = m_root->Find(object);
    return buffer ? buffer->state.name : "null";
}

DSoundStandInBuffer* CDSoundStandIn::Buffer(const void* buffer) const {
    CBuffer* b = m_root->Find(buffer);
    return b ? &b->state : nullptr;
}

DSoundStandInBuffer* CDSoundStandIn::Buffer(const char* name) const {
    for (const std::unique_ptr<CBuffer>& b : m_root->buffers)
        if (b->state.name == name)
            return &b->state;
    return nullptr;
}

std::vector<DSoundStandInBuffer*> CDSoundStandIn::Buffers() const {
    std::vector<DSoundStandInBuffer*> out;
    for (const std::unique_ptr<CBuffer>& b : m_root->buffers)
        out.push_back(&b->state);
    return out;
}

unsigned CDSoundStandIn::HardwareBuffersAlive() const {
    return m_root->HardwareAlive();
}

const DSoundStandInListener* CDSoundStandIn::Listener() const {
    return m_root->listener.get();
}

uint32_t CDSoundStandIn::SpeakerConfig() const {
    return m_root->speakerConfig;
}

uint32_t CDSoundStandIn::CooperativeLevel() const {
    return m_root->cooperativeLevel;
}

const WaveFormat& CDSoundStandIn::PrimaryFormat() const {
    return m_root->primaryFormat;
}

std::vector<std::string> CDSoundStandIn::LiveObjects() const {
    std::vector<std::string> out;
    if (m_root->dsRefs > 0)
        out.push_back("ds");
    for (const std::unique_ptr<CBuffer>& b : m_root->buffers)
        if (b->state.refs > 0)
            out.push_back(b->state.name);
    return out;
}
