#pragma once
// DirectSound 8 as the DirectSound sound device calls it: the records, values and interfaces
// of those calls and nothing more. The library is not on this system; the loader
// (Platform/Loader/Loader.h) finds "dsound.dll" only when something has registered it, as the
// recording stand-in of the tests does.

#include "Base/Rtl/Guid.h"

#include <stdint.h>
#include <string.h>

typedef int32_t HRESULT;

// The PCM format record (Engine/Sound/SndFormat.h): laid out as DirectSound reads it.
struct WaveFormat;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DS_E_FAIL = (HRESULT)0x80004005u;
constexpr HRESULT DS_E_NOINTERFACE = (HRESULT)0x80004002u;
constexpr HRESULT DSERR_NODRIVER = (HRESULT)0x88780078u;
constexpr HRESULT DSERR_BUFFERLOST = (HRESULT)0x88780096u;
constexpr HRESULT DSERR_INVALIDPARAM = (HRESULT)0x80070057u;
constexpr HRESULT DSERR_OUTOFMEMORY = (HRESULT)0x8007000Eu;

inline bool DsFailed(HRESULT result) {
    return result < 0;
}

enum : uint32_t {
    DSSCL_NORMAL = 1,
    DSSCL_PRIORITY = 2,
};

// The speaker configuration's low byte.
enum : uint32_t {
    DSSPEAKER_QUAD = 3,
    DSSPEAKER_STEREO = 4,
    DSSPEAKER_SURROUND = 5,
    DSSPEAKER_5POINT1 = 6,
    DSSPEAKER_7POINT1 = 7,
};

enum : uint32_t {
    DSBCAPS_PRIMARYBUFFER = 0x1,
    DSBCAPS_LOCHARDWARE = 0x4,
    DSBCAPS_LOCSOFTWARE = 0x8,
    DSBCAPS_CTRL3D = 0x10,
    DSBCAPS_CTRLFREQUENCY = 0x20,
    DSBCAPS_CTRLPAN = 0x40,
    DSBCAPS_CTRLVOLUME = 0x80,
    DSBCAPS_GLOBALFOCUS = 0x8000,
    DSBCAPS_GETCURRENTPOSITION2 = 0x10000,
    DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000,
};

enum : uint32_t {
    DSBPLAY_LOOPING = 0x1,
};

enum : uint32_t {
    DSBSTATUS_PLAYING = 0x1,
    DSBSTATUS_BUFFERLOST = 0x2,
    DSBSTATUS_LOOPING = 0x4,
};

enum : uint32_t {
    DS3D_IMMEDIATE = 0,
    DS3D_DEFERRED = 1,
};

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;

// Property support bits of IKsPropertySet::QuerySupport.
enum : uint32_t {
    KSPROPERTY_SUPPORT_GET = 1,
    KSPROPERTY_SUPPORT_SET = 2,
};

