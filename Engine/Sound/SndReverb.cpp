#include "Engine/Sound/SndReverb.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Random.h"
#include "Engine/Map/Map.h"
#include "Base/Services/Profile.h"
#include "Engine/Sound/SndMain.h"

#include <math.h>
#include <string.h>
#include <type_traits>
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
static ReverbPreset s_current = SND_REVERB_DEFAULT;
static TList<SndReverbSource> s_sources(&SndReverbSource::m_link);
static SoundTypeFader s_occlusion;
static unsigned s_checks;

constexpr unsigned REVERB_SOURCES_MAX = 4;
constexpr unsigned CHECKS_PER_FRAME = 3;
constexpr float NEAR_SQ = 57600.0f;      // 240 units
constexpr float FAR_SQ = 35942400.0f;    // 5995 units
constexpr float EASE_PER_SECOND = 0.5f;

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
    SndFaderFadeTo(&s_occlusion, 1.0f, 0);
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

template <class T>
static void Blend(T* out, T preset, T base, float weight) {
    if constexpr (std::is_integral_v<T>)
        *out += (T)(weight * (float)(preset - base));
    else
        *out += weight * (preset - base);
}

void SndBlendReverb(const ReverbPreset* const* presets, const float* weights, unsigned count, ReverbPreset* out) {
    const ReverbPreset& lo = SND_REVERB_MIN;
    *out = lo;
    for (unsigned n = 0; n < count; ++n) {
        const ReverbPreset& p = *presets[n];
        float w = weights[n];
        Blend(&out->roomEffect, p.roomEffect, lo.roomEffect, w);
        Blend(&out->roomEffectHf, p.roomEffectHf, lo.roomEffectHf, w);
        Blend(&out->roomEffectLf, p.roomEffectLf, lo.roomEffectLf, w);
        Blend(&out->roomRolloffFactor, p.roomRolloffFactor, lo.roomRolloffFactor, w);
        Blend(&out->decayTime, p.decayTime, lo.decayTime, w);
        Blend(&out->decayHfRatio, p.decayHfRatio, lo.decayHfRatio, w);
        Blend(&out->decayLfRatio, p.decayLfRatio, lo.decayLfRatio, w);
        Blend(&out->reflections, p.reflections, lo.reflections, w);
        Blend(&out->reflectionsDelay, p.reflectionsDelay, lo.reflectionsDelay, w);
        for (unsigned k = 0; k < 3; ++k) {
            Blend(&out->reflectionsPan[k], p.reflectionsPan[k], lo.reflectionsPan[k], w);
            Blend(&out->reverbPan[k], p.reverbPan[k], lo.reverbPan[k], w);
        }
        Blend(&out->echoTime, p.echoTime, lo.echoTime, w);
        Blend(&out->echoDepth, p.echoDepth, lo.echoDepth, w);
        Blend(&out->modulationTime, p.modulationTime, lo.modulationTime, w);
        Blend(&out->modulationDepth, p.modulationDepth, lo.modulationDepth, w);
        Blend(&out->reverb, p.reverb, lo.reverb, w);
        Blend(&out->reverbDelay, p.reverbDelay, lo.reverbDelay, w);
        Blend(&out->environmentDiffusion, p.environmentDiffusion, lo.environmentDiffusion, w);
        Blend(&out->airAbsorptionHf, p.airAbsorptionHf, lo.airAbsorptionHf, w);
    }
}

void SndAddReverbSource(SndReverbSource* source) {
    ASSERT(source);
    s_sources.Link(source);
}

void SndUpdateReverb() {
    if (s_presets.empty() || !s_sources.Head())
        return;
    const ReverbPreset* presets[REVERB_SOURCES_MAX];
    float weights[REVERB_SOURCES_MAX];
    unsigned count = 0;
    unsigned taken = 0;
    for (SndReverbSource* source = s_sources.Head(); source && taken < REVERB_SOURCES_MAX;
         source = s_sources.Next(source), ++taken) {
        // A script may name a preset the file does not have: that source adds nothing.
        if (source->m_preset >= s_presets.size())
            continue;
        presets[count] = &s_presets[source->m_preset];
        weights[count] = SndDbToVolume(source->m_attenuation ? *source->m_attenuation : 0);
        ++count;
    }
    ReverbPreset blend;
    SndBlendReverb(presets, weights, count, &blend);
    SndClampReverb(&blend);
    if (!memcmp(&blend, &s_current, sizeof(blend)))
        return;
    s_current = blend;
    if (SndGetReverbEnabled())
        SndGetDevice()->SetReverb(&s_current);
}

void SndApplyReverbDefault(bool enabled) {
    s_current = SND_REVERB_DEFAULT;
    if (!enabled) {
        s_current.roomEffect = SND_REVERB_MIN.roomEffect;
        s_current.roomEffectHf = s_current.roomEffectLf = 0;
    }
    SndGetDevice()->SetReverb(&s_current);
}

const ReverbPreset* SndGetCurrentReverb() {
    return &s_current;
}

void SndOcclusionTick() {
    if (s_occlusion.active)
        SndFaderRefresh(&s_occlusion);
    s_checks = 0;
}

void SndOcclusionFade(float level, uint32_t ms) {
    SndFaderFadeTo(&s_occlusion, level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level, ms);
}

int32_t SndGetOcclusionAttenuation() {
    return s_occlusion.attenuation;
}

void SndUpdateOcclusion(const SndVector* position, int32_t room, SoundEffectParams* params, float* smoothed,
                        float* nextCheck) {
    bool reverb = SndGetReverbEnabled();
    params->room = params->roomHf = reverb ? room : SND_REVERB_MIN.roomEffect;
    float current = SndDbToVolume(params->occlusion);
    bool first = *nextCheck == 0.0f;
    float now = SndGetCurrentTimeSeconds();
    if (now > *nextCheck) {
        const SndVector* listener = SndGetListenerPosition();
        Vec3 from = {listener->x, listener->y, listener->z - 120.0f};
        Vec3 to = {position->x, position->y, position->z};
        float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        float d2 = dx * dx + dy * dy + dz * dz;
        float target = 1.0f;
        if (MapIsCreated() && reverb && d2 > NEAR_SQ && SndGetChannelsPref() > 2 &&
            (s_checks < CHECKS_PER_FRAME || first)) {
            float hit = 0.0f;
            bool blocked = MapQueryLineOfSight(&from, &to, 0x1C, &hit, 0.0f) && hit < 0.75f;
            *nextCheck = now + (float)(1500 + RandomRange(0, 500)) / 1000.0f;
            ++s_checks;
            if (blocked) {
                float t = d2 / FAR_SQ;
                target = 0.4f - 0.2f * (t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t);
            }
        }
        *smoothed = target;
    }
    float level = *smoothed;
    if (!first) {
        float step = EASE_PER_SECOND * SndGetElapsedSeconds();
        level = current < *smoothed ? fminf(current + step, *smoothed) : fmaxf(current - step, *smoothed);
    }
    int32_t db = SndVolumeToDb(level);
    params->occlusion = db < s_occlusion.attenuation ? db : s_occlusion.attenuation;
    SndClampEffectParams(params);
}
