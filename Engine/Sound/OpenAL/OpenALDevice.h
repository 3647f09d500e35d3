#pragma once
// The OpenAL sound device (COpenALDevice): static sounds in one AL buffer each, streaming
// sounds as a ring in memory whose unlocked spans are queued on the AL source as buffers from
// one process-wide pool. Reverb and per-voice occlusion go through EAXSetDirect when the
// library has it (OpenAL Soft has not: effects then stay unbound). AL errors are logged and
// make the device report itself lost, which turns sound off.

#include "Base/Rtl/Guid.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndEax.h"

#include <AL/al.h>

// EAXSetDirect (property set, property, AL source or 0, record, record bytes).
typedef ALenum (*OpenALEaxSetFn)(const Guid* propertySet, ALuint property, ALuint source, ALvoid* value,
                                 ALuint size);

constexpr Guid OPENAL_EAX_FX_SLOT0 = SND_EAX4_FX_SLOTS[0];
constexpr Guid OPENAL_EAX_SOURCE = SND_EAX4_SOURCE;
constexpr unsigned OPENAL_EAX_REVERB_BYTES = 112;
constexpr unsigned OPENAL_EAX_SOURCE_BYTES = 72;

CSoundDevice* SndGetOpenALDevice();
