#include "Engine/Model/ModelSeq.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Model/ModelEvents.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelTime.h"

#include <algorithm>
#include <string.h>
#include <vector>

namespace {

constexpr uint32_t NO_FALLBACK = 0xFFFFFFFF;
// The attachment key whose children keep their time when their parent starts a sequence.
constexpr uint32_t CONTINUING_ATTACH_KEY = 36543;
// Loops longer than this blend their other end in over the last and first half of it.
constexpr int64_t SEAM_TICKS = 20000;

// {id, fallback id}, sorted by id; null until the table is made.
std::vector<std::pair<uint32_t, uint32_t>>* s_fallback;

int32_t Saturate(int64_t t) {
    return t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : (int32_t)t;
}

// The first record of the id in the sorted records, or the count.
uint32_t LowerBound(const ModelSkeleton* skeleton, uint32_t id) {
    const ModelSequence* begin = skeleton->sequences.get();
    const ModelSequence* end = begin + skeleton->m_seqCount;
    return (uint32_t)(std::lower_bound(begin, end, id,
                                       [](const ModelSequence& s, uint32_t value) { return s.sequenceId < value; }) -
                      begin);
}

const ModelSequence* FindExact(const ModelSkeleton* skeleton, uint32_t id) {
    const uint32_t i = LowerBound(skeleton, id);
    return i < skeleton->m_seqCount && skeleton->sequences[i].sequenceId == id ? &skeleton->sequences[i] : nullptr;
}

void PrintName(const CModel* model, char* out, size_t size) {
    ModelFilePrintName(model->m_skel->name, out, size);
}

float Ramp(const CModel* m) {
    const float elapsed = (float)m->m_blendElapsed;
    const float duration = (float)m->m_blendDuration;
    if (elapsed < (float)m->m_blendRampIn)
        return 1 - ((float)m->m_blendRampIn - elapsed) / (float)m->m_blendRampIn;
    if (elapsed > duration - (float)m->m_blendRampOut)
        return 1 - (elapsed + (float)m->m_blendRampOut - duration) / (float)m->m_blendRampOut;
    return 1;
}

void SetDirty(CModel* m) {
    m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
}

// Children that follow their parent's sequence start the same id.
void PassOnStart(CModel* parent, uint32_t id) {
    for (uint32_t p = 0; p < parent->m_actionPointCount; ++p) {
        const ModelActionPoint& point = parent->m_actionPoints[p];
        if (!point.children)
            continue;
        for (unsigned k = 0; k < point.children->Count(); ++k) {
            CModel* child = (*point.children)[k];
            if (!(child->m_flags & MODEL_INSTANCE_FLAG_FOLLOW_SEQUENCE) || !child->m_skel->m_seqCount)
                continue;
            uint32_t flags = child->m_seqState.flags;
            if (point.key == CONTINUING_ATTACH_KEY || (child->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_1))
                flags |= MODEL_SEQ_CONTINUE;
            StartSequence(child, FindSequence(child, id), flags);
        }
    }
}

CModel* WithSequences(HModel handle) {
    CModel* model = IModelGet(handle);
    return model->m_skel->m_seqCount ? model : nullptr;
}

// The first record of the id, or null.
const ModelSequence* FirstOf(const CModel* model, uint32_t id) {
    return model->m_skel->m_seqCount ? FindExact(model->m_skel, id) : nullptr;
}

}  // namespace

// ---- Finding and starting

const ModelSequence* FindSequence(CModel* model, uint32_t id) {
    const ModelSkeleton* skeleton = model->m_skel;
    if (!skeleton->m_seqCount)
        return nullptr;
    if (const ModelSequence* found = FindExact(skeleton, id))
        return found;
    if (s_fallback) {
        auto it = std::lower_bound(s_fallback->begin(), s_fallback->end(), std::make_pair(id, 0u));
        if (it != s_fallback->end() && it->first == id && it->second != NO_FALLBACK)
            if (const ModelSequence* found = FindExact(skeleton, it->second))
                return found;
    }
    return &skeleton->sequences[0];
}

