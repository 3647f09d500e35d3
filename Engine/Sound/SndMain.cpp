#include "Engine/Sound/SndMain.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Pool.h"
#include "Base/Rtl/Random.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Sound/Ds/DsDevice.h"
#include "Engine/Sound/OpenAL/OpenALDevice.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndFModDevice.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndSound.h"

#include <atomic>
#include <math.h>
#include <vector>

// Variables with a fixed meaning.
constexpr uint32_t SND_VAR_INIT_MARK = 0x30001F5E;  // 0 at the start of every initialisation
constexpr uint32_t SND_VAR_MUSIC_MODE = 0x4DD95B92;
constexpr uint32_t SND_VAR_MUSIC_VARIANT = 0x9735747C;
constexpr uint32_t SND_VAR_MUSIC_VAR = 0x9F0460BA;

static int s_deviceOption = SND_DEVICE_AUTO;
static void* s_window;
static bool s_hardware3d;
static bool s_openAL;
static bool s_forceStereo;
static bool s_reverb;
static bool s_background;
static int s_mixMode = SND_MIX_SOFTWARE;
static unsigned s_voiceLimit = 32;
static bool s_on;
static bool s_foreground = true;
static float s_loadFactor = 1.0f;
static int32_t s_musicState[6] = {1, 0, 0, 0, 0, 0};

// The global variables: nodes from a pool of their own, hashed by key.
struct KeyValue {
    KeyValue* next;
    uint32_t key;
    int32_t value;
};
constexpr unsigned VAR_SLOTS = 1024;
static Pool s_keyValuePool;
static KeyValue* s_varSlots[VAR_SLOTS];

struct CallbackNode {
    uint32_t key;
    SndCallback fn;
    void* param;
};
static std::vector<CallbackNode> s_callbacks;

// Read by the decode thread; changed only while it is stopped.
static std::atomic<CSoundDevice*> s_device{SndGetNullDevice()};

// One row per channel preference.
struct SoundChannelLevel {
    unsigned decodeLimit;
    unsigned refreshMs;
    unsigned listenerSoftwareMs;
    unsigned listenerHardwareMs;
    unsigned decodeSteps;
    float moveThreshold;  // squared units
    float turnThreshold;  // cosine
    unsigned voiceLimit;
};
static const SoundChannelLevel CHANNEL_LEVELS[] = {
    {6, 80, 200, 100, 4, 1296.0f, 0.9703f, 28},   {8, 60, 150, 50, 6, 900.0f, 0.97437f, 36},
    {10, 40, 100, 0, 8, 576.0f, 0.97815f, 44},    {12, 30, 50, 0, 10, 324.0f, 0.98163f, 60},
    {14, 20, 25, 0, 12, 144.0f, 0.98481f, 92},
};
constexpr int CHANNEL_LEVEL_COUNT = (int)(sizeof(CHANNEL_LEVELS) / sizeof(CHANNEL_LEVELS[0]));
static int s_channelsPref = 2;
static std::atomic<unsigned> s_decodeSteps{CHANNEL_LEVELS[2].decodeSteps};
static SoundChannelLevel s_channelLevel = CHANNEL_LEVELS[2];

constexpr uint32_t ELAPSED_MAX_MS = 200;
static uint32_t s_clock;
static uint32_t s_elapsed;
static uint32_t s_lastUpdate;
static uint32_t s_lastListenerUpdate;
static uint32_t s_lastFaderRefresh;
static bool s_updated;

static int32_t s_volume[SND_NUM_TYPES];
static SoundTypeFader s_faders[SND_NUM_TYPES];

static SndVector s_listenerPosition = {0, 0, 0};
static SndVector s_listenerForward = {0, 1, 0};
static bool s_listenerDirty;
static bool s_listenerMoved;
static float s_rolloff[4];
static float s_rangeSq = 19200.0f * 19200.0f;
static float s_maxFactorSq = 1600.0f;

CSoundDevice* SndGetDevice() {
    return s_device.load(std::memory_order_acquire);
}

bool SndIsNullDevice() {
    return SndGetDevice() == SndGetNullDevice();
}

