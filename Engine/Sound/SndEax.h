#pragma once
// The EAX property sets and records the devices hand a sound card: the EAX 2.0 and 3.0
// listener and buffer records, and the sets of EAX 2 to 5 by which a card's level is told.
// The values are the cards' own and must stay exactly as they are.

#include "Base/Rtl/Guid.h"
#include "Engine/Sound/SndReverb.h"

#include <stdint.h>

// EAX 2.0.
constexpr Guid SND_EAX2_LISTENER = {0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
constexpr Guid SND_EAX2_BUFFER = {0x0306A6A7, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
// EAX 3.0.
constexpr Guid SND_EAX3_LISTENER = {0xA8FA6882, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
constexpr Guid SND_EAX3_BUFFER = {0xA8FA6881, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
// EAX 4: the context, the four effect slots and the source.
constexpr Guid SND_EAX4_CONTEXT = {0x1D4870AD, 0x0DEF, 0x43C0, {0xA4, 0x0C, 0x52, 0x36, 0x32, 0x29, 0x63, 0x42}};
constexpr Guid SND_EAX4_FX_SLOTS[4] = {
    {0xC4D79F1E, 0xF1AC, 0x436B, {0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69}},
    {0x08C00E96, 0x74BE, 0x4491, {0x93, 0xAA, 0xE8, 0xAD, 0x35, 0xA4, 0x91, 0x17}},
    {0x1D433B88, 0xF0F6, 0x4637, {0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD}},
    {0xEFFF08EA, 0xC7D8, 0x44AB, {0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64}},
};
constexpr Guid SND_EAX4_SOURCE = {0x1B86B823, 0x22DF, 0x4EAE, {0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27}};
// EAX 5.
constexpr Guid SND_EAX5_CONTEXT = {0x57E13437, 0xB932, 0x4AB2, {0xB8, 0xBD, 0x52, 0x66, 0xC1, 0xA8, 0x87, 0xEE}};
constexpr Guid SND_EAX5_FX_SLOTS[4] = {
    {0x91F9590F, 0xC388, 0x407A, {0x84, 0xB0, 0x1B, 0xAE, 0x0E, 0xF7, 0x1A, 0xBC}},
    {0x8F5F7ACA, 0x9608, 0x4965, {0x81, 0x37, 0x82, 0x13, 0xC7, 0xB9, 0xD9, 0xDE}},
    {0x3C0F5252, 0x9834, 0x46F0, {0xA1, 0xD8, 0x5B, 0x95, 0xC4, 0xA0, 0x0A, 0x30}},
    {0xE2EB0EAA, 0xE806, 0x45E7, {0x9F, 0x86, 0x06, 0xC1, 0x57, 0x1A, 0x6F, 0xA3}},
};
constexpr Guid SND_EAX5_SOURCE = {0x5EDF82F0, 0x24A7, 0x4F38, {0x8E, 0x64, 0x2F, 0x09, 0xCA, 0x05, 0xDE, 0xE1}};

// The property every record is set as; the effect slots' properties of a level's check.
constexpr uint32_t SND_EAX_PROPERTY_ALL = 1;
constexpr uint32_t SND_EAX_PROPERTY_SLOT_ALL = 0x10001;
constexpr uint32_t SND_EAX_FLAGS_LISTENER = 0x20;
constexpr uint32_t SND_EAX_FLAGS_BUFFER = 7;

struct SndEax2Listener {
    int32_t room;
    int32_t roomHf;
    float roomRolloffFactor;
    float decayTime;
    float decayHfRatio;
    int32_t reflections;
    float reflectionsDelay;
    int32_t reverb;
    float reverbDelay;
    uint32_t environment;
    float environmentSize;
    float environmentDiffusion;
    float airAbsorptionHf;
    uint32_t flags;
};
static_assert(sizeof(SndEax2Listener) == 56);

struct SndEax2Buffer {
    int32_t direct;
    int32_t directHf;
    int32_t room;
    int32_t roomHf;
    float roomRolloffFactor;
    int32_t obstruction;
    float obstructionLfRatio;
    int32_t occlusion;
    float occlusionLfRatio;
    float occlusionRoomRatio;
    int32_t outsideVolumeHf;
    float airAbsorptionFactor;
    uint32_t flags;
};
static_assert(sizeof(SndEax2Buffer) == 52);

// Also EAX 4's effect-slot reverb.
struct SndEax3Listener {
    uint32_t environment;
    float environmentSize;
    float environmentDiffusion;
    int32_t room;
    int32_t roomHf;
    int32_t roomLf;
    float decayTime;
    float decayHfRatio;
    float decayLfRatio;
    int32_t reflections;
    float reflectionsDelay;
    float reflectionsPan[3];
    int32_t reverb;
    float reverbDelay;
    float reverbPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    float airAbsorptionHf;
    float hfReference;
    float lfReference;
    float roomRolloffFactor;
    uint32_t flags;
};
static_assert(sizeof(SndEax3Listener) == 112);

// Also EAX 4's source.
struct SndEax3Buffer {
    int32_t direct;
    int32_t directHf;
    int32_t room;
    int32_t roomHf;
    int32_t obstruction;
    float obstructionLfRatio;
    int32_t occlusion;
    float occlusionLfRatio;
    float occlusionRoomRatio;
    float occlusionDirectRatio;
    int32_t exclusion;
    float exclusionLfRatio;
    int32_t outsideVolumeHf;
    float dopplerFactor;
    float rolloffFactor;
    float roomRolloffFactor;
    float airAbsorptionFactor;
    uint32_t flags;
};
static_assert(sizeof(SndEax3Buffer) == 72);

// The EAX 3.0 listener record of a preset: environment 0, size 7.5, references 5000 and 250 Hz.
inline SndEax3Listener SndEax3ListenerOf(const ReverbPreset& p) {
    return SndEax3Listener{0,
                           7.5f,
                           p.environmentDiffusion,
                           p.roomEffect,
                           p.roomEffectHf,
                           p.roomEffectLf,
                           p.decayTime,
                           p.decayHfRatio,
                           p.decayLfRatio,
                           p.reflections,
                           p.reflectionsDelay,
                           {p.reflectionsPan[0], p.reflectionsPan[1], p.reflectionsPan[2]},
                           p.reverb,
                           p.reverbDelay,
                           {p.reverbPan[0], p.reverbPan[1], p.reverbPan[2]},
                           p.echoTime,
                           p.echoDepth,
                           p.modulationTime,
                           p.modulationDepth,
                           p.airAbsorptionHf,
                           5000.0f,
                           250.0f,
                           p.roomRolloffFactor,
                           SND_EAX_FLAGS_LISTENER};
}

// The EAX 3.0 buffer record of a voice's effect values; the ratios and factors the record adds
// are the caller's (occlusion room 1.5 and direct 1.0 ratios, outside volume 0 here).
inline SndEax3Buffer SndEax3BufferOf(const SoundEffectParams& p, float doppler, float airAbsorption) {
    return SndEax3Buffer{p.direct,      p.directHf,           p.room,      p.roomHf,
                         p.obstruction, p.obstructionLfRatio, p.occlusion, p.occlusionLfRatio,
                         1.5f,          1.0f,                 p.exclusion, p.exclusionLfRatio,
                         0,             doppler,              0.0f,        0.0f,
                         airAbsorption, SND_EAX_FLAGS_BUFFER};
}