void StartSequence(CModel* m, const ModelSequence* record, uint32_t flags) {
    ASSERT(record);
    ModelSeqPlay& primary = m->m_seqState;
    if ((flags & MODEL_SEQ_CONTINUE) && primary.sequence == record) {
        primary.flags = flags;
        SetDirty(m);
        return;
    }
    if (flags & MODEL_SEQ_NO_CROSSFADE) {
        m->m_blendDuration = 0;
        m->m_blendWeight = 0;
        m->m_blendElapsed = 0;
        m->m_flags &= ~MODEL_INSTANCE_FLAG_SEQ_BLEND;
    } else if (m->m_flags & MODEL_INSTANCE_FLAG_SEQ_BLEND) {
        const float w = Ramp(m) * m->m_blendWeight;
        if (w < 0.5f) {
            // The old pose fades out from its visible share; the interrupted blend ends
            // here, so the fade's time starts afresh.
            m->m_prevSeqState = primary;
            m->m_blendWeight = 1 - w;
            m->m_blendDuration = m->m_blendRampOut = (int32_t)(w * 0.2f * MODEL_TICKS_PER_SECOND);
            m->m_blendRampIn = 0;
            m->m_blendElapsed = 0;
            m->m_flags &= ~MODEL_INSTANCE_FLAG_SEQ_BLEND;
        }
    } else {
        const float w = m->m_blendElapsed < m->m_blendDuration ? Ramp(m) * m->m_blendWeight : 0;
        if (w < 0.5f) {
            m->m_prevSeqState = primary;
            m->m_blendDuration = MODEL_SEQ_FADE_TICKS;
            m->m_blendRampIn = 0;
            m->m_blendRampOut = MODEL_SEQ_FADE_TICKS;
            m->m_blendWeight = 1;
            m->m_blendElapsed = 0;
        }
    }
    primary.flags = flags;
    primary.sequence = record;
    primary.time = (flags & MODEL_SEQ_START_AT_END) ? record->end : record->start;
    SetDirty(m);
    PassOnStart(m, record->sequenceId);
}

void PlayOverlay(CModel* m, const ModelSequence* record, uint32_t variant, float weight, uint32_t flags) {
    if (!m->m_skel->m_seqCount)
        return;
    weight = weight <= 0 ? 0 : weight >= 1 ? 1 : weight;
    bool found = false;
    for (unsigned i = 0; i < m->m_activeSeqs.Count(); ++i) {
        ModelSeqOverlay& e = m->m_activeSeqs[i];
        if (e.play.sequence != record)
            continue;
        found = true;
        e.play.flags = flags;
        if (!(flags & MODEL_SEQ_CONTINUE))
            e.play.time = record->start;
    }
    if (found) {
        SetDirty(m);
        return;
    }
    const ModelSkeleton* block = IModelSequenceBlock(m, record);
    const ModelRecordList* table = block ? &block->deformers : nullptr;
    const uint8_t* deformer = nullptr;
    if (table) {
        uint8_t** begin = table->records;
        uint8_t** end = begin + table->count;
        uint8_t** at = std::lower_bound(begin, end, std::make_pair(record->sequenceId, variant),
                                        [](const uint8_t* d, const std::pair<uint32_t, uint32_t>& key) {
                                            const uint32_t id = ModelFileGet<uint32_t>(d, 4);
                                            return id < key.first ||
                                                   (id == key.first && ModelFileGet<uint32_t>(d, 8) < key.second);
                                        });
        if (at != end && ModelFileGet<uint32_t>(*at, 4) == record->sequenceId)
            deformer = *at;
    }
    if (!deformer) {
        char name[MODEL_PATH_MAX * 3];
        PrintName(m, name, sizeof(name));
        LogWrite(LOG_TYPE_DEBUG, "model %s has no deformers for sequence 0x%x:%d", name, record->sequenceId, variant);
        return;
    }
    const uint32_t bones = ModelFileGet<uint32_t>(deformer, 12);
    for (uint32_t k = 0; k < bones; ++k) {
        ModelSeqOverlay e;
        e.play = {flags, record->start, record};
        e.bone = ModelFileGet<uint32_t>(deformer, 16 + 4 * k) - 1;
        e.weight = weight;
        m->m_activeSeqs.Add(e);
    }
    std::stable_sort(m->m_activeSeqs.Ptr(), m->m_activeSeqs.Term(),
                     [](const ModelSeqOverlay& a, const ModelSeqOverlay& b) { return a.bone < b.bone; });
    SetDirty(m);
}