void ISndSetDevice(CSoundDevice* device) {
    s_device.store(device ? device : SndGetNullDevice(), std::memory_order_release);
}

static void UpdateVoiceLimit() {
    if (s_mixMode == SND_MIX_SOFTWARE)
        s_voiceLimit = s_channelLevel.voiceLimit;
    else if (s_mixMode == SND_MIX_HARDWARE_FEW)
        s_voiceLimit = 28;
    else {
        unsigned channels = SndGetDevice()->GetChannels3d();
        s_voiceLimit = channels < s_channelLevel.voiceLimit ? channels : s_channelLevel.voiceLimit;
    }
}

static void UpdateMixMode() {
    CSoundDevice* device = SndGetDevice();
    if (s_hardware3d) {
        s_mixMode = device->GetChannels2d() >= 28 && device->GetChannels3d() >= 28 ? SND_MIX_HARDWARE
                                                                                    : SND_MIX_HARDWARE_FEW;
        return;
    }
    s_mixMode = SND_MIX_SOFTWARE;
    // Whether the preset sounds; the environment applies the preset itself.
    s_reverb = s_deviceOption == SND_DEVICE_OPENAL;
}

void SndSetChannelsPref(int level) {
    if (level == s_channelsPref)
        return;
    level = level < 0 ? 0 : level >= CHANNEL_LEVEL_COUNT ? CHANNEL_LEVEL_COUNT - 1 : level;
    s_channelsPref = level;
    s_channelLevel = CHANNEL_LEVELS[level];
    s_decodeSteps.store(s_channelLevel.decodeSteps, std::memory_order_relaxed);
    UpdateVoiceLimit();
}

int SndGetChannelsPref() {
    return s_channelsPref;
}

unsigned SndGetDecodeLimit() {
    return s_channelLevel.decodeLimit;
}

unsigned SndGetUpdateInterval() {
    return s_channelLevel.refreshMs;
}

unsigned SndGetDecodeSteps() {
    return s_decodeSteps.load(std::memory_order_relaxed);
}

int32_t SndVolumeToDb(float volume) {
    ASSERT(volume >= 0.0f);
    ASSERT(volume <= 1.0f);
    if (volume < 0.01f)
        return SND_ATTENUATION_SILENT;
    int32_t result = (int32_t)(2000.0f * log10f(volume));
    ASSERT(result <= 0);
    return result;
}

const char16_t* SndFileLabel(const char16_t* path, char16_t* buffer) {
    unsigned stream = 0;
    uint32_t fileId = ArchivePathToId(path, &stream);
    if (!fileId)
        return path;
    StrPrintf(buffer, SND_FILE_LABEL_CHARS, u"%#08x", fileId);
    return buffer;
}

float SndDbToVolume(int32_t attenuation) {
    return powf(10.0f, (float)attenuation / 2000.0f);
}

static float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// Options and device.

void SndSetDeviceOption(int option) {
    s_deviceOption = option;
}

int SndGetDeviceOption() {
    return s_deviceOption;
}

void SndSetWindow(void* window) {
    s_window = window;
}

void* SndGetWindow() {
    return s_window;
}

void SndSetHardware3d(bool on) {
    bool changed = on != s_hardware3d;
    s_hardware3d = on;
    UpdateMixMode();
    if (changed && s_on)
        SndReinitialize();
}

bool SndGetHardware3d() {
    return s_hardware3d;
}

void SndSetOpenAL(bool on) {
    bool changed = on != s_openAL;
    s_openAL = on;
    s_deviceOption = on ? SND_DEVICE_OPENAL : SND_DEVICE_AUTO;
    s_reverb = on;
    if (changed && s_on)
        SndReinitialize();
}

bool SndGetOpenAL() {
    return s_openAL;
}

void SndSetForceStereo(bool on) {
    bool changed = on != s_forceStereo;
    s_forceStereo = on;
    UpdateMixMode();
    if (changed && s_on)
        SndReinitialize();
}

bool SndGetForceStereo() {
    return s_forceStereo;
}

void SndSetReverbEnabled(bool on) {
    bool was = s_reverb;
    s_reverb = on || s_deviceOption == SND_DEVICE_OPENAL;
    if (s_reverb != was)
        SndApplyReverbDefault(s_reverb);
}

