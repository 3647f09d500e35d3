#include "Engine/Sound/SndReverb.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Services/Profile.h"
#include "Engine/Sound/SndMain.h"

#include <vector>

const ReverbPreset SND_REVERB_DEFAULT = {
    -1000, -100, 0, 0.0f, 1.49f, 0.83f, 1.0f, -2602, 0.007f, {0.0f, 0.0f, 0.0f}, 0.25f, 0.0f,
    0.25f, 0.0f,  200, 0.011f, {1.0f, 0.0f, 0.0f}, 0.0f, -5.0f,
};

const ReverbPreset SND_REVERB_MIN = {
    -10000, -10000, -10000, 0.0f, 0.1f, 0.1f, 0.1f, -10000, 0.0f, {-1.0f, -1.0f, -1.0f}, 0.075f, 0.0f,
    0.04f,  0.0f,   -10000, 0.0f, {-1.0f, -1.0f, -1.0f}, 0.0f, -100.0f,
};
const ReverbPreset SND_REVERB_MAX = {
    0,    0,    0,    10.0f, 20.1f, 2.0f, 2.0f, 1000, 0.3f, {1.0f, 1.0f, 1.0f}, 0.25f, 1.0f,
    4.0f, 1.0f, 2000, 1.0f,  {1.0f, 1.0f, 1.0f}, 1.0f, 0.0f,
};

static const SoundEffectParams EFFECT_DEFAULT = {0, 0, 0, 0, 0.0f, 0, 1.5f, 0.25f, 0, 0.25f, 0, 1.0f};
static const SoundEffectParams EFFECT_MIN = {-10000, -10000, -10000, -10000, 0.0f, -10000,
                                             1.5f,   0.0f,   -10000, 0.0f,   -10000, 0.0f};
static const SoundEffectParams EFFECT_MAX = {1000, 0, 1000, 0, 10.0f, 0, 1.5f, 1.0f, 0, 1.0f, 0, 1.0f};

static std::vector<ReverbPreset> s_presets;

template <class T>
static void Clamp(T* value, T low, T high) {
    *value = *value < low ? low : *value > high ? high : *value;
}

void SndClampReverb(ReverbPreset* p) {
    const ReverbPreset& lo = SND_REVERB_MIN;
    const ReverbPreset& hi = SND_REVERB_MAX;
    Clamp(&p->roomEffect, lo.roomEffect, hi.roomEffect);
    Clamp(&p->roomEffectHf, lo.roomEffectHf, hi.roomEffectHf);
    Clamp(&p->roomEffectLf, lo.roomEffectLf, hi.roomEffectLf);
    Clamp(&p->roomRolloffFactor, lo.roomRolloffFactor, hi.roomRolloffFactor);
    Clamp(&p->decayTime, lo.decayTime, hi.decayTime);
    Clamp(&p->decayHfRatio, lo.decayHfRatio, hi.decayHfRatio);
    Clamp(&p->decayLfRatio, lo.decayLfRatio, hi.decayLfRatio);
    Clamp(&p->reflections, lo.reflections, hi.reflections);
    Clamp(&p->reflectionsDelay, lo.reflectionsDelay, hi.reflectionsDelay);
    for (unsigned k = 0; k < 3; ++k) {
        Clamp(&p->reflectionsPan[k], lo.reflectionsPan[k], hi.reflectionsPan[k]);
        Clamp(&p->reverbPan[k], lo.reverbPan[k], hi.reverbPan[k]);
    }
    Clamp(&p->echoTime, lo.echoTime, hi.echoTime);
    Clamp(&p->echoDepth, lo.echoDepth, hi.echoDepth);
    Clamp(&p->modulationTime, lo.modulationTime, hi.modulationTime);
    Clamp(&p->modulationDepth, lo.modulationDepth, hi.modulationDepth);
    Clamp(&p->reverb, lo.reverb, hi.reverb);
    Clamp(&p->reverbDelay, lo.reverbDelay, hi.reverbDelay);
    Clamp(&p->environmentDiffusion, lo.environmentDiffusion, hi.environmentDiffusion);
    Clamp(&p->airAbsorptionHf, lo.airAbsorptionHf, hi.airAbsorptionHf);
}