// ---- Advancing

ModelSeqStep ModelSeqAdvance(const ModelSequence& s, uint32_t flags, int32_t old, int32_t dt) {
    ModelSeqStep step = {old, s.start != s.end, 0, {}};
    if (flags & MODEL_SEQ_HOLD)
        return step;
    const int64_t t = (int64_t)old + dt;
    step.time = Saturate(t);
    if (s.start <= t && t < s.end) {
        step.windows[step.windowCount++] = {old, (int32_t)t};
        step.moving = true;
        return step;
    }
    if (s.start == s.end) {
        step.moving = false;
        return step;
    }
    if (flags & MODEL_SEQ_ONCE) {
        step.time = s.end;
        step.moving = old < s.end;
        if (step.moving)
            step.windows[step.windowCount++] = {old, s.end};
        return step;
    }
    // A loop offset outside the sequence loops the whole of it.
    int64_t loopStart = (int64_t)s.start + s.loopOffset;
    if (loopStart < s.start || loopStart >= s.end)
        loopStart = s.start;
    const int64_t span = (int64_t)s.end - loopStart;
    int64_t time = t;
    if (t > s.end)
        time = loopStart + (t - loopStart) % span;
    else if (t < loopStart)
        time = s.end - (s.end - t) % span;
    step.time = (int32_t)time;
    step.windows[step.windowCount++] = {old, s.end};
    // A time that lands on the end has not looped yet: the loop's events fire once it has.
    if (time != s.end)
        step.windows[step.windowCount++] = {(int32_t)loopStart, step.time};
    step.moving = true;
    return step;
}

bool AdvancePlay(CModel* m, ModelSeqPlay* play, int32_t dt) {
    const ModelSeqStep step = ModelSeqAdvance(*play->sequence, play->flags, play->time, dt);
    play->time = step.time;
    for (uint32_t i = 0; i < step.windowCount; ++i)
        ModelFireSequenceEvents(m, play->sequence, step.windows[i].from, step.windows[i].to);
    return step.moving;
}

// The blend or cross-fade's time moves on; while it runs the secondary advances and x is its
// weight, and when it is over it is cleared (false).
static bool AdvanceFade(CModel* m, int32_t dt, float* x) {
    m->m_blendElapsed = Saturate((int64_t)m->m_blendElapsed + dt);
    if (0 < m->m_blendElapsed && m->m_blendElapsed < m->m_blendDuration) {
        *x = Ramp(m) * m->m_blendWeight;
        if (AdvancePlay(m, &m->m_prevSeqState, dt))
            SetDirty(m);
        return true;
    }
    m->m_blendElapsed = 0;
    m->m_blendDuration = 0;
    return false;
}

