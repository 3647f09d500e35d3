#include "Engine/Model/ModelEvents.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Sound/SndMain.h"

#include <algorithm>
#include <string.h>

namespace {

constexpr uint32_t MODEL_EVENT_SOUND_FLAGS = 0x801;
constexpr uint32_t MODEL_EVENT_SOUND_OPTION_FLAGS = 0x2801;

// A file whose build-time model names itself, or a ring of such files, would build for ever.
constexpr unsigned MODEL_SPAWN_DEPTH_MAX = 4;
unsigned s_spawnDepth;

struct Placement {
    float row[3][4];
    explicit Placement(const CModel* m) {
        ModelMakeTransform(&m->m_position.x, &m->m_forward.x, &m->m_up.x, 1.0f, row[0], row[1], row[2]);
    }
    SndVector operator()(const Vec3& p) const {
        float out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = row[r][0] * p.x + row[r][1] * p.y + row[r][2] * p.z + row[r][3];
        return {out[0], out[1], out[2]};
    }
};

// Moves every entry's sound; an ended one is closed and removed. Whether any still plays.
bool Follow(TArray<ModelSoundEntry>* entries, const Placement& place) {
    for (unsigned i = 0; i < entries->Count();) {
        ModelSoundEntry& entry = (*entries)[i];
        const SndVector at = place(entry.position);
        if (entry.sound && SndSetPosition(entry.sound, &at)) {
            ++i;
            continue;
        }
        HandleCloseOptional(entry.sound);
        entries->DeleteOrdered(i);
    }
    return entries->Count() != 0;
}

void SetOnAll(TArray<ModelSoundEntry>& entries, uint32_t key, uint32_t value) {
    for (unsigned i = 0; i < entries.Count(); ++i)
        if (entries[i].sound)
            SndSetScriptVar(entries[i].sound, key, (int32_t)value);
}

}  // namespace