bool SndGetReverbEnabled() {
    return s_reverb;
}

void SndSetBackgroundSound(bool on) {
    s_background = on;
}

bool SndGetBackgroundSound() {
    return s_background;
}

int SndGetMixMode() {
    return s_mixMode;
}

unsigned SndGetVoiceLimit() {
    return s_voiceLimit;
}

unsigned SndGetSpeakerMode() {
    return SndGetDevice()->GetSpeakerMode();
}

void SndResetOptions() {
    s_background = false;
    SndSetHardware3d(false);
    s_reverb = s_deviceOption == SND_DEVICE_OPENAL;
    SndApplyReverbDefault(s_reverb);
    SndSetChannelsPref(2);
    SndSetForceStereo(false);
    for (unsigned type = 0; type < SND_NUM_TYPES; ++type)
        SndSetTypeVolume(type, 0.8f);
}

bool SndIsOn() {
    return s_on;
}

void SndSetForeground(bool foreground) {
    s_foreground = foreground;
    SndSoundRefreshAll();
}

bool SndGetForeground() {
    return s_foreground;
}

// Volumes and faders.

void SndSetTypeVolume(unsigned type, float volume) {
    ASSERT(type < SND_NUM_TYPES);
    int32_t attenuation = SndVolumeToDb(Clamp01(volume));
    if (attenuation == s_volume[type])
        return;
    s_volume[type] = attenuation;
    SndCacheOnTypeVolume(type);
    SndMusicOnTypeVolume(type);
}

float SndGetTypeVolume(unsigned type) {
    ASSERT(type < SND_NUM_TYPES);
    return Clamp01(SndDbToVolume(s_volume[type]));
}

int32_t SndGetTypeAttenuation(unsigned type) {
    ASSERT(type < SND_NUM_TYPES);
    return s_faders[type].attenuation + s_volume[type];
}

void SndFaderFadeTo(SoundTypeFader* fader, float target, uint32_t ms) {
    fader->startTime = s_clock;
    fader->endTime = s_clock + ms;
    fader->startValue = SndDbToVolume(fader->attenuation);
    fader->target = target;
    fader->active = true;
}

void SndFadeTypeVolume(unsigned type, float scale, uint32_t ms) {
    ASSERT(type < SND_NUM_TYPES);
    ASSERT(scale >= 0.0f && scale <= 1.0f);
    SndFaderFadeTo(&s_faders[type], scale, ms);
}

void SndSetMasterScale(float scale) {
    scale = Clamp01(scale);
    for (SoundTypeFader& fader : s_faders) {
        fader.scale = scale;
        fader.active = true;
    }
}

float SndGetTypeScale(unsigned type) {
    ASSERT(type < SND_NUM_TYPES);
    return s_faders[type].scale;
}

void SndFaderRefresh(SoundTypeFader* fader) {
    if ((int32_t)(fader->endTime - s_clock) >= 0 && (int32_t)(fader->startTime - fader->endTime) < 0) {
        uint32_t span = fader->endTime - fader->startTime;
        span = span <= 1 ? 1 : span;
        float v = fader->startValue +
                  (float)(s_clock - fader->startTime) / (float)span * (fader->target - fader->startValue);
        fader->attenuation = SndVolumeToDb(Clamp01(fader->scale * Clamp01(v)));
    } else {
        fader->attenuation = SndVolumeToDb(Clamp01(fader->target * fader->scale));
        fader->active = false;
    }
}

// Listener.

void SndSetListener(const SndVector* position, const SndVector* forward) {
    s_listenerMoved = true;
    float dx = position->x - s_listenerPosition.x, dy = position->y - s_listenerPosition.y,
          dz = position->z - s_listenerPosition.z;
    float dot = forward->x * s_listenerForward.x + forward->y * s_listenerForward.y +
                forward->z * s_listenerForward.z;
    if (dx * dx + dy * dy + dz * dz > s_channelLevel.moveThreshold || fabsf(dot) < s_channelLevel.turnThreshold) {
        s_listenerPosition = *position;
        s_listenerForward = *forward;
    }
}

