#include "Engine/Sound/SndMain.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Random.h"
#include "Engine/Sound/OpenAL/OpenALDevice.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndReverb.h"

#include <atomic>
#include <math.h>
#include <unordered_map>

// Variables with a fixed meaning.
constexpr uint32_t SND_VAR_INIT_MARK = 0x30001F5E;  // 0 at the start of every initialisation

static int s_deviceOption = SND_DEVICE_AUTO;
static bool s_on;
static bool s_foreground = true;
static RandomPm s_random;
static float s_loadFactor = 1.0f;
static std::unordered_map<uint32_t, int32_t> s_vars;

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
};
static const SoundChannelLevel CHANNEL_LEVELS[] = {
    {6, 80, 200, 100, 4, 1296.0f, 0.9703f},   {8, 60, 150, 50, 6, 900.0f, 0.97437f},
    {10, 40, 100, 0, 8, 576.0f, 0.97815f},    {12, 30, 50, 0, 10, 324.0f, 0.98163f},
    {14, 20, 25, 0, 12, 144.0f, 0.98481f},
};
constexpr int CHANNEL_LEVEL_COUNT = (int)(sizeof(CHANNEL_LEVELS) / sizeof(CHANNEL_LEVELS[0]));
static int s_channelsPref = 2;
static std::atomic<unsigned> s_decodeSteps{CHANNEL_LEVELS[2].decodeSteps};
static SoundChannelLevel s_channelLevel = CHANNEL_LEVELS[2];

constexpr uint32_t ELAPSED_MAX_MS = 200;
static uint32_t s_clock;
static uint32_t s_elapsed;
static uint32_t s_lastUpdate;
static bool s_updated;

CSoundDevice* SndGetDevice() {
    return s_device.load(std::memory_order_acquire);
}

bool SndIsNullDevice() {
    return SndGetDevice() == SndGetNullDevice();
}

void ISndSetDevice(CSoundDevice* device) {
    s_device.store(device ? device : SndGetNullDevice(), std::memory_order_release);
}

void SndSetChannelsPref(int level) {
    if (level == s_channelsPref)
        return;
    level = level < 0 ? 0 : level >= CHANNEL_LEVEL_COUNT ? CHANNEL_LEVEL_COUNT - 1 : level;
    s_channelsPref = level;
    s_channelLevel = CHANNEL_LEVELS[level];
    s_decodeSteps.store(s_channelLevel.decodeSteps, std::memory_order_relaxed);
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

float SndDbToVolume(int32_t attenuation) {
    return powf(10.0f, (float)attenuation / 2000.0f);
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
    CSoundDevice* device = SndGetDevice();
    device->Update();
    if (device->IsLost()) {
        LogWrite(LOG_TYPE_ERROR, "A serious sound error occurred, turning off sound.");
        SndResetState();
    }
    s_lastUpdate = s_clock;
    return s_clock;
}

uint32_t SndGetCurrentTime() {
    return s_clock;
}

float SndGetCurrentTimeSeconds() {
    return (float)s_clock / 1000.0f;
}

uint32_t SndGetElapsedMs() {
    return s_elapsed;
}

uint32_t SndGetStatistic(unsigned index) {
    return index == 4 ? SndDecodeGetActiveCount() : 0;
}

void SndSetDeviceOption(int option) {
    s_deviceOption = option;
}

int SndGetDeviceOption() {
    return s_deviceOption;
}

bool SndIsOn() {
    return s_on;
}

void SndSetForeground(bool foreground) {
    // Every voice and the music take their new attenuation; none play yet.
    s_foreground = foreground;
}

bool SndGetForeground() {
    return s_foreground;
}

void SndSetGlobalVar(uint32_t key, int32_t value) {
    // The music keys also go to the music plug-in once there is one.
    s_vars[key] = value;
}

int32_t SndGetGlobalVar(uint32_t key) {
    auto it = s_vars.find(key);
    return it == s_vars.end() ? 0 : it->second;
}

float SndGetLoadFactor() {
    return s_loadFactor;
}

void SndInitialize(uint32_t seed) {
    s_clock = ExeTimeGetMs();
    SndSetGlobalVar(SND_VAR_INIT_MARK, 0);
    RandomPmInit(&s_random, seed ? seed : RandomU32());
    // Option 4 asks for no sound: the null device stays, silently.
    if (s_deviceOption == SND_DEVICE_NONE)
        return;
    // The FMOD and DirectSound devices are not built: their getters yield nothing, and the
    // null device, whose initialisation fails, stays current.
    if (s_deviceOption == SND_DEVICE_MUTE)
        ISndSetDevice(SndGetMuteDevice());
    else if (s_deviceOption == SND_DEVICE_OPENAL)
        ISndSetDevice(SndGetOpenALDevice());
    CSoundDevice* device = SndGetDevice();
    device->SetForceStereo(false);
    if (!device->Initialize()) {
        LogWrite(LOG_TYPE_ERROR, "Sound failed to init");
        SndResetState();
        return;
    }
    if (!SndThreadInitialize()) {
        LogWrite(LOG_TYPE_ERROR, "Sound decode thread failed to init");
        SndResetState();
        return;
    }
    s_on = true;
    for (uint32_t key : {0x4DD95B92u, 0x9735747Cu, 0x9F0460BAu})
        SndSetGlobalVar(key, 0);
}

void SndResetState() {
    s_vars.clear();
    CSoundDevice* device = SndGetDevice();
    device->ClearLost();
    SndThreadShutdown();
    device->Shutdown();
    SndFreeReverbPresets();
    SndDestroyCategories();
    ISndSetDevice(nullptr);
    s_on = false;
}