void SndClampEffectParams(SoundEffectParams* p) {
    const SoundEffectParams& lo = EFFECT_MIN;
    const SoundEffectParams& hi = EFFECT_MAX;
    Clamp(&p->direct, lo.direct, hi.direct);
    Clamp(&p->directHf, lo.directHf, hi.directHf);
    Clamp(&p->room, lo.room, hi.room);
    Clamp(&p->roomHf, lo.roomHf, hi.roomHf);
    Clamp(&p->roomRolloffFactor, lo.roomRolloffFactor, hi.roomRolloffFactor);
    Clamp(&p->obstruction, lo.obstruction, hi.obstruction);
    Clamp(&p->obstructionLfRatio, lo.obstructionLfRatio, hi.obstructionLfRatio);
    Clamp(&p->occlusion, lo.occlusion, hi.occlusion);
    Clamp(&p->occlusionLfRatio, lo.occlusionLfRatio, hi.occlusionLfRatio);
    Clamp(&p->exclusion, lo.exclusion, hi.exclusion);
    Clamp(&p->exclusionLfRatio, lo.exclusionLfRatio, hi.exclusionLfRatio);
}

void SndDefaultEffectParams(SoundEffectParams* params) {
    *params = EFFECT_DEFAULT;
}

static void ReadPreset(HProfile profile, const char16_t* section, ReverbPreset* p) {
    const ReverbPreset& d = SND_REVERB_DEFAULT;
    auto i = [&](const char16_t* key, int32_t fallback) { return ProfileGetInt(profile, section, key, fallback, 0); };
    auto f = [&](const char16_t* key, float fallback, unsigned index = 0) {
        return ProfileGetFloat(profile, section, key, fallback, index);
    };
    p->roomEffect = i(u"RoomEffect", d.roomEffect);
    p->roomEffectHf = i(u"RoomEffectHF", d.roomEffectHf);
    p->roomEffectLf = i(u"RoomEffectLF", d.roomEffectLf);
    p->roomRolloffFactor = f(u"RoomRolloffFactor", d.roomRolloffFactor);
    p->decayTime = f(u"DecayTime", d.decayTime);
    p->decayHfRatio = f(u"DecayHFRatio", d.decayHfRatio);
    p->decayLfRatio = f(u"DecayLFRatio", d.decayLfRatio);
    p->reflections = i(u"Reflections", d.reflections);
    p->reflectionsDelay = f(u"ReflectionsDelay", d.reflectionsDelay);
    for (unsigned k = 0; k < 3; ++k)
        p->reflectionsPan[k] = f(u"ReflectionsPan", d.reflectionsPan[k], k);
    p->echoTime = f(u"EchoTime", d.echoTime);
    p->echoDepth = f(u"EchoDepth", d.echoDepth);
    p->modulationTime = f(u"ModulationTime", d.modulationTime);
    p->modulationDepth = f(u"ModulationDepth", d.modulationDepth);
    p->reverb = i(u"Reverb", d.reverb);
    p->reverbDelay = f(u"ReverbDelay", d.reverbDelay);
    for (unsigned k = 0; k < 3; ++k)
        p->reverbPan[k] = f(u"ReverbPan", d.reverbPan[k], k);
    p->environmentDiffusion = f(u"EnvironmentDiffusion", d.environmentDiffusion);
    p->airAbsorptionHf = f(u"AirAbsorptionHF", d.airAbsorptionHf);
}

int SndLoadReverbPresets(const char16_t* path) {
    if (!path)
        return 0;
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        char16_t label[SND_FILE_LABEL_CHARS];
        LogWriteW(LOG_TYPE_ERROR, u"Sound: Failed to load eax init file %s", SndFileLabel(path, label));
        HandleClose(profile);
        return 0;
    }
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t* section = ProfileSectionEnumNext(sections)) {
        ReverbPreset preset;
        ReadPreset(profile, section, &preset);
        s_presets.push_back(preset);
    }
    HandleClose(sections);
    HandleClose(profile);
    return !s_presets.empty();
}

void SndFreeReverbPresets() {
    s_presets.clear();
    s_presets.shrink_to_fit();
}

unsigned SndGetReverbPresetCount() {
    return (unsigned)s_presets.size();
}

const ReverbPreset* SndGetReverbPreset(unsigned index) {
    ASSERT(index < s_presets.size());
    return &s_presets[index];
}