void SndSetRolloff(float rolloff, float minFactor, float maxFactor, float defaultDistance) {
    ASSERT(rolloff >= 0);
    ASSERT(rolloff <= 10);
    s_listenerDirty = true;
    s_rolloff[0] = rolloff;
    s_rolloff[1] = minFactor;
    s_rolloff[2] = maxFactor;
    s_rolloff[3] = defaultDistance;
    s_maxFactorSq = maxFactor * maxFactor;
    s_rangeSq = (maxFactor * defaultDistance) * (maxFactor * defaultDistance);
    SndGetDevice()->SetListenerParams(rolloff, minFactor, maxFactor, defaultDistance);
}

void SndSetListenerDirty() {
    s_listenerDirty = true;
}

const SndVector* SndGetListenerPosition() {
    return &s_listenerPosition;
}

const SndVector* SndGetListenerForward() {
    return &s_listenerForward;
}

float SndGetMoveThreshold() {
    return s_channelLevel.moveThreshold;
}

float SndGetAudibleRangeSq() {
    return s_rangeSq;
}

float SndGetMaxDistanceFactorSq() {
    return s_maxFactorSq;
}

// Sounds.

constexpr uint32_t PLAY_NOT_ALLOWED = 0xF0001F80;
constexpr uint32_t PLAY3D_NOT_ALLOWED = 0xF0000380;
constexpr uint32_t HANDLE_KEY_SOUND = HandleKey("asnd");

HSound SndPlay(const char16_t* file, uint32_t flags) {
    ASSERT(!(flags & PLAY_NOT_ALLOWED));
    SoundParams params = {};
    params.flags = flags;
    return SndCreate(file, &params);
}

HSound SndPlay3d(const char16_t* file, uint32_t flags, const SndVector* position, float distance) {
    ASSERT(!(flags & PLAY3D_NOT_ALLOWED));
    SoundParams params = {};
    params.flags = flags | SND_FLAG_3D | SND_FLAG_DISTANCE;
    params.position = *position;
    params.distance = distance;
    return SndCreate(file, &params);
}

HSound SndCreate(const char16_t* file, const SoundParams* request) {
    ASSERT(file);
    SoundParams params = *request;
    HSound handle = nullptr;
    CSoundHandle* object = nullptr;
    if (params.flags & SND_FLAG_NO_HANDLE) {
        ASSERT((params.flags & SND_FLAG_LOOPING) == 0);
        params.flags |= SND_FLAG_HANDLELESS;
    } else {
        object = new CSoundHandle;
        handle = HandleCreate(object, "HSound", HANDLE_KEY_SOUND);
    }
    if (!SndIsNullDevice()) {
        if ((params.flags & SND_FLAG_DISTANCE) && params.distance == 0.0f)
            params.flags &= ~SND_FLAG_DISTANCE;
        if ((params.flags & SND_FLAG_PAN) && (params.flags & SND_FLAG_3D))
            params.flags &= ~SND_FLAG_3D;
        SndCacheRequest(file, object, params.flags, &params);
    }
    return handle;
}

static CSoundHandle* HandleOf(HSound sound) {
    CSoundHandle* handle = static_cast<CSoundHandle*>(HandleGetObject(sound, HANDLE_KEY_SOUND));
    ASSERT(handle);
    return handle;
}

void SndDetach(HSound sound) {
    if (CSoundImp* imp = HandleOf(sound)->m_sound)
        imp->Detach();
}

void SndStop(HSound sound, uint32_t fadeMs) {
    CSoundImp* imp = HandleOf(sound)->m_sound;
    if (!imp)
        return;
    if (HSndScriptContext context = imp->GetContext())
        SndScriptContextStop(context, fadeMs);
    if (fadeMs && imp->GetBuffer())
        SndDecodeFadeOut(imp->GetBuffer(), fadeMs, imp->GetAttenuation());
    delete imp;
}

void SndStopAll(uint32_t fadeMs) {
    SndSoundStopAll(fadeMs);
    SndMusicStopAll();
    SndSoundDestroyScripts();
    SndMusicDestroyAll();
}

bool SndIsPlaying(HSound sound) {
    return HandleOf(sound)->m_sound != nullptr;
}

