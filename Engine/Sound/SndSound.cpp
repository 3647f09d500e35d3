#include "Engine/Sound/SndSound.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Pool.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndEnvelope.h"
#include "Engine/Sound/SndMain.h"

#include <algorithm>
#include <new>
#include <vector>

static Pool s_soundPool;
static Pool s_handlePool;

static TPriQ<CSoundImp, PriQFloat> s_voices(&CSoundImp::m_voice);
static TList<CSoundImp> s_checkSnd(&CSoundImp::m_checkLink);
static TList<CSoundImp> s_envelopes(&CSoundImp::m_envelopeLink);
static TList<CSoundImp> s_loop3d(&CSoundImp::m_loop3dLink);
static TPriQ<CSoundImp, PriQTime> s_scripts(&CSoundImp::m_scriptDue);
static unsigned s_streaming;
static CSoundImp* s_running;  // the script sound whose program runs; null once destroyed
static bool s_scriptPass;

// Kept between passes, so a steady allocation pass allocates nothing.
struct Candidate {
    uint32_t categoryId;
    float distanceSq;
    CSoundImp* sound;
};
static std::vector<Candidate> s_candidates;

void* CSoundHandle::operator new(size_t bytes) {
    return PoolAlloc(&s_handlePool, bytes, "CSoundHandle");
}

void CSoundHandle::operator delete(void* element) {
    PoolFree(&s_handlePool, element);
}

CSoundHandle::~CSoundHandle() {
    CSoundImp* sound = m_sound;
    if (!sound)
        return;
    m_sound = nullptr;
    sound->m_handle = nullptr;
    if ((sound->GetFlags() & SND_FLAG_LOOPING) || sound->GetContext())
        delete sound;
}

void* CSoundImp::operator new(size_t bytes) {
    return PoolAlloc(&s_soundPool, bytes, "CSoundImp");
}

void CSoundImp::operator delete(void* element) {
    PoolFree(&s_soundPool, element);
}

unsigned SndPriorityClass(uint32_t flags) {
    if (flags & SND_FLAG_LOOPING)
        return 6;
    switch (flags & SND_FLAG_TYPE_MASK) {
        case 4: return 5;
        case 3: return 4;
        case 2: return 3;
        default: break;
    }
    if (flags & SND_FLAG_PRIORITY)
        return 2;
    return (flags & SND_FLAG_TYPE_MASK) == 1 ? 1 : 0;
}

int32_t SndComputeAttenuation(const SoundParams* params) {
    if (!SndGetForeground() && !SndGetBackgroundSound())
        return SND_ATTENUATION_SILENT;
    unsigned type = params->flags & SND_FLAG_TYPE_MASK;
    int64_t attenuation = (int64_t)SndGetTypeAttenuation(type < SND_NUM_TYPES ? type : 0) + params->volume +
                          params->volumeOffset;
    if (params->flags & SND_FLAG_CATEGORY)
        attenuation += SndCategoryGet(params->categoryId)->volume;
    return attenuation < SND_ATTENUATION_SILENT ? SND_ATTENUATION_SILENT : attenuation > 0 ? 0 : (int32_t)attenuation;
}

bool SndIsAudible(const SoundParams* params, float* distanceSq) {
    if (!(params->flags & SND_FLAG_3D)) {
        *distanceSq = 0;
        return true;
    }
    const SndVector* listener = SndGetListenerPosition();
    float dx = params->position.x - listener->x, dy = params->position.y - listener->y,
          dz = params->position.z - listener->z;
    *distanceSq = dx * dx + dy * dy + dz * dz;
    float rangeSq = (params->flags & SND_FLAG_DISTANCE) && params->distance != 0.0f
                        ? SndGetMaxDistanceFactorSq() * params->distance * params->distance
                        : SndGetAudibleRangeSq();
    return *distanceSq < rangeSq;
}

template <class V>
static SndEnvelope<V>* CopyEnvelope(const SndEnvelope<V>* envelope) {
    return envelope ? new SndEnvelope<V>(*envelope) : nullptr;
}