void ModelSetSoundVar(HModel handle, uint32_t key, uint32_t value) {
    CModel* m = IModelGet(handle);
    TArray<ModelSoundVar>& vars = m->m_soundVars;
    unsigned lo = 0, hi = vars.Count();
    while (lo < hi) {
        const unsigned mid = (lo + hi) / 2;
        if (vars[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < vars.Count() && vars[lo].key == key) {
        if (vars[lo].value == value)
            return;
        vars[lo].value = value;
    } else {
        vars.Add({key, value});
        for (unsigned i = vars.Count() - 1; i > lo; --i)
            vars[i] = vars[i - 1];
        vars[lo] = {key, value};
    }
    SetOnAll(m->m_eventSounds, key, value);
    SetOnAll(m->m_sounds, key, value);
}

ModelSoundEntry IModelStartSound(CModel* m, const ModelFileSoundEffect& e, uint32_t flags) {
    ModelSoundEntry entry = {nullptr, {(float)e.x, (float)e.y, (float)e.z}};
    const ModelSkeleton* s = m->m_skel;
    // The loader refuses a file whose effects name a path it lacks.
    ASSERT_MSG(e.soundPathIndex < s->soundPaths.count, "pathIndex<m_skel->m_soundPathCount");
    const char16_t* name = s->soundPaths.names[e.soundPathIndex];
    char16_t path[MODEL_PATH_MAX];
    char16_t folder[MODEL_PATH_MAX] = {};
    unsigned stream = 0;
    if (!ExtractArchiveFileId(s->name, &stream))
        PathGetFolder(folder, s->name, MODEL_PATH_MAX);
    if (folder[0] && PathIsRelative(name))
        PathCombine(path, MODEL_PATH_MAX, folder, name);
    else
        StrCopy(path, name, MODEL_PATH_MAX);
    const SndVector at = Placement(m)(entry.position);
    // Distance 0 keeps the sound's own range; the effect gives the volume.
    entry.sound = SndPlay3d(path, flags, &at, 0);
    if (entry.sound) {
        SndSetVolume(entry.sound, std::clamp(e.volume, 0.0f, 1.0f));
        for (unsigned v = 0; v < m->m_soundVars.Count(); ++v)
            SndSetScriptVar(entry.sound, m->m_soundVars[v].key, (int32_t)m->m_soundVars[v].value);
    }
    return entry;
}

void FireSoundEvents(CModel* m, const ModelSequence* sequence, int64_t from, int64_t to) {
    const ModelSkeleton* s = m->m_skel;
    if (!s->soundEffectCount || (m->m_flags & MODEL_INSTANCE_FLAG_NO_SOUNDS))
        return;
    const uint32_t index = (uint32_t)(sequence - s->sequences.get());
    const uint8_t* indices = s->soundEffects.get();
    const uint8_t* effects = indices + 4ull * s->soundEffectCount;
    uint32_t lo = 0, hi = s->soundEffectCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (ModelFileGet<uint32_t>(indices, 4 * mid) < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    const uint32_t flags =
        (m->m_flags & MODEL_INSTANCE_FLAG_SOUND_OPTION) ? MODEL_EVENT_SOUND_OPTION_FLAGS : MODEL_EVENT_SOUND_FLAGS;
    for (uint32_t i = lo; i < s->soundEffectCount && ModelFileGet<uint32_t>(indices, 4 * i) == index; ++i) {
        ModelFileSoundEffect e;
        memcpy(&e, effects + sizeof(e) * i, sizeof(e));
        if (e.time >= to)
            break;
        if (e.time < from)
            continue;
        m->m_eventSounds.Add(IModelStartSound(m, e, flags));
        m->m_flags |= MODEL_INSTANCE_FLAG_HAS_SOUNDS;
    }
}

void FireAttachEvents(CModel* m, const ModelSequence* sequence, int32_t from, int32_t to) {
    const ModelSkeleton* block = IModelSequenceBlock(m, sequence);
    if (!block || !block->attachEventCount)
        return;
    const int32_t* times = block->attachTimes.get();
    const uint32_t count = block->attachEventCount;
    for (uint32_t i = (uint32_t)(std::lower_bound(times, times + count, from) - times); i < count && times[i] < to;
         ++i)
        if (!block->attachPairs[i].skip)
            SpawnAttachEvent(m, times[i], block->attachPairs[i]);
}

void ModelFireSequenceEvents(CModel* m, const ModelSequence* sequence, int32_t from, int32_t to) {
    FireSoundEvents(m, sequence, (int64_t)from - sequence->start, (int64_t)to - sequence->start);
    FireAttachEvents(m, sequence, from, to);
}

void SpawnAttachEvent(CModel* model, int32_t time, const ModelFileAttachPair& pair) {
    const ModelSkeleton* skeleton = model->m_skel;
    if (pair.pathIndex >= skeleton->attachPaths.count)
        return;
    const char16_t* name = skeleton->attachPaths.names[pair.pathIndex];
    char16_t path[MODEL_PATH_MAX];
    unsigned stream = 0;
    if (ExtractArchiveFileId(skeleton->name, &stream)) {
        StrCopy(path, name, MODEL_PATH_MAX);
    } else {
        char16_t folder[MODEL_PATH_MAX];
        PathGetFolder(folder, skeleton->name, MODEL_PATH_MAX);
        PathCombine(path, MODEL_PATH_MAX, folder, name);
        PathFromString(path, path, MODEL_PATH_MAX);
    }
    if (s_spawnDepth >= MODEL_SPAWN_DEPTH_MAX) {
        LogWrite(LOG_TYPE_ERROR, "Model: attached models nest too deep; the next is not made");
        return;
    }
    ++s_spawnDepth;
    HModel attached = ModelCreateFromFile(path, {0, 0, 0});
    --s_spawnDepth;
    CModel* child = IModelGet(attached);
    if (child->m_skel->attachKey)
        IModelLink(model, child->m_skel->attachKey, child,
                   time == MODEL_BUILD_EVENT_TIME ? 0u : (uint32_t)MODEL_LINK_FLAG_TRANSIENT);
    // The link keeps the child alive.
    HandleClose(attached);
}

void UpdateSounds(CModel* m) {
    m->m_flags &= ~MODEL_INSTANCE_FLAG_HAS_SOUNDS;
    if (!m->m_eventSounds.Count() && !m->m_sounds.Count())
        return;
    const Placement place(m);
    bool playing = false;
    if (m->m_eventSounds.Count())
        playing = Follow(&m->m_eventSounds, place);
    if (m->m_sounds.Count()) {
        playing = true;
        Follow(&m->m_sounds, place);
    }
    if (playing)
        m->m_flags |= MODEL_INSTANCE_FLAG_HAS_SOUNDS;
}