float AdvanceSequences(CModel* m, int32_t dt) {
    float x = 0;
    if (m->m_seqState.sequence && AdvancePlay(m, &m->m_seqState, dt))
        SetDirty(m);
    if ((m->m_flags & MODEL_INSTANCE_FLAG_SEQ_BLEND) && !AdvanceFade(m, dt, &x))
        m->m_flags &= ~MODEL_INSTANCE_FLAG_SEQ_BLEND;
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_SEQ_BLEND) && m->m_seqState.sequence) {
        if (m->m_blendDuration) {
            AdvanceFade(m, dt, &x);
        } else {
            // Loop seam smoothing: near either end of a long loop, the other end blends in.
            const ModelSeqPlay& p = m->m_seqState;
            const ModelSequence& s = *p.sequence;
            if (!(p.flags & (MODEL_SEQ_NO_CROSSFADE | MODEL_SEQ_ONCE)) && !s.loopOffset &&
                (int64_t)s.end - s.start > SEAM_TICKS) {
                const int64_t since = (int64_t)p.time - s.start, until = (int64_t)s.end - p.time;
                if (since < SEAM_TICKS / 2) {
                    m->m_prevSeqState = p;
                    m->m_prevSeqState.time = s.end;
                    m->m_blendWeight = 0;
                    x = 0.5f - (float)since / (float)SEAM_TICKS;
                } else if (until < SEAM_TICKS / 2) {
                    m->m_prevSeqState = p;
                    m->m_prevSeqState.time = s.start;
                    m->m_blendWeight = 0;
                    x = 0.5f - (float)until / (float)SEAM_TICKS;
                }
            }
        }
    }
    for (unsigned i = 0; i < m->m_activeSeqs.Count();) {
        if (AdvancePlay(m, &m->m_activeSeqs[i].play, dt)) {
            SetDirty(m);
            ++i;
        } else {
            m->m_activeSeqs.DeleteOrdered(i);
        }
    }
    return x;
}

// ---- Handle operations

void ModelPlaySequence(HModel handle, uint32_t sequenceId, uint32_t flags) {
    if (CModel* m = WithSequences(handle))
        StartSequence(m, FindSequence(m, sequenceId), flags);
}

void ModelPlaySequenceIndex(HModel handle, uint32_t index, uint32_t flags) {
    if (CModel* m = WithSequences(handle)) {
        ASSERT_MSG(index < m->m_skel->m_seqCount, "seqIndex < m_skel->m_seqCount");
        StartSequence(m, &m->m_skel->sequences[index], flags);
    }
}

void ModelPlaySequenceBlend(HModel handle, uint32_t sequenceId, float weight, uint32_t flags) {
    CModel* m = IModelGet(handle);
    const ModelSequence* record = FirstOf(m, sequenceId);
    if (!record) {
        char name[MODEL_PATH_MAX * 3];
        PrintName(m, name, sizeof(name));
        LogWrite(LOG_TYPE_DEBUG, "model %s has no deformers for sequence 0x%x", name, sequenceId);
        return;
    }
    PlayOverlay(m, record, 0, weight, flags);
}

void ModelBlendSequence(HModel handle, uint32_t index, float startSeconds, float blendSeconds, float rampInSeconds,
                        float rampOutSeconds, float blendRatio) {
    ASSERT_MSG(blendRatio > 0 && blendRatio <= 1.0f, "blendRatio > 0 && blendRatio <= 1.0f");
    CModel* m = IModelGet(handle);
    const int32_t startTicks = ModelSecondsToTicks(startSeconds);
    const int32_t blendTicks = ModelSecondsToTicks(blendSeconds);
    const int32_t rampIn = ModelSecondsToTicks(rampInSeconds);
    const int32_t rampOut = ModelSecondsToTicks(rampOutSeconds);
    if (!m->m_skel->m_seqCount)
        return;
    ASSERT_MSG((int64_t)rampIn + rampOut <= blendTicks, "rampInTime+rampOutTime<=blendTime");
    if (m->m_flags & MODEL_INSTANCE_FLAG_SEQ_BLEND)
        return;
    ASSERT_MSG(index < m->m_skel->m_seqCount, "seqIndex < m_skel->m_seqCount");
    const ModelSequence* record = &m->m_skel->sequences[index];
    m->m_blendDuration = blendTicks;
    m->m_blendRampIn = rampIn;
    m->m_blendRampOut = rampOut;
    m->m_blendWeight = blendRatio;
    m->m_blendElapsed = 0;
    m->m_flags |= MODEL_INSTANCE_FLAG_SEQ_BLEND | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    m->m_prevSeqState = {0, (int32_t)std::min<int64_t>((int64_t)record->start + startTicks, record->end), record};
    PassOnStart(m, record->sequenceId);
}