void SndSetVolume(HSound sound, float volume) {
    ASSERT(volume >= 0.0f);
    ASSERT(volume <= 1.0f);
    if (CSoundImp* imp = HandleOf(sound)->m_sound)
        imp->SetVolume(volume);
}

bool SndSetPosition(HSound sound, const SndVector* position) {
    CSoundImp* imp = HandleOf(sound)->m_sound;
    if (!imp)
        return false;
    imp->SetPosition(position);
    return true;
}

void SndSetScriptVar(HSound sound, uint32_t key, int32_t value) {
    CSoundImp* imp = HandleOf(sound)->m_sound;
    if (imp && imp->GetContext())
        SndScriptContextSetVar(imp->GetContext(), key, value);
}

float SndGetLevel(HSound sound) {
    CSoundImp* imp = HandleOf(sound)->m_sound;
    return imp ? imp->GetLevel() : 0.0f;
}

// Variables and callbacks.

static KeyValue** SlotOf(uint32_t key) {
    KeyValue** slot = &s_varSlots[key & (VAR_SLOTS - 1)];
    while (*slot && (*slot)->key != key)
        slot = &(*slot)->next;
    return slot;
}

void SndSetGlobalVar(uint32_t key, int32_t value) {
    KeyValue** slot = SlotOf(key);
    if (!*slot) {
        KeyValue* node = (KeyValue*)PoolAlloc(&s_keyValuePool, sizeof(KeyValue), "KeyValue");
        *node = {nullptr, key, 0};
        *slot = node;
    }
    (*slot)->value = value;
    if (key == SND_VAR_MUSIC_MODE)
        s_musicState[1] = value;
    else if (key == SND_VAR_MUSIC_VAR)
        s_musicState[2] = value;
}

int32_t SndGetGlobalVar(uint32_t key) {
    KeyValue* node = *SlotOf(key);
    return node ? node->value : 0;
}

static void FreeVariables() {
    for (KeyValue*& slot : s_varSlots)
        slot = nullptr;
    PoolFreeAll(&s_keyValuePool);
}

void SndSetMusicMode(int32_t mode, int32_t variant) {
    s_musicState[1] = mode;
    SndSetGlobalVar(SND_VAR_MUSIC_MODE, mode);
    SndSetGlobalVar(SND_VAR_MUSIC_VARIANT, variant);
}

const int32_t* SndGetMusicState() {
    return s_musicState;
}

int32_t SndGetMusicMode() {
    return SndGetGlobalVar(SND_VAR_MUSIC_MODE);
}

void SndSetMusicScriptValues(int32_t value1, int32_t value2, int32_t value3) {
    s_musicState[3] = value1;
    s_musicState[4] = value2;
    s_musicState[5] = value3;
}

void SndSetMusicVar(int32_t value) {
    s_musicState[2] = value;
    SndSetGlobalVar(SND_VAR_MUSIC_VAR, value);
}

void SndRegisterCallback(SndCallback fn, uint32_t key, void* param) {
    ASSERT(fn);
    s_callbacks.push_back({key, fn, param});
}

void SndUnregisterCallback(uint32_t key) {
    for (size_t i = 0; i < s_callbacks.size(); ++i)
        if (s_callbacks[i].key == key) {
            s_callbacks.erase(s_callbacks.begin() + (ptrdiff_t)i);
            return;
        }
}

void SndRunCallback(uint32_t key) {
    for (const CallbackNode& node : s_callbacks)
        if (node.key == key) {
            node.fn(node.param);
            return;
        }
}

float SndGetLoadFactor() {
    return s_loadFactor;
}

// Clock and update.

uint32_t SndGetCurrentTime() {
    return s_clock;
}

float SndGetCurrentTimeSeconds() {
    return (float)s_clock / 1000.0f;
}

uint32_t SndGetElapsedMs() {
    return s_elapsed;
}

float SndGetElapsedSeconds() {
    return (float)s_elapsed / 1000.0f;
}

static unsigned VoicesInUse() {
    return SndSoundVoiceQueueCount() - SndSoundStreamingCount();
}

