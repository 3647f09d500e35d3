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

// Calls f (field of a, same field of b, same field of c) for every field of the record.
template <class F>
static void EachField(ReverbPreset* a, const ReverbPreset& b, const ReverbPreset& c, F f) {
    f(&a->roomEffect, b.roomEffect, c.roomEffect);
    f(&a->roomEffectHf, b.roomEffectHf, c.roomEffectHf);
    f(&a->roomEffectLf, b.roomEffectLf, c.roomEffectLf);
    f(&a->roomRolloffFactor, b.roomRolloffFactor, c.roomRolloffFactor);
    f(&a->decayTime, b.decayTime, c.decayTime);
    f(&a->decayHfRatio, b.decayHfRatio, c.decayHfRatio);
    f(&a->decayLfRatio, b.decayLfRatio, c.decayLfRatio);
    f(&a->reflections, b.reflections, c.reflections);
    f(&a->reflectionsDelay, b.reflectionsDelay, c.reflectionsDelay);
    for (unsigned k = 0; k < 3; ++k)
        f(&a->reflectionsPan[k], b.reflectionsPan[k], c.reflectionsPan[k]);
    f(&a->echoTime, b.echoTime, c.echoTime);
    f(&a->echoDepth, b.echoDepth, c.echoDepth);
    f(&a->modulationTime, b.modulationTime, c.modulationTime);
    f(&a->modulationDepth, b.modulationDepth, c.modulationDepth);
    f(&a->reverb, b.reverb, c.reverb);
    f(&a->reverbDelay, b.reverbDelay, c.reverbDelay);
    for (unsigned k = 0; k < 3; ++k)
        f(&a->reverbPan[k], b.reverbPan[k], c.reverbPan[k]);
    f(&a->environmentDiffusion, b.environmentDiffusion, c.environmentDiffusion);
    f(&a->airAbsorptionHf, b.airAbsorptionHf, c.airAbsorptionHf);
}

void SndClampReverb(ReverbPreset* p) {
    EachField(p, SND_REVERB_MIN, SND_REVERB_MAX, [](auto* value, auto low, auto high) { Clamp(value, low, high); });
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
    *out = SND_REVERB_MIN;
    for (unsigned n = 0; n < count; ++n) {
        float w = weights[n];
        EachField(out, *presets[n], SND_REVERB_MIN,
                  [w](auto* value, auto preset, auto base) { Blend(value, preset, base, w); });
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
        // A script may name a preset the file does not have: that source adds nothing, and
        // with nothing else taken the reverb stays as it is.
        if (source->m_preset >= s_presets.size())
            continue;
        presets[count] = &s_presets[source->m_preset];
        weights[count] = SndDbToVolume(source->m_attenuation ? *source->m_attenuation : 0);
        ++count;
    }
    if (!count)
        return;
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