CSoundImp::CSoundImp(CSndCacheImp* entry, CSoundHandle* handle, uint32_t flags, const SoundParams* params)
    : m_params(*params), m_entry(entry) {
    m_params.flags = flags;
    SndDefaultEffectParams(&m_effects);
    if (handle) {
        m_handle = handle;
        handle->m_sound = this;
    }
    entry->AddSound(this);
    if (!(m_params.flags & SND_FLAG_CATEGORY)) {
        m_params.categoryId = SND_CATEGORY_DEFAULT;
        m_params.flags |= SND_FLAG_CATEGORY;
    }
    if (!(m_params.flags & SND_FLAG_VOLUME_OFFSET))
        m_params.volumeOffset = 0;
    // Only the envelopes the flags name belong to the sound; an empty one is none.
    m_params.volumeEnvelope = nullptr;
    m_params.frequencyEnvelope = m_params.panEnvelope = nullptr;
    if ((flags & SND_FLAG_VOLUME_ENVELOPE) && params->volumeEnvelope && params->volumeEnvelope->Count()) {
        m_params.volumeEnvelope = CopyEnvelope(params->volumeEnvelope);
        m_params.volumeOffset = m_params.volumeEnvelope->Start();
    } else {
        m_params.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
    }
    if ((flags & SND_FLAG_FREQUENCY_ENVELOPE) && params->frequencyEnvelope && params->frequencyEnvelope->Count()) {
        m_params.frequencyEnvelope = CopyEnvelope(params->frequencyEnvelope);
        m_params.frequencyRatio = m_params.frequencyEnvelope->Start();
    } else {
        m_params.flags &= ~SND_FLAG_FREQUENCY_ENVELOPE;
    }
    if ((flags & SND_FLAG_PAN_ENVELOPE) && params->panEnvelope && params->panEnvelope->Count()) {
        m_params.panEnvelope = CopyEnvelope(params->panEnvelope);
        m_params.pan = m_params.panEnvelope->Start();
    } else {
        m_params.flags &= ~SND_FLAG_PAN_ENVELOPE;
    }
    if (m_params.flags & (SND_FLAGS_ENVELOPES | SND_FLAG_LEVEL))
        s_envelopes.Link(this);
    m_category = SndCategoryGet(m_params.categoryId);
    if (!(m_params.flags & SND_FLAG_TYPE_MASK))
        m_params.flags |= m_category->soundType & SND_FLAG_TYPE_MASK;
    if ((m_params.flags & SND_FLAG_TYPE_MASK) >= SND_NUM_TYPES)
        m_params.flags &= ~SND_FLAG_TYPE_MASK;
    m_params.attenuation = SndComputeAttenuation(&m_params);
    m_voice.m_priority = -(float)(SndPriorityClass(m_params.flags) + 1);
    s_voices.Add(this);
}

CSoundImp::~CSoundImp() {
    if (m_handle) {
        m_handle->m_sound = nullptr;
        m_handle = nullptr;
    }
    CSoundDevice* device = SndGetDevice();
    if ((m_params.flags & SND_FLAG_STREAMING) && m_buffer) {
        m_entry->ReleaseStreamBytes();
        ASSERT(s_streaming);
        --s_streaming;
    }
    m_entry->RemoveSound(this);
    if (m_buffer)
        device->ReleaseSound(m_buffer);
    if (m_params.flags & SND_FLAG_COUNTED) {
        ASSERT(m_category->playing);
        --m_category->playing;
    }
    HandleCloseOptional(m_streamTask);
    if (m_scriptDue.IsLinked())
        s_scripts.Remove(m_scriptDue.m_index);
    if (this == s_running)
        s_running = nullptr;
    if (HSndScriptContext context = m_context) {
        m_context = nullptr;
        HandleClose(context);
    }
    delete m_params.volumeEnvelope;
    delete m_params.frequencyEnvelope;
    delete m_params.panEnvelope;
    if (m_voice.IsLinked())
        s_voices.Remove(m_voice.m_index);
}

void CSoundImp::Detach() {
    if (m_handle) {
        m_handle->m_sound = nullptr;
        m_handle = nullptr;
    }
}

void CSoundImp::RefreshAttenuation() {
    int32_t attenuation = SndComputeAttenuation(&m_params);
    if (attenuation == m_params.attenuation)
        return;
    m_params.attenuation = attenuation;
    if (m_buffer)
        SndGetDevice()->SetVolume(m_buffer, attenuation);
}

