#pragma once
// Playing sounds: the object behind each request (CSoundImp), the handle object its caller
// holds (CSoundHandle), the voice queue with its priorities and its cap of 256, the audible
// range, the voices of looping positioned sounds, the volume arithmetic, envelopes and timed
// sounds. The sound cache makes sounds and starts them once their data is there. Both kinds
// of object come from block pools. Game-logic side only.

#include "Base/Rtl/List.h"
#include "Base/Rtl/PriQ.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndScript.h"

#include <stddef.h>
#include <stdint.h>

class CSndCacheImp;
class CSoundImp;
struct SndCategory;

constexpr unsigned SND_NUM_TYPES = 5;
constexpr unsigned SND_VOICE_QUEUE_MAX = 256;

class CSoundHandle final : public CRefObject {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* element);
    // A sound still reached is let go; one with a script context or looping ends with it.
    ~CSoundHandle() override;

    CSoundImp* m_sound = nullptr;
};

class CSoundImp {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* element);
    CSoundImp(CSndCacheImp* entry, CSoundHandle* handle, uint32_t flags, const SoundParams* params);
    ~CSoundImp();

    void Detach();
    void SetPosition(const SndVector* position);
    void SetVolume(float volume);
    SndSound* GetBuffer() const { return m_buffer; }
    int32_t GetAttenuation() const { return m_params.attenuation; }
    bool IsVirtual() const { return m_virtual; }
    // 0 while the stream is being prepared, 1 once its buffer is there.
    int PrepareStream();
    // 0: the sound is refused and must be destroyed.
    int Start();
    bool IsAlive();
    void OnTypeVolume(unsigned type);
    int32_t GetVolume() const { return m_params.volume; }
    float GetLevel() const;
    uint32_t GetFlags() const { return m_params.flags; }
    unsigned GetType() const { return m_params.flags & SND_FLAG_TYPE_MASK; }
    const SoundParams* GetParams() const { return &m_params; }
    SndCategory* GetCategory() const { return m_category; }
    // Recomputes the attenuation and hands a changed one to the device.
    void RefreshAttenuation();
    // Leaves the voice queue, keeping a streaming buffer.
    void MakeVirtual();
    // A buffer from its entry and played, when the entry gives one.
    void PlayVoice();
    // A positioned voice's room send and occlusion, handed to the device.
    void UpdateEffects();
    HSndScriptContext GetContext() const { return m_context; }
    // A script entry's sound leaves the voice queue and runs its program, due at once.
    void StartScript(HSndScriptCode code);
    void ResetScript();

    TLink m_entryLink;
    TLink m_checkLink;
    TLink m_envelopeLink;
    TLink m_loop3dLink;
    PriQFloat m_voice;  // priority key -(class + 1): the head is the weakest sound
    PriQTime m_scriptDue;
    SoundParams m_params;
    float m_distanceSq = 0;
    CSoundHandle* m_handle = nullptr;
    SndSound* m_buffer = nullptr;
    CSndCacheImp* m_entry;
    uint32_t m_startTime = 0;
    uint32_t m_lastEnvelopeUpdate = 0;
    uint32_t m_lastLevelFeed = 0;
    HDecodeTask m_streamTask = nullptr;
    HSndScriptContext m_context = nullptr;
    SndReverbSource m_reverb;
    bool m_virtual = false;
    SoundEffectParams m_effects;
    float m_occlusion[2] = {0.0f, 1.0f};  // next check time (0: never checked), smoothed level
    SndCategory* m_category = nullptr;
};

// 0 lowest: looping 6, type 4 5, type 3 4, type 2 3, raised 2, type 1 1, else 0.
unsigned SndPriorityClass(uint32_t flags);
// The final attenuation of a request: -10000 while the program is in the background and
// background sound is off.
int32_t SndComputeAttenuation(const SoundParams* params);
// Audible from the stored listener; the squared distance goes to *distanceSq.
bool SndIsAudible(const SoundParams* params, float* distanceSq);

// From the sound update.
void SndSoundCheckTimed();
void SndSoundAllocateVoices();
void SndSoundUpdateEnvelopes();
// Every positioned voice's effect record, once per frame after the occlusion tick.
void SndSoundUpdateEffects();
// Every sound in the voice queue takes its attenuation anew.
void SndSoundRefreshAll();
// Every voice with a buffer fades out over ms, then every sound is destroyed.
void SndSoundStopAll(uint32_t fadeMs);
void SndSoundDestroyAll();

// Runs the script sounds that are due; a program that ended with nothing left playing ends
// its sound. Sounds whose scripts start during the pass run from the next update.
void SndSoundRunScripts();
void SndSoundResetScripts();
void SndSoundDestroyScripts();
unsigned SndSoundScriptCount();

unsigned SndSoundVoiceQueueCount();
unsigned SndSoundStreamingCount();
// Tests only: the queue's weakest sound.
CSoundImp* ISndSoundQueueHead();
