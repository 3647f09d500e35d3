#pragma once
// The OpenAL sound device (COpenALDevice): static sounds in one AL buffer each, streaming
// sounds as a ring in memory whose unlocked spans are queued on the AL source as buffers from
// one process-wide pool. Reverb and per-voice occlusion go through EAXSetDirect when the
// library has it (OpenAL Soft has not: effects then stay unbound). AL errors are logged and
// make the device report itself lost, which turns sound off.

#include "Base/Rtl/Guid.h"
#include "Engine/Sound/SndDevice.h"

#include <AL/al.h>

// EAXSetDirect (property set, property, AL source or 0, record, record bytes).
typedef ALenum (*OpenALEaxSetFn)(const Guid* propertySet, ALuint property, ALuint source, ALvoid* value,
                                 ALuint size);

constexpr Guid OPENAL_EAX_FX_SLOT0 = {0xC4D79F1E, 0xF1AC, 0x436B, {0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69}};
constexpr Guid OPENAL_EAX_SOURCE = {0x1B86B823, 0x22DF, 0x4EAE, {0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27}};
constexpr unsigned OPENAL_EAX_REVERB_BYTES = 112;
constexpr unsigned OPENAL_EAX_SOURCE_BYTES = 72;

CSoundDevice* SndGetOpenALDevice();
