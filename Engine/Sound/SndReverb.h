#pragma once
// The environment reverb presets, read once from the preset file (a profile file: one
// section per preset, known by its position). The blend of the presets the playing sounds
// choose, and the occlusion of positioned voices, come with the sound devices.

#include <stdint.h>

// The record a device's reverb takes; keys of the preset file in this order.
struct ReverbPreset {
    int32_t roomEffect;
    int32_t roomEffectHf;
    int32_t roomEffectLf;
    float roomRolloffFactor;
    float decayTime;
    float decayHfRatio;
    float decayLfRatio;
    int32_t reflections;
    float reflectionsDelay;
    float reflectionsPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    int32_t reverb;
    float reverbDelay;
    float reverbPan[3];
    float environmentDiffusion;
    float airAbsorptionHf;
};
static_assert(sizeof(ReverbPreset) == 92);

// The values a preset takes for keys its section lacks, and the bounds of a blend.
extern const ReverbPreset SND_REVERB_DEFAULT;
extern const ReverbPreset SND_REVERB_MIN;
extern const ReverbPreset SND_REVERB_MAX;

// The per-voice effect record of a device's SetSound3dParams; attenuations in 1/100 dB.
struct SoundEffectParams {
    int32_t direct;
    int32_t directHf;
    int32_t room;
    int32_t roomHf;
    float roomRolloffFactor;
    int32_t obstruction;
    float occlusionRoomRatio;  // not clamped
    float obstructionLfRatio;
    int32_t occlusion;
    float occlusionLfRatio;
    int32_t exclusion;
    float exclusionLfRatio;
};
static_assert(sizeof(SoundEffectParams) == 48);

// Each field to the bounds of its row.
void SndClampReverb(ReverbPreset* preset);
void SndClampEffectParams(SoundEffectParams* params);
void SndDefaultEffectParams(SoundEffectParams* params);

// Appends the file's presets; nonzero when the table holds at least one. An unreadable
// file is logged.
int SndLoadReverbPresets(const char16_t* path);
void SndFreeReverbPresets();
unsigned SndGetReverbPresetCount();
const ReverbPreset* SndGetReverbPreset(unsigned index);
