#include "Engine/Sound/SndReverb.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Log.h"
#include "Base/Services/Profile.h"

#include <vector>

const ReverbPreset SND_REVERB_DEFAULT = {
    -1000, -100, 0, 0.0f, 1.49f, 0.83f, 1.0f, -2602, 0.007f, {0.0f, 0.0f, 0.0f}, 0.25f, 0.0f,
    0.25f, 0.0f,  200, 0.011f, {1.0f, 0.0f, 0.0f}, 0.0f, -5.0f,
};

static std::vector<ReverbPreset> s_presets;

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
        unsigned stream = 0;
        if (uint32_t fileId = ArchivePathToId(path, &stream))
            LogWrite(LOG_TYPE_ERROR, "Sound: Failed to load eax init file %#08x", fileId);
        else
            LogWriteW(LOG_TYPE_ERROR, u"Sound: Failed to load eax init file %s", path);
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
