#include "Engine/Sound/SndMain.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Random.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndReverb.h"

#include <unordered_map>

// Variables with a fixed meaning.
constexpr uint32_t SND_VAR_INIT_MARK = 0x30001F5E;  // 0 at the start of every initialisation

static int s_deviceOption = SND_DEVICE_AUTO;
static bool s_on;
static bool s_foreground = true;
static RandomPm s_random;
static float s_loadFactor = 1.0f;
static std::unordered_map<uint32_t, int32_t> s_vars;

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
    SndSetGlobalVar(SND_VAR_INIT_MARK, 0);
    RandomPmInit(&s_random, seed ? seed : RandomU32());
    // Option 4 asks for no sound: the null device stays, silently.
    if (s_deviceOption == SND_DEVICE_NONE)
        return;
    // No output device is built yet, so every device getter yields nothing and the null
    // device, whose initialisation fails, stays current.
    LogWrite(LOG_TYPE_ERROR, "Sound failed to init");
    SndResetState();
}

void SndResetState() {
    s_vars.clear();
    SndFreeReverbPresets();
    SndDestroyCategories();
    s_on = false;
}