// The 3-D algorithms a secondary buffer may ask for.
constexpr Guid DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr Guid DS3DALG_HRTF_FULL_ID = {0x00000000, 0x0000, 0x0000, {0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00}};
constexpr Guid DS3DALG_NO_VIRTUALIZATION = {0xC241333F, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
// GetDeviceID's alias of the default playback device.
constexpr Guid DSDEVID_DEFAULTPLAYBACK = {0xDEF00000, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};

inline bool DsGuidEqual(const Guid& a, const Guid& b) {
    return !memcmp(&a, &b, sizeof(Guid));
}

// The device's capabilities: 24 words, of which the device reads none but the record's size.
struct DSCAPS {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t words[22];
};
static_assert(sizeof(DSCAPS) == 96);

// A buffer description. Older runtimes know only the record without the 3-D algorithm;
// dwSize tells which one the caller passed.
struct DSBUFFERDESC {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    WaveFormat* lpwfxFormat;
    Guid guid3DAlgorithm;
};
struct DSBUFFERDESC1 {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    WaveFormat* lpwfxFormat;
};

struct DSBCAPS {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwUnlockTransferRate;
    uint32_t dwPlayCpuOverhead;
};
static_assert(sizeof(DSBCAPS) == 20);

// The interfaces QueryInterface can be asked for.
enum DsInterface : uint32_t {
    DS_IID_BUFFER8 = 1,
    DS_IID_3D_LISTENER = 2,
    DS_IID_3D_BUFFER = 3,
    DS_IID_PROPERTY_SET = 4,
};

// Every object is reference-counted; AddRef and Release return the references held after.
class IDsUnknown {
public:
    virtual HRESULT QueryInterface(DsInterface iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IDsUnknown() = default;
};

class IDirectSoundBuffer : public IDsUnknown {
public:
    virtual HRESULT GetCaps(DSBCAPS* caps) = 0;
    // The play cursor and the write cursor; either may be null.
    virtual HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    virtual HRESULT GetFormat(WaveFormat* format, uint32_t bytes, uint32_t* written) = 0;
    virtual HRESULT GetStatus(uint32_t* status) = 0;
    // Two spans of the ring from offset; the second is null with 0 bytes when the first holds
    // them all.
    virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1, void** span2,
                         uint32_t* bytes2, uint32_t flags) = 0;
    virtual HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    virtual HRESULT SetFormat(const WaveFormat* format) = 0;
    virtual HRESULT SetVolume(int32_t volume) = 0;
    virtual HRESULT SetPan(int32_t pan) = 0;
    virtual HRESULT SetFrequency(uint32_t frequency) = 0;
    virtual HRESULT Unlock(void* span1, uint32_t bytes1, void* span2, uint32_t bytes2) = 0;
    // Gives a lost buffer its memory back (its contents are undefined).
    virtual HRESULT Restore() = 0;

protected:
    ~IDirectSoundBuffer() = default;
};

class IDirectSoundBuffer8 : public IDirectSoundBuffer {
protected:
    ~IDirectSoundBuffer8() = default;
};

class IDirectSound3DListener : public IDsUnknown {
public:
    virtual HRESULT SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                   uint32_t apply) = 0;
    virtual HRESULT SetDistanceFactor(float factor, uint32_t apply) = 0;
    virtual HRESULT SetRolloffFactor(float factor, uint32_t apply) = 0;
    virtual HRESULT CommitDeferredSettings() = 0;

protected:
    ~IDirectSound3DListener() = default;
};

class IDirectSound3DBuffer : public IDsUnknown {
public:
    virtual HRESULT SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual HRESULT SetMinDistance(float distance, uint32_t apply) = 0;
    virtual HRESULT SetMaxDistance(float distance, uint32_t apply) = 0;

protected:
    ~IDirectSound3DBuffer() = default;
};

class IKsPropertySet : public IDsUnknown {
public:
    virtual HRESULT Set(const Guid& set, uint32_t id, void* instance, uint32_t instanceBytes, void* data,
                        uint32_t bytes) = 0;
    virtual HRESULT QuerySupport(const Guid& set, uint32_t id, uint32_t* support) = 0;

protected:
    ~IKsPropertySet() = default;
};

class IDirectSound8 : public IDsUnknown {
public:
    virtual HRESULT GetCaps(DSCAPS* caps) = 0;
    // desc points at a DSBUFFERDESC or a DSBUFFERDESC1, as its dwSize says.
    virtual HRESULT CreateSoundBuffer(const void* desc, IDirectSoundBuffer** buffer, void* outer) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) = 0;
    virtual HRESULT SetCooperativeLevel(void* window, uint32_t level) = 0;
    virtual HRESULT GetSpeakerConfig(uint32_t* config) = 0;
    virtual HRESULT SetSpeakerConfig(uint32_t config) = 0;

protected:
    ~IDirectSound8() = default;
};

// What the enumeration tells of a driver besides its names: the version words and the
// company of its driver file (company null when the file names none).
struct DsDriverVersion {
    uint32_t versionMs;
    uint32_t versionLs;
    const char* company;
};

// The callback returns false to stop the enumeration; guid is null for the primary driver.
typedef bool (*DsEnumCallback)(const Guid* guid, const char* description, const char* module,
                               const DsDriverVersion* version, void* context);

// The exports of "dsound.dll".
typedef HRESULT (*PFN_DirectSoundCreate8)(const Guid* device, IDirectSound8** sound, void* outer);
typedef HRESULT (*PFN_DirectSoundEnumerateA)(DsEnumCallback callback, void* context);
typedef HRESULT (*PFN_GetDeviceID)(const Guid* source, Guid* dest);