void CSoundImp::SetPosition(const SndVector* position) {
    if (!(m_params.flags & SND_FLAG_MOVING))
        return;
    float dx = position->x - m_params.position.x, dy = position->y - m_params.position.y,
          dz = position->z - m_params.position.z;
    if (dx * dx + dy * dy + dz * dz < SndGetMoveThreshold())
        return;
    m_params.position = *position;
    SndSetListenerDirty();
    if (m_buffer)
        SndGetDevice()->SetSoundPosition(m_buffer, position);
    if (m_context)
        SndScriptContextSetPosition(m_context, position);
}

void CSoundImp::SetVolume(float volume) {
    m_params.volume = SndVolumeToDb(volume);
    RefreshAttenuation();
    if (m_context)
        SndScriptContextSetVolume(m_context, volume);
}

void CSoundImp::StartScript(HSndScriptCode code) {
    ASSERT_MSG(!m_buffer, "!m_buffer");
    ASSERT_MSG(!m_context, "!m_context");
    m_context = SndScriptContextCreate(code, &m_params.position, m_params.distance, m_params.flags);
    if (m_voice.IsLinked())
        s_voices.Remove(m_voice.m_index);
    s_envelopes.Unlink(this);
    // Started by a script of this pass: due next time, so programs that play themselves
    // cannot chain without end within one update.
    m_scriptDue.m_time = SndGetCurrentTime() + (s_scriptPass ? 1 : 0);
    s_scripts.Add(this);
}

void CSoundImp::ResetScript() {
    if (m_context)
        SndScriptContextReset(m_context);
}

int CSoundImp::PrepareStream() {
    if (!m_streamTask && !(m_params.flags & SND_FLAG_STREAMING)) {
        m_streamTask = m_entry->CreateStreamTask();
        m_params.flags |= SND_FLAG_STREAMING;
        if (!m_streamTask)
            m_entry->MarkBad();
        return 0;
    }
    if (!m_streamTask)
        return 1;
    SndSound* buffer = nullptr;
    if (!m_entry->PollStreamTask(&m_streamTask, &buffer))
        return 0;
    if (!buffer) {
        m_entry->MarkBad();
        return 1;
    }
    m_buffer = buffer;
    m_entry->AddStreamBytes();
    ++s_streaming;
    return 1;
}

void CSoundImp::MakeVirtual() {
    m_virtual = true;
    if (m_voice.IsLinked())
        s_voices.Remove(m_voice.m_index);
    if (m_buffer && !(m_params.flags & SND_FLAG_STREAMING)) {
        SndGetDevice()->ReleaseSound(m_buffer);
        m_buffer = nullptr;
    }
}

void CSoundImp::UpdateEffects() {
    SndUpdateOcclusion(&m_params.position, m_category ? m_category->effects : 0, &m_effects, &m_occlusion[1],
                       &m_occlusion[0]);
    SndGetDevice()->SetSound3dParams(m_buffer, &m_effects);
}

void SndSoundUpdateEffects() {
    for (unsigned i = 0; i < s_voices.Count(); ++i) {
        CSoundImp* sound = s_voices[i];
        if (sound->m_buffer && (sound->GetFlags() & SND_FLAG_3D))
            sound->UpdateEffects();
    }
}

void CSoundImp::PlayVoice() {
    CSoundDevice* device = SndGetDevice();
    if (!m_buffer)
        m_buffer = m_entry->CreateVoice();
    if (!m_buffer)
        return;
    m_params.attenuation = SndComputeAttenuation(&m_params);
    if (m_params.flags & SND_FLAG_3D) {
        UpdateEffects();
        SndSetListenerDirty();
    }
    device->PlaySound(&m_params, m_entry->GetFormat(), m_buffer);
}

static void LogNotMono(const char16_t* name) {
    char16_t label[SND_FILE_LABEL_CHARS];
    LogWriteW(LOG_TYPE_DEBUG, u"CSoundImp: 3d sound not mono (%s)", SndFileLabel(name, label));
}