uint32_t SndGetStatistic(unsigned index) {
    switch (index) {
        case 0: return VoicesInUse();
        case 1: return SndSoundStreamingCount();
        case 2: return SndSoundScriptCount();
        case 3: return SndCacheGetBytes();
        case 4: return SndDecodeGetActiveCount();
        default: return 0;
    }
}

static void UpdateLoadFactor() {
    float used = s_voiceLimit ? (float)VoicesInUse() / (float)s_voiceLimit : 1.0f;
    float target = 1.0f - (used < 0.0f ? 0.0f : used > 1.0f ? 1.0f : used);
    float seconds = SndGetElapsedSeconds();
    if (target > s_loadFactor + 0.1f) {
        float rise = target - s_loadFactor;
        s_loadFactor += (rise < 0.03f ? rise : 0.03f) * seconds;
    } else if (target < s_loadFactor - 0.1f) {
        float fall = s_loadFactor - target;
        s_loadFactor -= (fall < 0.5f ? fall : 0.5f) * seconds;
    }
    s_loadFactor = Clamp01(s_loadFactor);
    SndCategoryUpdateLimits(s_loadFactor);
}

uint32_t SndUpdate() {
    uint32_t now = ExeTimeGetMs();
    if (!s_updated) {
        s_updated = true;
        s_lastUpdate = now;
    }
    s_clock = now;
    uint32_t elapsed = now - s_lastUpdate;
    s_elapsed = elapsed < ELAPSED_MAX_MS ? elapsed : ELAPSED_MAX_MS;
    SndThreadReap();
    SndSoundCheckTimed();
    SndCacheProcessPending();
    SndSoundRunScripts();
    uint32_t sinceListener = s_clock - s_lastListenerUpdate;
    if (s_mixMode == SND_MIX_SOFTWARE) {
        if (sinceListener >= s_channelLevel.listenerSoftwareMs)
            s_listenerDirty = true;
        else if (s_channelsPref < 2)
            s_listenerDirty = false;
    } else if (sinceListener >= s_channelLevel.listenerHardwareMs) {
        s_listenerDirty = true;
    }
    CSoundDevice* device = SndGetDevice();
    // The kit places its voices itself: it is given the listener every frame.
    if (device == SndGetFmodDevice() || (s_listenerDirty && s_listenerMoved)) {
        device->SetListener(&s_listenerPosition, &s_listenerForward);
        SndUpdateReverb();
        SndSoundAllocateVoices();
        s_listenerDirty = s_listenerMoved = false;
        s_lastListenerUpdate = s_clock;
    }
    SndOcclusionTick();
    SndSoundUpdateEffects();
    SndSoundUpdateEnvelopes();
    if (s_clock - s_lastFaderRefresh >= s_channelLevel.refreshMs) {
        s_lastFaderRefresh = s_clock;
        for (unsigned type = 0; type < SND_NUM_TYPES; ++type) {
            if (!s_faders[type].active)
                continue;
            SndFaderRefresh(&s_faders[type]);
            SndCacheOnTypeVolume(type);
            SndMusicOnTypeVolume(type);
        }
    }
    SndMusicUpdate();
    SndCacheEvict();
    UpdateLoadFactor();
    device->Update();
    if (device->IsLost()) {
        LogWrite(LOG_TYPE_ERROR, "A serious sound error occurred, turning off sound.");
        SndResetState();
    }
    s_lastUpdate = s_clock;
    return s_clock;
}

// Bringing sound up and down.

// The DirectSound and outside-kit devices find their libraries only where something has
// registered them (tests do): where they fail to start, OpenAL stands in for them. The name
// of such a device, null for the others.
static const char* OutsideDeviceName(CSoundDevice* device) {
    if (device == SndGetDsDevice())
        return "DirectSound";
    if (device == SndGetFmodDevice())
        return "FMOD";
    return nullptr;
}

static CSoundDevice* ChooseInitialDevice() {
    switch (s_deviceOption) {
        case SND_DEVICE_AUTO:
            return s_mixMode != SND_MIX_SOFTWARE ? SndGetDsDevice() : SndGetFmodDevice();
        case SND_DEVICE_FMOD: return SndGetFmodDevice();
        case SND_DEVICE_DSOUND: return SndGetDsDevice();
        case SND_DEVICE_MUTE: return SndGetMuteDevice();
        case SND_DEVICE_OPENAL: return SndGetOpenALDevice();
        default: return SndGetDevice();
    }
}