void ModelSetSequencePosition(HModel handle, uint32_t sequenceId, float fraction) {
    CModel* m = IModelGet(handle);
    const ModelSequence* record = FirstOf(m, sequenceId);
    if (!record)
        return;
    fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    const int64_t span = (int64_t)record->end - record->start;
    const int32_t time = (int32_t)std::min<int64_t>(record->start + (int64_t)(fraction * (float)span), record->end);
    for (unsigned i = 0; i < m->m_activeSeqs.Count(); ++i)
        if (m->m_activeSeqs[i].play.sequence == record)
            m->m_activeSeqs[i].play.time = time;
}

void ModelStopSequence(HModel handle, uint32_t sequenceId) {
    CModel* m = IModelGet(handle);
    const ModelSequence* record = FirstOf(m, sequenceId);
    if (!record)
        return;
    for (unsigned i = 0; i < m->m_activeSeqs.Count();)
        if (m->m_activeSeqs[i].play.sequence == record)
            m->m_activeSeqs.DeleteOrdered(i);
        else
            ++i;
}

void ModelGetSequenceRange(HModel handle, uint32_t sequenceId, uint32_t* count, uint32_t* firstIndex) {
    ASSERT_MSG(count, "seqCount");
    ASSERT_MSG(firstIndex, "seqStartIndex");
    const ModelSkeleton* s = IModelGet(handle)->m_skel;
    uint32_t i = LowerBound(s, sequenceId);
    *firstIndex = i;
    *count = 0;
    while (i < s->m_seqCount && s->sequences[i].sequenceId == sequenceId) {
        ++*count;
        ++i;
    }
}

void ModelGetSequenceInfo(HModel handle, uint32_t index, ModelSequenceInfo* info) {
    ASSERT_MSG(info, "data");
    const CModel* m = IModelGet(handle);
    const ModelSkeleton* s = m->m_skel;
    if (!s->m_seqCount) {
        // Nothing to describe: callers ask only models that have sequences.
        *info = {0, 0, 0};
        return;
    }
    if (index >= s->m_seqCount) {
        char name[MODEL_PATH_MAX * 3];
        PrintName(m, name, sizeof(name));
        LogWrite(LOG_TYPE_ERROR, "Attempt to query invalid sequence %d on model %s", (int)index, name);
        index = 0;
    }
    const ModelSequence& r = s->sequences[index];
    *info = {r.sequenceId, (float)((int64_t)r.end - r.start) * MODEL_TICK_SECONDS, r.seqFloat};
}

const ModelMarker* ModelGetSequenceData(HModel handle, uint32_t index, uint32_t* count) {
    ASSERT_MSG(count, "count");
    const ModelSkeleton* s = IModelGet(handle)->m_skel;
    if (index >= s->m_seqCount) {
        *count = 0;
        return nullptr;
    }
    *count = s->sequences[index].markerCount;
    return s->sequences[index].markers;
}

void ModelGetSequences(HModel handle, TArray<uint32_t>* ids) {
    ASSERT_MSG(ids, "sequenceArray");
    const ModelSkeleton* s = IModelGet(handle)->m_skel;
    for (uint32_t i = 0; i < s->m_seqCount; ++i)
        ids->Add(s->sequences[i].sequenceId);
}

void ModelSetFallbackSequence(uint32_t count, const uint32_t (*pairs)[2]) {
    ASSERT_MSG(!s_fallback, "!s_fallback");
    s_fallback = new std::vector<std::pair<uint32_t, uint32_t>>();
    for (uint32_t i = 0; i < count; ++i)
        s_fallback->emplace_back(pairs[i][0], pairs[i][1]);
    // The first pair of an id wins, as a table lookup would find it.
    std::stable_sort(s_fallback->begin(), s_fallback->end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void IModelFreeFallbackSequences() {
    delete s_fallback;
    s_fallback = nullptr;
}

const ModelSkeleton* IModelSequenceBlock(const CModel* model, const ModelSequence* sequence) {
    const ModelSkeleton* s = model->m_skel;
    if (!sequence->fileIndex)
        return s;
    return sequence->fileIndex <= s->lineageCount ? s->m_lineage[sequence->fileIndex - 1] : nullptr;
}