int CSoundImp::Start() {
    ASSERT(m_category);
    uint32_t now = SndGetCurrentTime();
    m_startTime = m_lastEnvelopeUpdate = m_lastLevelFeed = now;
    if ((m_params.flags & (SND_FLAG_3D | SND_FLAG_MOVING)) && m_entry->GetFormat()->channels > 1) {
        m_params.flags &= ~(SND_FLAG_3D | SND_FLAG_MOVING);
        LogNotMono(m_entry->GetName());
    }
    bool positioned = (m_params.flags & SND_FLAG_3D) != 0;
    bool looping = (m_params.flags & SND_FLAG_LOOPING) != 0;
    bool streaming = (m_params.flags & SND_FLAG_STREAMING) != 0;
    if (positioned && looping) {
        s_loop3d.Link(this);
        MakeVirtual();
        return 1;
    }
    if (positioned && !streaming && !SndIsAudible(&m_params, &m_distanceSq))
        return 0;
    // The queue holds this sound already: it is full when the others fill it.
    if (s_voices.Count() > SND_VOICE_QUEUE_MAX) {
        CSoundImp* head = s_voices.Top();
        if (SndPriorityClass(head->m_params.flags) >= SndPriorityClass(m_params.flags))
            return 0;
        delete head;
    }
    if (m_category->playing >= m_category->limit)
        return 0;
    if (!streaming) {
        ASSERT(!m_buffer);
        m_buffer = m_entry->CreateVoice();
        if (!m_buffer)
            return 0;
    }
    if (!m_buffer)
        return 0;
    m_params.flags |= SND_FLAG_COUNTED;
    ++m_category->playing;
    if (!looping)
        s_checkSnd.Link(this);
    PlayVoice();
    return 1;
}

bool CSoundImp::IsAlive() {
    return m_virtual || m_context || (m_buffer && SndGetDevice()->IsPlaying(m_buffer));
}

void CSoundImp::OnTypeVolume(unsigned type) {
    if (type == GetType())
        RefreshAttenuation();
}

float CSoundImp::GetLevel() const {
    return m_context ? SndScriptContextGetLevel(m_context) : m_entry->GetLevel();
}

void SndSoundRunScripts() {
    uint32_t now = SndGetCurrentTime();
    s_scriptPass = true;
    while (CSoundImp* sound = s_scripts.Top()) {
        if ((int32_t)(sound->m_scriptDue.m_time - now) > 0)
            break;
        s_scripts.Remove(sound->m_scriptDue.m_index);
        s_running = sound;
        uint32_t delay = SndScriptRun(sound->m_context);
        if (s_running != sound)
            continue;  // a callback of the program stopped it
        s_running = nullptr;
        if (SndScriptContextTakeReverbMark(sound->m_context)) {
            // An index past the preset table is skipped by the blend.
            sound->m_reverb.m_preset = (unsigned)SndScriptContextGetReverb(sound->m_context);
            sound->m_reverb.m_attenuation = &sound->m_params.attenuation;
            if (!sound->m_reverb.m_link.IsLinked())
                SndAddReverbSource(&sound->m_reverb);
        }
        if (!delay) {
            delete sound;
            continue;
        }
        sound->m_scriptDue.m_time = now + delay;
        s_scripts.Add(sound);
    }
    s_scriptPass = false;
}

void SndSoundResetScripts() {
    for (unsigned i = 0; i < s_scripts.Count(); ++i)
        s_scripts[i]->ResetScript();
}

void SndSoundDestroyScripts() {
    while (CSoundImp* sound = s_scripts.Top())
        delete sound;
}

unsigned SndSoundScriptCount() {
    return s_scripts.Count();
}

void SndSoundCheckTimed() {
    uint32_t now = SndGetCurrentTime();
    while (CSoundImp* sound = s_checkSnd.Head()) {
        bool alive = (sound->GetFlags() & SND_FLAG_LOOP_SCRIPT) ? now - sound->m_startTime < sound->m_params.duration
                                                                 : sound->IsAlive();
        if (!alive) {
            delete sound;
            continue;
        }
        s_checkSnd.Link(sound);
        break;
    }
}

void SndSoundAllocateVoices() {
    s_candidates.clear();
    for (CSoundImp* sound = s_loop3d.Head(); sound; sound = s_loop3d.Next(sound)) {
        if (SndIsAudible(&sound->m_params, &sound->m_distanceSq))
            s_candidates.push_back({sound->m_params.categoryId, sound->m_distanceSq, sound});
        else if (!sound->m_virtual)
            sound->MakeVirtual();
    }
    std::sort(s_candidates.begin(), s_candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.categoryId != b.categoryId ? a.categoryId < b.categoryId : a.distanceSq < b.distanceSq;
    });
    CSoundDevice* device = SndGetDevice();
    uint32_t category = 0;
    unsigned allowed = 0;
    for (size_t i = 0; i < s_candidates.size(); ++i) {
        CSoundImp* sound = s_candidates[i].sound;
        if (i == 0 || s_candidates[i].categoryId != category) {
            category = s_candidates[i].categoryId;
            allowed = 0;
        }
        if (allowed++ < sound->m_category->limit) {
            if (!sound->m_virtual)
                continue;
            sound->m_virtual = false;
            s_voices.Add(sound);
            if (sound->m_buffer)
                device->IsPlaying(sound->m_buffer);
            else
                sound->PlayVoice();
        } else if (!sound->m_virtual) {
            sound->MakeVirtual();
        }
    }
}