static CSoundDevice* ChooseReinitDevice() {
    if (s_deviceOption == SND_DEVICE_DSOUND || s_mixMode != SND_MIX_SOFTWARE)
        return SndGetDsDevice();
    if (s_deviceOption == SND_DEVICE_OPENAL)
        return SndGetOpenALDevice();
    return SndGetFmodDevice();
}

// Steps the first start and a restart share; false when sound went off.
static bool StartDevice(CSoundDevice* device, const char* initFailed, const char* threadFailed) {
    ISndSetDevice(device);
    device->SetForceStereo(s_forceStereo);
    bool started = device->Initialize();
    if (const char* name = started ? nullptr : OutsideDeviceName(device)) {
        device->Shutdown();
        LogWrite(LOG_TYPE_DEBUG, "Sound: no %s device here, trying OpenAL", name);
        device = SndGetOpenALDevice();
        ISndSetDevice(device);
        device->SetForceStereo(s_forceStereo);
        started = device->Initialize();
    }
    if (!started) {
        LogWrite(LOG_TYPE_ERROR, "%s", initFailed);
        SndResetState();
        return false;
    }
    if (!SndThreadInitialize()) {
        LogWrite(LOG_TYPE_ERROR, "%s", threadFailed);
        SndResetState();
        return false;
    }
    s_on = true;
    UpdateMixMode();
    SndApplyReverbDefault(s_reverb);
    UpdateVoiceLimit();
    SndSetRolloff(1.5f, 0.3f, 40.0f, 480.0f);
    SndVector origin = {0, 0, 0}, north = {0, 1, 0};
    s_listenerPosition = origin;
    s_listenerForward = north;
    SndSetListener(&origin, &north);
    s_listenerDirty = true;
    return true;
}

void SndInitialize(uint32_t seed) {
    s_clock = ExeTimeGetMs();
    SndSetGlobalVar(SND_VAR_INIT_MARK, 0);
    SndScriptSeed(seed ? seed : RandomU32());
    SndCacheSetBudget();
    for (SoundTypeFader& fader : s_faders)
        SndFaderFadeTo(&fader, 1.0f, 0);
    // Option 4 asks for no sound: the null device stays, silently.
    if (s_deviceOption == SND_DEVICE_NONE)
        return;
    if (!StartDevice(ChooseInitialDevice(), "Sound failed to init", "Sound decode thread failed to init"))
        return;
    CSoundDevice* device = SndGetDevice();  // OpenAL where the chosen device failed
    OsSystemInfoSetSound(device->GetDeviceName(), device->GetVendorName(), device->GetEaxLevel(),
                         device->GetChannels2d(), device->GetChannels3d());
    for (uint32_t key : {SND_VAR_MUSIC_MODE, SND_VAR_MUSIC_VARIANT, SND_VAR_MUSIC_VAR})
        SndSetGlobalVar(key, 0);
}

void SndReinitialize() {
    // Script sounds outlive the device: their programs start again on the new one.
    SndSoundResetScripts();
    SndSoundDestroyAll();
    SndMusicDestroyAll();
    CSoundDevice* device = SndGetDevice();
    device->ClearLost();
    SndThreadShutdown();
    SndCacheDropSounds();
    device->Shutdown();
    s_on = false;
    StartDevice(ChooseReinitDevice(), "Sound failed to re-initialize", "Sound decode thread failed to re-initialize");
}

void SndResetState() {
    FreeVariables();
    s_callbacks.clear();
    SndSoundDestroyScripts();
    SndSoundDestroyAll();
    SndMusicDestroyAll();
    CSoundDevice* device = SndGetDevice();
    device->ClearLost();
    SndThreadShutdown();
    SndCacheShutdown();
    device->Shutdown();
    SndFreeReverbPresets();
    SndDestroyCategories();
    ISndSetDevice(nullptr);
    s_on = false;
}
