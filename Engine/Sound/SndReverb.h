#pragma once
// The environment reverb presets, read once from the preset file (a profile file: one
// section per preset, known by its position), blended by the loudness of the playing sounds
// that chose them; and the occlusion of positioned voices by the map. Main thread only.

#include "Base/Rtl/List.h"
#include "Engine/Sound/SndDevice.h"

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

// The blend: from the minimum record, each preset's distance above it times its weight
// (integer fields truncated toward zero). Not clamped.
void SndBlendReverb(const ReverbPreset* const* presets, const float* weights, unsigned count, ReverbPreset* out);

// A playing sound that chose a reverb preset; it leaves the list when it is destroyed.
struct SndReverbSource {
    TLink m_link;
    unsigned m_preset = 0;
    const int32_t* m_attenuation = nullptr;  // the sound's, in 1/100 dB
};
void SndAddReverbSource(SndReverbSource* source);
// Blends the first four sources into the current reverb; a changed one goes to the device
// while reverb is on. Nothing while there are no presets or no sources.
void SndUpdateReverb();
// The default record, or with reverb off its room effects silenced; sent to the device.
void SndApplyReverbDefault(bool enabled);
const ReverbPreset* SndGetCurrentReverb();

// Once per frame before the voices: the global occlusion level's fade steps and the count of
// line-of-sight checks starts again.
void SndOcclusionTick();
void SndOcclusionFade(float level, uint32_t ms);
int32_t SndGetOcclusionAttenuation();
// Per positioned voice and frame: its room send and its occlusion, eased toward the level
// the last map check found. nextCheck 0 means never checked.
void SndUpdateOcclusion(const SndVector* position, int32_t room, SoundEffectParams* params, float* smoothed,
                        float* nextCheck);