void SndSoundUpdateEnvelopes() {
    uint32_t now = SndGetCurrentTime();
    uint32_t interval = SndGetUpdateInterval();
    CSoundDevice* device = SndGetDevice();
    for (CSoundImp* sound = s_envelopes.Head(); sound;) {
        CSoundImp* next = s_envelopes.Next(sound);
        SoundParams& params = sound->m_params;
        uint32_t step = now - sound->m_lastEnvelopeUpdate;
        if (sound->m_buffer && step >= interval && (params.flags & SND_FLAGS_ENVELOPES)) {
            // A long pause counts as the capped frame time.
            step = step < SndGetElapsedMs() ? step : SndGetElapsedMs();
            sound->m_lastEnvelopeUpdate = now;
            if (params.flags & SND_FLAG_VOLUME_ENVELOPE) {
                int32_t offset = params.volumeEnvelope->Evaluate(step);
                if (offset != params.volumeOffset) {
                    params.volumeOffset = offset;
                    sound->RefreshAttenuation();
                }
                if (params.volumeEnvelope->AtEnd())
                    params.flags &= ~SND_FLAG_VOLUME_ENVELOPE;
            }
            if (params.flags & SND_FLAG_FREQUENCY_ENVELOPE) {
                float ratio = params.frequencyEnvelope->Evaluate(step);
                if (ratio != params.frequencyRatio) {
                    params.frequencyRatio = ratio;
                    device->SetFrequency(sound->m_buffer,
                                         (uint32_t)(ratio * (float)sound->m_entry->GetFormat()->samplesPerSec));
                }
                if (params.frequencyEnvelope->AtEnd())
                    params.flags &= ~SND_FLAG_FREQUENCY_ENVELOPE;
            }
            if (params.flags & SND_FLAG_PAN_ENVELOPE) {
                float pan = params.panEnvelope->Evaluate(step);
                if (pan != params.pan) {
                    params.pan = pan;
                    device->SetPan(sound->m_buffer, pan);
                }
                if (params.panEnvelope->AtEnd())
                    params.flags &= ~SND_FLAG_PAN_ENVELOPE;
            }
        }
        if ((params.flags & SND_FLAG_LEVEL) && sound->IsAlive()) {
            uint32_t since = now - sound->m_lastLevelFeed;
            sound->m_lastLevelFeed = now;
            sound->m_entry->FeedLevel(since ? since : 1);
        }
        if (!(params.flags & (SND_FLAGS_ENVELOPES | SND_FLAG_LEVEL)))
            s_envelopes.Unlink(sound);
        sound = next;
    }
}

void SndSoundRefreshAll() {
    for (unsigned i = 0; i < s_voices.Count(); ++i)
        s_voices[i]->RefreshAttenuation();
}

void SndSoundStopAll(uint32_t fadeMs) {
    for (unsigned i = 0; i < s_voices.Count(); ++i) {
        CSoundImp* sound = s_voices[i];
        if (!sound->m_virtual && sound->m_buffer)
            SndDecodeFadeOut(sound->m_buffer, fadeMs, sound->m_params.attenuation);
    }
    SndSoundDestroyAll();
}

void SndSoundDestroyAll() {
    while (CSoundImp* sound = s_voices.Top())
        delete sound;
    // Virtual sounds are out of the queue but on the looping list.
    while (CSoundImp* sound = s_loop3d.Head())
        delete sound;
    ASSERT(!s_checkSnd.Head());
    ASSERT(!s_envelopes.Head());
}

unsigned SndSoundVoiceQueueCount() {
    return s_voices.Count();
}

unsigned SndSoundStreamingCount() {
    return s_streaming;
}

CSoundImp* ISndSoundQueueHead() {
    return s_voices.Top();
}
