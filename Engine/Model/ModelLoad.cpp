#include "Engine/Model/ModelLoad.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelFvf.h"
#include "Engine/Model/ModelDebug.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelSkelCopy.h"
#include "Engine/Model/ModelTex.h"

#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <unordered_map>
#include <vector>

constexpr uint32_t MODEL_UNUSED_EXPIRY_MS = 1000;
constexpr unsigned STREAM_PACKED = 0;
constexpr unsigned STREAM_EXPANDED = 2;
constexpr double MODEL_TICKS_PER_SECOND = 100000.0;
constexpr float MODEL_SECONDS_PER_TICK = 0.00001f;
constexpr uint32_t MODEL_GEOSET_MAX = 254;
constexpr float MODEL_IMPOSTOR_MIN_HEIGHT = 2.0f;
constexpr uint32_t MODEL_IMPOSTOR_MIN_INDICES = 300;

// ---- Records and the cache

static std::unordered_multimap<uint32_t, ModelFileData*> s_cache;
static ModelFileData* s_unusedHead;
static ModelFileData* s_unusedTail;

static bool IsUnused(const ModelFileData* record) {
    return record->unusedPrev || s_unusedHead == record;
}

static void UnlinkUnused(ModelFileData* record) {
    if (!IsUnused(record))
        return;
    (record->unusedPrev ? record->unusedPrev->unusedNext : s_unusedHead) = record->unusedNext;
    (record->unusedNext ? record->unusedNext->unusedPrev : s_unusedTail) = record->unusedPrev;
    record->unusedPrev = record->unusedNext = nullptr;
}

ModelFileData::ModelFileData(uint32_t kind, const char16_t* fileName) : kind(kind) {
    unsigned length = StrLen(fileName);
    name = new char16_t[length + 1];
    StrCopy(name, fileName, length + 1);
    hash = StrHashI(name);
}

ModelFileData::~ModelFileData() {
    ASSERT(!m_instanceCount);
    UnlinkUnused(this);
    auto range = s_cache.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == this) {
            s_cache.erase(it);
            break;
        }
    delete[] name;
}

void ModelGeometry::Unload() {
    ModelMtlsDestroyGeometry(this);
    ModelTexReleaseGeometry(this);
    ModelDebugReleaseGeometry(this);
    if (m_grGeosets)
        for (uint32_t i = 0; i < 3 * m_geoCount; ++i)
            HandleCloseOptional(m_grGeosets[i]);
    m_grGeosets.reset();
    m_layerView = false;
    if (meshGeosets)
        for (uint32_t i = 0; i < meshes.count; ++i)
            HandleCloseOptional(meshGeosets[i]);
    m_collisionCount = 0;
    for (uint32_t slot = 0; slot < 6; ++slot) {
        HandleCloseOptional(m_blitSources[slot]);
        HandleCloseOptional(m_blitSources2[slot]);
        m_blitSources[slot] = m_blitSources2[slot] = nullptr;
    }
    uint32_t keepFlags = m_geometryFlags & MODEL_GEOMETRY_FLAG_PATH;
    // Every field back to its empty value; the base keeps name, counts and links.
    m_geometryFlags = keepFlags;
    modelSignature = visSignature = classFlags = sectionFlags = boneCountNeeded = 0;
    m_lightCount = 0;
    lights.reset();
    lightAnims = {};
    m_layeredMtls = {};
    m_binaryMtls = {};
    m_clothCount = 0;
    m_clothHdrs = {};
    m_lightningSystemCount = 0;
    lightning.reset();
    lightningPoints = lightningEntries = nullptr;
    m_geoCount = 0;
    m_geoHdrs = {};
    meshes = {};
    meshGeosets.reset();
    m_streakSystemCount = m_streakCount = 0;
    streaks.reset();
    streakEmitters = nullptr;
    visTables = {};
    cloudCount = m_emitterCount = obstructionPlaneCount = 0;
    m_sClouds.reset();
    emitterCloud.reset();
    emitterPlace.reset();
    texturePaths = {};
    materialPaths = {};
}

ModelSkeleton::~ModelSkeleton() {
    // A copy frees only what is its own.
    if (m_parent)
        ModelSkeletonFreeCopy(this);
    Unload();
}

void ModelSkeleton::Unload() {
    if (m_lineage)
        for (uint32_t i = 0; i < lineageCount; ++i)
            if (m_lineage[i] && m_lineage[i]->m_instanceCount)
                ModelFileDataRelease(m_lineage[i], false);
    m_skeletonFlags = modelSignature = visSignature = classFlags = 0;
    for (ModelCylinder& c : cylinders)
        c = MODEL_DEFAULT_CYLINDER;
    m_seqCount = markerCount = soundEffectCount = soundEffectExtraCount = attachEventCount = 0;
    sequences.reset();
    markers.reset();
    soundEffects.reset();
    soundPaths = {};
    attachTimes.reset();
    attachPairs.reset();
    deformers = {};
    m_geoAnimCount = chunkFlags = 0;
    bones.reset();
    boneKeys.reset();
    m_visTrackCount = 0;
    visTracks = {};
    texAnimCount = 0;
    texAnims.reset();
    texAnimKeys.reset();
    for (ModelRecordList& list : keyLists)
        list = {};
    actionPointCount = 0;
    actionPoints.reset();
    attachKey = attachScale = 0;
    impostorDistance = 0;
    attachPaths = {};
    animFiles = {};
    lineageCount = 0;
    m_lineage.reset();
    cameras = {};
}

ModelFileData* ModelFileDataFind(uint32_t kind, const char16_t* name) {
    auto range = s_cache.equal_range(StrHashI(name));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->kind == kind && !StrCmpI(it->second->name, name))
            return it->second;
    return nullptr;
}

bool ModelFileIsLoaded(uint32_t kind, const char16_t* name) {
    return ModelFileDataFind(kind, name) != nullptr;
}

void ModelFileDataAddRef(ModelFileData* record) {
    UnlinkUnused(record);
    ++record->m_instanceCount;
}

void ModelFileDataRelease(ModelFileData* record, bool immediate) {
    ASSERT(record->m_instanceCount);
    if (--record->m_instanceCount)
        return;
    ASSERT(!IsUnused(record));
    if (immediate) {
        delete record;
        return;
    }
    record->unusedPrev = s_unusedTail;
    (s_unusedTail ? s_unusedTail->unusedNext : s_unusedHead) = record;
    s_unusedTail = record;
    record->expiry = TimeGetMs() + MODEL_UNUSED_EXPIRY_MS;
}

void ModelPurgeUnused() {
    uint32_t now = TimeGetMs();
    while (s_unusedHead && (int32_t)(now - s_unusedHead->expiry) > 0)
        delete s_unusedHead;
}

void ModelFileDestroyUnused() {
    while (s_unusedHead)
        delete s_unusedHead;
}

void ModelFileCacheShutdown() {
    // A destroyed skeleton releases its lineage, which may leave more records unused.
    for (;;) {
        ModelFileDestroyUnused();
        auto unused = std::find_if(s_cache.begin(), s_cache.end(), [](const auto& e) { return !e.second->m_instanceCount; });
        if (unused == s_cache.end())
            break;
        delete unused->second;
    }
}

// ---- Conversions

uint32_t ModelConvertMtlFlags(uint32_t byte, uint32_t* secondWord) {
    uint32_t word = 0;
    if (byte & 0x2)
        word |= 0x20000;
    if (byte & 0x4)
        word |= 0x80000;
    if ((byte & 0x6) == 0x6)
        word |= 0x40000;
    if (byte & 0x1)
        word |= 0x80;
    if (byte & 0x8)
        word |= 0x40;
    *secondWord = ((byte >> 2) & 0xC) | (byte & 0x2);
    return word;
}

uint32_t ModelConvertSortOrder(uint32_t order) {
    static const uint8_t TABLE[] = {0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15};
    order &= 0x7F;
    return order < sizeof(TABLE) ? TABLE[order] : 0;
}

uint32_t ModelConvertTexOp(uint32_t op) {
    static const uint8_t TABLE[] = {0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6};
    return op < sizeof(TABLE) ? TABLE[op] : 0;
}

uint32_t ModelConvertTexFlags(uint32_t word) {
    static const uint32_t MAP[][2] = {{0x1, 0x1},       {0x2, 0x2},         {0x4, 0x8},         {0x8, 0x20},
                                      {0x800, 0x10},    {0x1000, 0x40},     {0x20, 0x40000},    {0x40, 0x800},
                                      {0x80, 0x80},     {0x100, 0x100},     {0x200, 0x200},     {0x400, 0x400},
                                      {0x2000, 0x4000}, {0x4000, 0x8000},   {0x10, 0x200000},   {0x8000, 0x20000},
                                      {0x10000, 0x80000}};
    uint32_t out = 0;
    for (const auto& m : MAP)
        if (word & m[0])
            out |= m[1];
    if ((out & 0x3) == 0x3)
        out &= ~0x3u;
    if ((out & 0x28) == 0x28)
        out &= ~0x28u;
    if ((out & 0x50) == 0x50)
        out &= ~0x50u;
    if (!(out & 0x3))
        out &= ~0x78u;
    if (!(out & 0x78))
        out &= ~0x3u;
    return out;
}

static uint32_t ConvertTexSlot(uint32_t byte, bool keepFive) {
    static const uint8_t TABLE[] = {6, 0, 1, 2, 3, 4, 5};
    uint32_t low = byte & 0x1F;
    if (low >= sizeof(TABLE))
        return 6;
    if (low == 5 && !keepFive)
        return 6 | (byte & 0x20);
    return TABLE[low] | (byte & 0x20);
}

float SkeletonDefaultImpostorDistance(const ModelCylinder& cylinder) {
    float distance = std::max(2 * cylinder.radius, cylinder.top) * 5.2083335f / 0.767327f;
    return std::clamp(distance, 3000.0f, 16000.0f);
}

// Float seconds to ticks; false beyond the 32-bit tick range (or not a number).
static bool SecondsToTicks(float seconds, int32_t* ticks) {
    double value = (double)seconds * MODEL_TICKS_PER_SECOND;
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;
    *ticks = (int32_t)value;
    return true;
}

// Converts count float times in place to ticks; false past the range or when they decrease.
static bool ConvertTimes(uint8_t* times, uint32_t count) {
    int32_t previous = INT32_MIN;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t ticks;
        if (!SecondsToTicks(ModelFileGet<float>(times, 4 * i), &ticks) || ticks < previous)
            return false;
        memcpy(times + 4 * i, &ticks, 4);
        previous = ticks;
    }
    return true;
}

static bool TimesAscend(const uint8_t* times, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i)
        if (ModelFileGet<int32_t>(times, 4 * i) < ModelFileGet<int32_t>(times, 4 * (i - 1)))
            return false;
    return true;
}

// File records lie back to back at any byte: the graphics calls get aligned copies.
template <class T>
static std::vector<T> AlignedCopy(const uint8_t* at, size_t count) {
    std::vector<T> copy(count);
    memcpy(copy.data(), at, count * sizeof(T));
    return copy;
}

// ---- List sections

// The length of a record past its head; false when the head is refused.
typedef bool (*ModelRecordLength)(const uint8_t* head, uint64_t* rest, void* context);

static bool LoadList(CModelFileCursor* cursor, uint32_t count, uint32_t headBytes, ModelRecordLength length,
                     void* context, ModelRecordList* out) {
    // Every record holds at least its head: a count beyond that is refused before any
    // allocation follows it.
    if ((uint64_t)count * headBytes > cursor->Left())
        return false;
    uint32_t start = cursor->Offset();
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) {
        offsets[i] = cursor->Offset() - start;
        const uint8_t* head = cursor->Take(headBytes);
        uint64_t rest = 0;
        if (!head || !length(head, &rest, context) || !cursor->Take(rest))
            return false;
    }
    uint32_t bytes = cursor->Offset() - start;
    size_t table = sizeof(uint8_t*) * (size_t)count;
    out->block.reset(new uint8_t[table + bytes]);
    out->records = (uint8_t**)out->block.get();
    uint8_t* copy = out->block.get() + table;
    memcpy(copy, cursor->Here() - bytes, bytes);
    for (uint32_t i = 0; i < count; ++i)
        out->records[i] = copy + offsets[i];
    out->count = count;
    return true;
}

template <class T>
static bool LoadArray(CModelFileCursor* cursor, uint64_t count, std::unique_ptr<T[]>* out) {
    const uint8_t* at = cursor->Take(count * sizeof(T));
    if (!at)
        return false;
    out->reset(new T[count]);
    memcpy(out->get(), at, count * sizeof(T));
    return true;
}

static bool LoadBytes(CModelFileCursor* cursor, uint64_t bytes, std::unique_ptr<uint8_t[]>* out) {
    return LoadArray(cursor, bytes, out);
}

// {u32 count, count terminated UTF-16 names}; an absent or broken list is empty.
static void ReadNameList(HRiff container, uint32_t chunk, ModelNameList* out) {
    *out = {};
    uint32_t bytes = 0;
    const uint8_t* data = (const uint8_t*)RiffReadChunk(container, chunk, &bytes);
    if (!data)
        return;
    CModelFileCursor cursor(data, bytes);
    uint32_t count = 0;
    std::vector<uint32_t> starts;
    bool ok = cursor.Read(&count) && count <= bytes / 2;
    for (uint32_t i = 0; ok && i < count; ++i) {
        starts.push_back(cursor.Offset() - 4);
        for (;;) {
            uint16_t unit;
            if (!cursor.Read(&unit)) {
                ok = false;
                break;
            }
            if (!unit)
                break;
        }
    }
    if (ok && count) {
        uint32_t nameBytes = cursor.Offset() - 4;
        size_t table = sizeof(char16_t*) * (size_t)count;
        out->block.reset(new uint8_t[table + nameBytes]);
        out->names = (const char16_t**)out->block.get();
        memcpy(out->block.get() + table, data + 4, nameBytes);
        for (uint32_t i = 0; i < count; ++i)
            out->names[i] = (const char16_t*)(out->block.get() + table + starts[i]);
        out->count = count;
    }
    RiffReleaseChunk(container, chunk);
}

// ---- Skeleton

namespace {

// Key blocks of translation (12), rotation (16) and scale (12) keys, times ascending.
struct KeyBlockShape {
    unsigned counts;
    uint32_t valueBytes[3];
};

bool LoadKeyBlocks(CModelFileCursor* cursor, uint32_t count, const KeyBlockShape& shape,
                   std::vector<uint32_t>* offsets, std::unique_ptr<uint8_t[]>* out) {
    uint32_t start = cursor->Offset();
    for (uint32_t i = 0; i < count; ++i) {
        offsets->push_back(cursor->Offset() - start);
        uint16_t keys[3] = {};
        if (!cursor->Read(&keys[0]) || (shape.counts > 1 && !cursor->Read(&keys[1])) ||
            (shape.counts > 2 && !cursor->Read(&keys[2])))
            return false;
        for (unsigned k = 0; k < shape.counts; ++k) {
            const uint8_t* times = cursor->Take(4ull * keys[k]);
            if (!times || !TimesAscend(times, keys[k]) || !cursor->Take((uint64_t)shape.valueBytes[k] * keys[k]))
                return false;
        }
    }
    uint32_t bytes = cursor->Offset() - start;
    out->reset(new uint8_t[bytes ? bytes : 1]);
    memcpy(out->get(), cursor->Here() - bytes, bytes);
    return true;
}

struct KeyListContext {
    uint32_t valueBytes;
};

bool KeyListLength(const uint8_t* head, uint64_t* rest, void* context) {
    uint32_t keys = ModelFileGet<uint32_t>(head, 4);
    *rest = (uint64_t)keys * (4 + ((KeyListContext*)context)->valueBytes);
    return true;
}

bool VisTrackLength(const uint8_t* head, uint64_t* rest, void*) {
    *rest = 4ull * ModelFileGet<uint32_t>(head, 4);
    return true;
}

bool DeformerLength(const uint8_t* head, uint64_t* rest, void*) {
    *rest = 4ull * ModelFileGet<uint32_t>(head, 12);
    return true;
}

// Key times of each list record ascend (times at head + 8).
bool ListTimesAscend(const ModelRecordList& list, uint32_t countAt, uint32_t timesAt) {
    for (uint32_t i = 0; i < list.count; ++i)
        if (!TimesAscend(list.records[i] + timesAt, ModelFileGet<uint32_t>(list.records[i], countAt)))
            return false;
    return true;
}

// Push one level per bone, pop its count after it; the chain never climbs above the root
// nor goes deeper than the pose allows.
bool BoneChainSound(const ModelFileBone* bones, uint32_t count, uint32_t lastPop, bool composited) {
    if (composited) {
        // Parents' numbers plus 1: a parent comes before its child.
        for (uint32_t i = 0; i < count; ++i)
            if ((bones[i].boneFlags & MODEL_BONE_POP_MASK) > i)
                return false;
        return true;
    }
    uint32_t depth = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (++depth > MODEL_BONE_DEPTH_MAX)
            return false;
        uint32_t pop = bones[i].boneFlags & MODEL_BONE_POP_MASK;
        if (pop > depth)
            return false;
        depth -= pop;
    }
    return lastPop <= depth;
}

uint32_t ParseSkeleton(ModelSkeleton* s, CModelFileCursor* c) {
    ModelFileSkeletonHeader h;
    if (!c->Read(&h))
        return MODEL_LOAD_HEADER;
    s->modelSignature = h.modelSignature;
    s->visSignature = h.visSignature;
    s->classFlags = h.classFlags;
    s->attachKey = h.attachKey;
    s->attachScale = h.attachScale;
    s->chunkFlags = h.chunkFlags;

    std::unique_ptr<ModelFileCylinder[]> cylinders;
    if (!LoadArray(c, h.cylinderCount, &cylinders))
        return MODEL_LOAD_CYLINDERS;
    std::vector<bool> taken(h.cylinderCount);
    for (uint32_t slot = 0; slot < 3; ++slot) {
        if (!h.cylinderCount) {
            s->cylinders[slot] = MODEL_DEFAULT_CYLINDER;
            continue;
        }
        uint32_t pick = 0;
        for (uint32_t i = 0; i < h.cylinderCount; ++i)
            if (!taken[i] && cylinders[i].index == slot) {
                pick = i;
                taken[i] = true;
                break;
            }
        s->cylinders[slot] = {cylinders[pick].radius, cylinders[pick].top, cylinders[pick].bottom};
    }

    if (!LoadArray(c, h.actionPointCount, &s->actionPoints))
        return MODEL_LOAD_ACTION_POINTS;
    s->actionPointCount = h.actionPointCount;
    for (uint32_t i = 0; i < h.actionPointCount; ++i)
        if (s->actionPoints[i].boneIndex >= h.boneCount || s->actionPoints[i].visTrack > h.visTrackCount)
            return MODEL_LOAD_ACTION_POINTS;

    std::unique_ptr<ModelFileBone[]> bones;
    std::vector<uint32_t> keyOffsets;
    if (!h.boneCount || !LoadArray(c, h.boneCount, &bones) ||
        !LoadKeyBlocks(c, h.boneCount, {3, {12, 16, 12}}, &keyOffsets, &s->boneKeys) ||
        !BoneChainSound(bones.get(), h.boneCount, h.chunkFlags & MODEL_CHUNKFLAG_LASTPOPCOUNTMASK,
                        h.sectionFlags & MODEL_SKEL_SECTION_COMPOSITED))
        return MODEL_LOAD_BONES;
    s->bones.reset(new ModelBone[h.boneCount]);
    for (uint32_t i = 0; i < h.boneCount; ++i) {
        memcpy(s->bones[i].pivot, bones[i].pivot, 12);
        s->bones[i].boneFlags = bones[i].boneFlags;
        s->bones[i].keys = s->boneKeys.get() + keyOffsets[i];
    }
    s->m_geoAnimCount = h.boneCount;

    if (!LoadList(c, h.visTrackCount, 12, VisTrackLength, nullptr, &s->visTracks) ||
        !ListTimesAscend(s->visTracks, 4, 12))
        return MODEL_LOAD_VIS_TRACKS;
    s->m_visTrackCount = h.visTrackCount;

    const uint8_t* markerTimes = c->Take(4ull * h.markerCount);
    const uint8_t* markerValues = markerTimes ? c->Take(h.markerCount) : nullptr;
    if (h.markerCount && !markerValues)
        return MODEL_LOAD_MARKERS;
    s->markers.reset(new ModelMarker[h.markerCount ? h.markerCount : 1]);
    for (uint32_t i = 0; i < h.markerCount; ++i)
        s->markers[i] = {markerValues[i], ModelFileGet<int32_t>(markerTimes, 4 * i) * MODEL_SECONDS_PER_TICK};
    s->markerCount = h.markerCount;

    std::unique_ptr<ModelFileSequence[]> sequences;
    if (!h.sequenceCount || !LoadArray(c, h.sequenceCount, &sequences))
        return MODEL_LOAD_SEQUENCES;
    s->sequences.reset(new ModelSequence[h.sequenceCount]);
    for (uint32_t i = 0; i < h.sequenceCount; ++i) {
        const ModelFileSequence& q = sequences[i];
        if (q.fileIndex > s->animFiles.count || q.firstMarker > q.endMarker || q.endMarker > h.markerCount ||
            q.end < q.start)
            return MODEL_LOAD_SEQUENCES;
        s->sequences[i] = {q.sequenceId, q.fileIndex, q.start, q.end, q.seqFloat, q.loopOffset,
                           (uint32_t)(q.endMarker - q.firstMarker), s->markers.get() + q.firstMarker};
    }
    s->m_seqCount = h.sequenceCount;

    if (!LoadList(c, h.deformerCount, 16, DeformerLength, nullptr, &s->deformers))
        return MODEL_LOAD_DEFORMERS;
    for (uint32_t i = 0; i < s->deformers.count; ++i) {
        const uint8_t* d = s->deformers.records[i];
        for (uint32_t k = 0; k < ModelFileGet<uint32_t>(d, 12); ++k) {
            uint32_t bone = ModelFileGet<uint32_t>(d, 16 + 4 * k);
            if (!bone || bone > h.boneCount)
                return MODEL_LOAD_DEFORMERS;
        }
    }

    uint64_t soundBytes = (uint64_t)h.soundEffectCount * (4 + sizeof(ModelFileSoundEffect)) +
                          (uint64_t)h.soundEffectExtraCount * MODEL_SOUND_EXTRA_BYTES;
    if (!LoadBytes(c, soundBytes, &s->soundEffects))
        return MODEL_LOAD_SOUND_EFFECTS;
    for (uint32_t i = 0; i < h.soundEffectCount; ++i) {
        uint32_t sequence = ModelFileGet<uint32_t>(s->soundEffects.get(), 4 * i);
        uint32_t path = ModelFileGet<uint32_t>(s->soundEffects.get(), 4 * h.soundEffectCount + 18 * i + 4);
        if ((sequence >= h.sequenceCount && sequence != MODEL_SOUND_NO_SEQUENCE) || path >= s->soundPaths.count)
            return MODEL_LOAD_SOUND_EFFECTS;
    }
    s->soundEffectCount = h.soundEffectCount;
    s->soundEffectExtraCount = h.soundEffectExtraCount;

    std::unique_ptr<ModelFileTexAnim[]> texAnims;
    keyOffsets.clear();
    if (!LoadArray(c, h.texAnimCount, &texAnims) ||
        !LoadKeyBlocks(c, h.texAnimCount, {2, {12, 12}}, &keyOffsets, &s->texAnimKeys))
        return MODEL_LOAD_TEX_ANIMS;
    s->texAnims.reset(new ModelTexAnim[h.texAnimCount ? h.texAnimCount : 1]);
    for (uint32_t i = 0; i < h.texAnimCount; ++i) {
        memcpy(s->texAnims[i].offset, texAnims[i].offset, 12);
        s->texAnims[i].flags = texAnims[i].flags;
        s->texAnims[i].key = texAnims[i].key;
        s->texAnims[i].keys = s->texAnimKeys.get() + keyOffsets[i];
    }
    s->texAnimCount = h.texAnimCount;

    // Key lists in file order 1, 5, 2, 4, 3.
    struct {
        uint32_t count, list, valueBytes, code;
    } const KEY_LISTS[] = {{h.keyList1Count, 0, 4, MODEL_LOAD_KEY_LISTS_1},
                           {h.keyList5Count, 4, 4, MODEL_LOAD_KEY_LISTS_5},
                           {h.keyList2Count, 1, 4, MODEL_LOAD_KEY_LISTS_2},
                           {h.keyList4Count, 3, 1, MODEL_LOAD_KEY_LISTS_4},
                           {h.keyList3Count, 2, 16, MODEL_LOAD_KEY_LISTS_3}};
    for (const auto& k : KEY_LISTS) {
        KeyListContext context = {k.valueBytes};
        if (!LoadList(c, k.count, 8, KeyListLength, &context, &s->keyLists[k.list]) ||
            !ListTimesAscend(s->keyLists[k.list], 4, 8))
            return k.code;
    }

    if (!LoadArray(c, h.attachEventCount, &s->attachTimes) || !LoadArray(c, h.attachEventCount, &s->attachPairs) ||
        !TimesAscend((const uint8_t*)s->attachTimes.get(), h.attachEventCount))
        return MODEL_LOAD_ATTACH_EVENTS;
    for (uint32_t i = 0; i < h.attachEventCount; ++i)
        if (s->attachPairs[i].pathIndex >= s->attachPaths.count)
            return MODEL_LOAD_ATTACH_EVENTS;
    s->attachEventCount = h.attachEventCount;

    if (h.sectionFlags & MODEL_SKEL_SECTION_COMPOSITED)
        s->m_skeletonFlags |= MODEL_SKELETON_FLAG_COMPOSITED;
    if (h.sectionFlags & (MODEL_SKEL_SECTION_IMPOSTOR_A | MODEL_SKEL_SECTION_IMPOSTOR_B))
        s->m_skeletonFlags |= MODEL_SKELETON_FLAG_IMPOSTOR;
    s->m_skeletonFlags |= MODEL_SKELETON_FLAG_ANIMATED;
    s->impostorDistance = h.impostorDistance > 0 ? h.impostorDistance : SkeletonDefaultImpostorDistance(s->cylinders[0]);
    const uint8_t* firstKeys = s->bones[0].keys;
    bool boneHasKeys = ModelFileGet<uint16_t>(firstKeys, 0) || ModelFileGet<uint16_t>(firstKeys, 2) ||
                       ModelFileGet<uint16_t>(firstKeys, 4);
    if (h.sequenceCount == 1 && !h.visTrackCount && h.boneCount == 1 && !boneHasKeys && (int32_t)h.chunkFlags >= 0 &&
        !h.keyList1Count && !h.texAnimCount)
        s->m_skeletonFlags &= ~MODEL_SKELETON_FLAG_ANIMATED;
    return MODEL_LOAD_OK;
}

}  // namespace

uint32_t ModelFileParseSkeleton(ModelSkeleton* skeleton, const void* chunk, uint32_t bytes) {
    CModelFileCursor cursor(chunk, bytes);
    return ParseSkeleton(skeleton, &cursor);
}

// ---- Geometry

namespace {

bool LightAnimLength(const uint8_t* head, uint64_t* rest, void*) {
    const ModelFileLightAnimHead* h = (const ModelFileLightAnimHead*)head;
    *rest = 7ull * h->colourKeys + 8ull * ((uint64_t)h->keysB + h->keysC + h->keysD);
    return true;
}

bool ClothLength(const uint8_t* head, uint64_t* rest, void*) {
    ModelFileClothHead h;
    memcpy(&h, head, sizeof(h));
    // Soft locks belong to free vertices; the reduced level lies within the vertices.
    if (h.lockCount > h.vertexCount || h.softLockCount > h.vertexCount - h.lockCount ||
        h.reducedVertexCount > h.vertexCount || h.uvSetCount > 8 || h.rigidness < 1 || h.rigidness > 31)
        return false;
    // Soft locks of a cloth whose vertices all carry a group cover every free vertex.
    if (h.softLockCount && (h.clothFlags & MODEL_CLOTH_FLAG_ALL_GROUPED) && h.softLockCount != h.vertexCount - h.lockCount)
        return false;
    bool single = h.clothFlags & MODEL_CLOTH_FLAG_SINGLE_LEVEL;
    uint64_t groups = (h.clothFlags & MODEL_CLOTH_FLAG_ALL_GROUPED) ? h.vertexCount : h.lockCount;
    uint64_t transitions = single ? 0 : h.vertexCount - h.reducedVertexCount;
    uint64_t vertexBytes = 12 + 8 * h.uvSetCount;
    *rest = 4 * ((uint64_t)h.groupCount + h.transCount + groups) + vertexBytes * h.vertexCount + 2ull * h.indexCount +
            36ull * h.colliderCount + 4ull * h.softLockCount + 8ull * h.constraintCount +
            8ull * h.reducedConstraintCount + 2ull * h.reducedIndexCount + 18 * transitions;
    return true;
}

bool GeosetLength(const uint8_t* head, uint64_t* rest, void*) {
    const ModelFileGeoset* g = (const ModelFileGeoset*)head;
    if (!g->indexCount || !g->vertexCount || !g->groupCount || !g->boneIndexCount)
        return false;
    uint32_t grFvf = ModelFvfToGrFvf(g->vertexFormat);
    if (!(grFvf & GR_FVF_POSITION))
        return false;
    uint64_t indices = g->indexCount;
    if (g->lod1IndexCount != g->indexCount)
        indices += g->lod1IndexCount;
    if (g->lod2IndexCount != g->lod1IndexCount)
        indices += g->lod2IndexCount;
    *rest = 2 * indices + 4ull * g->groupCount + 4ull * g->boneIndexCount + 12ull * g->seamCount +
            (uint64_t)g->vertexCount * GrFvfGetVertexSize(grFvf);
    return true;
}

bool MeshLength(const uint8_t* head, uint64_t* rest, void*) {
    const ModelFileMesh* m = (const ModelFileMesh*)head;
    *rest = 2ull * m->indexCount + 12ull * m->vertexCount;
    return m->indexCount && m->vertexCount;
}

bool VisTableLength(const uint8_t* head, uint64_t* rest, void*) {
    *rest = 8ull * ModelFileGet<uint32_t>(head, 0);
    return true;
}

bool IndicesBelow(const uint8_t* indices, uint32_t count, uint32_t limit) {
    for (uint32_t i = 0; i < count; ++i)
        if (ModelFileGet<uint16_t>(indices, 2 * i) >= limit)
            return false;
    return true;
}

// Raises the bone count needed by a bone index of an element (-1: the root).
void NeedBone(ModelGeometry* g, int32_t bone) {
    if (bone < 0) {
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_UNBOUND;
        bone = 0;
    }
    g->boneCountNeeded = std::max(g->boneCountNeeded, (uint32_t)bone + 1);
}

uint32_t ParseLayered(ModelGeometry* g, const ModelFileGeometryHeader& h, CModelFileCursor* c) {
    if (h.layeredMtlCount == 255 || h.layeredShaderCount > 127 || h.slotModeFlag > 7)
        return MODEL_LOAD_MATERIALS;
    uint32_t m = h.layeredMtlCount, t = h.layeredShaderCount;
    bool slots = h.slotModeFlag != 0;
    const uint8_t* records = c->Take(8ull * m);
    const uint8_t* shaders = records ? c->Take((9ull + slots) * t) : nullptr;
    if (!shaders)
        return MODEL_LOAD_MATERIALS;
    ModelLayeredMtls& out = g->m_layeredMtls;
    out.block.reset(new uint32_t[7ull * m + 7ull * t + 1]);
    out.mtls = (ModelLayeredMtl*)out.block.get();
    for (unsigned k = 0; k < 7; ++k)
        out.shaders[k] = out.block.get() + 7 * m + k * t;
    const uint8_t* texFlags = shaders;
    const uint8_t* texArray = texFlags + 2 * t;
    const uint8_t* hashes = texArray + t;
    const uint8_t* ops = hashes + 4 * t;
    const uint8_t* paths = ops + t;
    const uint8_t* slotBytes = paths + t;
    for (uint32_t i = 0; i < t; ++i) {
        uint32_t flags = ModelConvertTexFlags(ModelFileGet<uint16_t>(texFlags, 2 * i));
        int8_t array = (int8_t)texArray[i];
        uint32_t hash = ModelFileGet<uint32_t>(hashes, 4 * i);
        if (array < -3 || ((paths[i] & 0x7F) >= g->texturePaths.count && !(flags & 0x200000)))
            return MODEL_LOAD_MATERIALS;
        if (array < 0 && !(flags & 0x800)) {
            hash = 0;
            g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM;
        }
        out.shaders[0][i] = slots ? ConvertTexSlot(slotBytes[i], paths[i] & 0x80) : 6;
        out.shaders[1][i] = flags;
        out.shaders[2][i] = (uint32_t)(int32_t)array;
        out.shaders[3][i] = hash;
        out.shaders[4][i] = 0;
        out.shaders[5][i] = ModelConvertTexOp(ops[i]);
        out.shaders[6][i] = paths[i];
    }
    uint32_t shader = 0;
    for (uint32_t i = 0; i < m; ++i) {
        ModelFileLayeredMtl r;
        memcpy(&r, records + 8 * i, 8);
        if (r.pixelShaderId == 8 || r.shaderCount > t - shader)
            return MODEL_LOAD_MATERIALS;
        ModelLayeredMtl& mtl = out.mtls[i];
        mtl.flags = ModelConvertMtlFlags(r.mtlFlags, &mtl.flags2);
        mtl.shaderCount = r.shaderCount;
        mtl.sortOrder = ModelConvertSortOrder(r.sortOrder);
        mtl.mtlKey = r.mtlKey;
        mtl.keyPosition = 0;
        mtl.pixelShaderId = r.pixelShaderId;
        for (uint32_t k = 0; k < r.shaderCount; ++k)
            if (out.shaders[1][shader + k] & 0x60)
                mtl.flags2 |= 0x1;
        shader += r.shaderCount;
    }
    if (shader != t)
        return MODEL_LOAD_MATERIALS;
    out.mtlCount = m;
    out.shaderCount = t;
    out.slotModeFlag = h.slotModeFlag;
    return MODEL_LOAD_OK;
}

uint32_t ParseBinary(ModelGeometry* g, const ModelFileGeometryHeader& h, CModelFileCursor* c) {
    if (h.binaryMtlCount == 255 || h.binaryMtlConstCount > 255 || h.binaryMtlUVAnimCount > 255 || h.slotModeFlag > 7)
        return MODEL_LOAD_MATERIALS;
    uint32_t m = h.binaryMtlCount, t = h.binaryTextureCount, k = h.binaryMtlConstCount, u = h.binaryMtlUVAnimCount;
    bool slots = h.slotModeFlag != 0;
    const uint8_t* records = c->Take(9ull * m);
    const uint8_t* textures = records ? c->Take((3ull + slots) * t) : nullptr;
    const uint8_t* values = textures ? c->Take(8ull * k) : nullptr;
    if (!values)
        return MODEL_LOAD_MATERIALS;
    ModelBinaryMtls& out = g->m_binaryMtls;
    uint32_t namesStart = c->Offset();
    std::vector<uint32_t> nameOffsets;
    for (uint32_t i = 0; i < k; ++i) {
        nameOffsets.push_back(c->Offset() - namesStart);
        for (;;) {
            uint8_t ch;
            if (!c->Read(&ch))
                return MODEL_LOAD_MATERIALS;
            if (!ch)
                break;
        }
    }
    uint32_t nameBytes = c->Offset() - namesStart;
    const uint8_t* anims = c->Take(8ull * u);
    if (!anims)
        return MODEL_LOAD_MATERIALS;
    out.names.reset(new char[nameBytes + 1]);
    memcpy(out.names.get(), c->Here() - 8ull * u - nameBytes, nameBytes);
    out.mtls.reset(new ModelBinaryMtl[m + 1]);
    out.textures.reset(new ModelBinaryTexture[t + 1]);
    out.consts.reset(new ModelBinaryConst[k + 1]);
    out.uvAnims.reset(new ModelBinaryUVAnim[u + 1]);
    for (uint32_t i = 0; i < t; ++i) {
        uint32_t flags = ModelConvertTexFlags(ModelFileGet<uint16_t>(textures, 2 * i));
        out.textures[i] = {flags, textures[2 * t + i],
                           slots ? ConvertTexSlot(textures[3 * t + i], flags & 0x80) : 6u};
    }
    for (uint32_t i = 0; i < k; ++i) {
        const char* name = out.names.get() + nameOffsets[i];
        out.consts[i] = {ModelFileGet<uint32_t>(values, 4 * i), ModelFileGet<uint32_t>(values, 4 * (k + i)), 0,
                         GrMaterialConstantGet(name), name};
    }
    for (uint32_t i = 0; i < u; ++i) {
        uint32_t second = ModelFileGet<uint32_t>(anims, 4 * (u + i));
        out.uvAnims[i] = {ModelFileGet<uint32_t>(anims, 4 * i), 0, second};
        if (!second)
            g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM;
    }
    uint32_t constant = 0, texture = 0, anim = 0;
    for (uint32_t i = 0; i < m; ++i) {
        ModelFileBinaryMtl r;
        memcpy(&r, records + 9 * i, 9);
        // Every material's share lies within its table.
        if (r.mtlFileIndex >= g->materialPaths.count || r.constCount > k - constant || r.textureCount > t - texture ||
            r.uvAnimCount > u - anim)
            return MODEL_LOAD_MATERIALS;
        ModelBinaryMtl& mtl = out.mtls[i];
        mtl.flags = ModelConvertMtlFlags(r.mtlFlags, &mtl.flags2);
        mtl.flags2 |= 0x1;
        mtl.fileIndex = r.mtlFileIndex;
        mtl.textureCount = r.textureCount;
        mtl.mtlKey = r.mtlKey;
        mtl.keyPosition = 0;
        mtl.firstConst = constant;
        mtl.endConst = constant + r.constCount;
        mtl.uvAnimCount = r.uvAnimCount;
        constant += r.constCount;
        texture += r.textureCount;
        anim += r.uvAnimCount;
    }
    if (constant != k)
        return MODEL_LOAD_MATERIALS;
    out.mtlCount = m;
    out.textureCount = t;
    out.constCount = k;
    out.uvAnimCount = u;
    out.slotModeFlag = h.slotModeFlag;
    return MODEL_LOAD_OK;
}

uint32_t MaterialCount(const ModelGeometry* g) {
    return g->m_layeredMtls.mtlCount + g->m_binaryMtls.mtlCount;
}

uint32_t ParseGeosets(ModelGeometry* g, const ModelFileGeometryHeader& h, CModelFileCursor* c) {
    if (h.geosetCount > MODEL_GEOSET_MAX || !LoadList(c, h.geosetCount, 36, GeosetLength, nullptr, &g->m_geoHdrs))
        return MODEL_LOAD_GEOSETS;
    for (uint32_t i = 0; i < h.geosetCount; ++i) {
        uint8_t* record = g->m_geoHdrs.records[i];
        ModelFileGeoset geo;
        memcpy(&geo, record, sizeof(geo));
        if (geo.materialIndex >= MaterialCount(g))
            return MODEL_LOAD_GEOSETS;
        const uint8_t* at = record + sizeof(geo);
        uint32_t lists[3] = {geo.indexCount, geo.lod1IndexCount != geo.indexCount ? geo.lod1IndexCount : 0,
                             geo.lod2IndexCount != geo.lod1IndexCount ? geo.lod2IndexCount : 0};
        for (uint32_t n : lists) {
            if (!IndicesBelow(at, n, geo.vertexCount))
                return MODEL_LOAD_GEOSETS;
            at += 2 * n;
        }
        uint32_t grFvf = ModelFvfToGrFvf(geo.vertexFormat);
        uint32_t size = GrFvfGetVertexSize(grFvf);
        if (grFvf & GR_FVF_GROUP) {
            uint32_t offset = GrFvfGetElementOffset(grFvf, GR_FVF_GROUP);
            for (uint32_t v = 0; v < geo.vertexCount; ++v)
                if (ModelFileGet<uint32_t>(at, v * size + offset) >= geo.groupCount)
                    return MODEL_LOAD_GEOSETS;
        }
        at += (size_t)geo.vertexCount * size;
        uint64_t bones = 0;
        for (uint32_t k = 0; k < geo.groupCount; ++k)
            bones += ModelFileGet<uint32_t>(at, 4 * k);
        if (bones > geo.boneIndexCount)
            return MODEL_LOAD_GEOSETS;
        at += 4 * geo.groupCount;
        for (uint32_t k = 0; k < geo.boneIndexCount; ++k) {
            uint32_t bone = ModelFileGet<uint32_t>(at, 4 * k);
            if (bone > 255)
                return MODEL_LOAD_GEOSETS;
            NeedBone(g, (int32_t)bone);
        }
        memcpy(record + 20, &grFvf, 4);
    }
    g->m_geoCount = h.geosetCount;
    return MODEL_LOAD_OK;
}

uint32_t ParseMeshes(ModelGeometry* g, const ModelFileGeometryHeader& h, CModelFileCursor* c) {
    if (!LoadList(c, h.meshCount, 8, MeshLength, nullptr, &g->meshes))
        return MODEL_LOAD_GEOSETS;
    g->meshGeosets.reset(new HGrGeoset[h.meshCount + 1]());
    for (uint32_t i = 0; i < h.meshCount; ++i) {
        ModelFileMesh m;
        memcpy(&m, g->meshes.records[i], 8);
        const uint8_t* indices = g->meshes.records[i] + 8;
        if (!IndicesBelow(indices, m.indexCount, m.vertexCount))
            return MODEL_LOAD_GEOSETS;
        std::vector<float> positions = AlignedCopy<float>(indices + 2 * m.indexCount, 3ull * m.vertexCount);
        std::vector<uint16_t> list = AlignedCopy<uint16_t>(indices, m.indexCount);
        g->meshGeosets[i] = GrGeosetCreate(m.vertexCount, GR_FVF_POSITION, positions.data(), m.indexCount, list.data(), 0);
        if (!g->meshGeosets[i])
            return MODEL_LOAD_GEOSETS;
    }
    g->m_collisionCount = h.meshCount;
    return MODEL_LOAD_OK;
}

// Tagged meshes are not used: their bytes are passed by their layout.
uint32_t SkipTaggedMeshes(const ModelFileGeometryHeader& h, CModelFileCursor* c) {
    for (uint32_t i = 0; i < h.taggedMeshCount; ++i) {
        const uint8_t* head = c->Take(12);
        uint32_t indexCount = head ? ModelFileGet<uint32_t>(head, 4) : 0;
        uint32_t vertexCount = head ? ModelFileGet<uint32_t>(head, 8) : 0;
        if (!indexCount || !vertexCount || !c->Take(2ull * indexCount + 12ull * vertexCount))
            return MODEL_LOAD_GEOSETS;
    }
    return MODEL_LOAD_OK;
}

uint32_t ParseStreaks(ModelGeometry* g, const ModelFileGeometryHeader& h, CModelFileCursor* c) {
    if (!h.streakSystemCount)
        return MODEL_LOAD_OK;
    uint64_t systems = 16ull * h.streakSystemCount;
    if (!h.streakCount || !LoadBytes(c, systems + (uint64_t)MODEL_STREAK_EMITTER_BYTES * h.streakCount, &g->streaks))
        return MODEL_LOAD_STREAKS;
    for (uint32_t i = 0; i < h.streakSystemCount; ++i) {
        ModelFileStreakSystem s;
        memcpy(&s, g->streaks.get() + 16 * i, 16);
        if (s.materialIndex >= MaterialCount(g) || s.boneIndex < -1)
            return MODEL_LOAD_STREAKS;
        NeedBone(g, s.boneIndex);
    }
    g->streakEmitters = g->streaks.get() + systems;
    g->m_streakSystemCount = h.streakSystemCount;
    g->m_streakCount = h.streakCount;
    return MODEL_LOAD_OK;
}

uint32_t ParseClouds(ModelGeometry* g, const ModelFileGeometryHeader& h, CModelFileCursor* c) {
    if (!h.cloudBytes)
        return MODEL_LOAD_OK;
    uint64_t expected = 88ull * h.cloudCount + 80ull * h.emitterCount + 24ull * h.obstructionPlaneCount;
    // The per-emitter bytes hold cloud numbers and places below 256.
    if (!h.cloudCount || !h.emitterCount || h.cloudCount > 256 || expected != h.cloudBytes ||
        !LoadBytes(c, h.cloudBytes, &g->m_sClouds))
        return MODEL_LOAD_CLOUDS;
    uint8_t* bytes = g->m_sClouds.get();
    uint8_t* emitters = bytes + 88ull * h.cloudCount;
    uint8_t* types = emitters + 80ull * h.emitterCount + 20ull * h.obstructionPlaneCount;
    std::vector<uint8_t> owner(h.emitterCount, 0xFF);
    uint64_t emitter = 0, planes = 0;
    for (uint32_t i = 0; i < h.cloudCount; ++i) {
        ModelFileCloud cloud;
        memcpy(&cloud, bytes + 88 * i, 88);
        if (cloud.materialIndex >= MaterialCount(g) || !(cloud.scale >= 0) || cloud.boneIndex < -1 ||
            cloud.emitterCount > h.emitterCount - emitter || cloud.emitterCount > 256 || cloud.planeCount > h.obstructionPlaneCount - planes)
            return MODEL_LOAD_CLOUDS;
        NeedBone(g, cloud.boneIndex);
        for (uint32_t k = 0; k < cloud.emitterCount; ++k)
            owner[emitter + k] = (uint8_t)i;
        emitter += cloud.emitterCount;
        planes += cloud.planeCount;
        if (cloud.materialIndex < g->m_layeredMtls.mtlCount) {
            ModelLayeredMtl& mtl = g->m_layeredMtls.mtls[cloud.materialIndex];
            mtl.flags |= 0x8;
            if (mtl.pixelShaderId == 0 || mtl.pixelShaderId == 11)
                mtl.pixelShaderId = 15;
        } else {
            g->m_binaryMtls.mtls[cloud.materialIndex - g->m_layeredMtls.mtlCount].flags |= 0x8;
        }
    }
    std::vector<uint32_t> order(h.emitterCount);
    for (uint32_t i = 0; i < h.emitterCount; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return emitters[80 * a + 16] < emitters[80 * b + 16]; });
    std::vector<uint8_t> sorted(80ull * h.emitterCount);
    g->emitterCloud.reset(new uint8_t[h.emitterCount]);
    g->emitterPlace.reset(new uint8_t[h.emitterCount]);
    std::vector<uint32_t> places(257, 0);
    for (uint32_t i = 0; i < h.emitterCount; ++i) {
        memcpy(sorted.data() + 80ull * i, emitters + 80ull * order[i], 80);
        uint8_t cloud = owner[order[i]];
        g->emitterCloud[i] = cloud;
        g->emitterPlace[i] = (uint8_t)places[cloud == 0xFF ? 256 : cloud]++;
    }
    memcpy(emitters, sorted.data(), sorted.size());
    for (uint32_t i = 0; i < h.obstructionPlaneCount; ++i)
        if (ModelFileGet<uint32_t>(types, 4 * i) >= MODEL_OBSTRUCTION_TYPES)
            memset(types + 4 * i, 0, 4);
    g->cloudCount = h.cloudCount;
    g->m_emitterCount = h.emitterCount;
    g->obstructionPlaneCount = h.obstructionPlaneCount;
    return MODEL_LOAD_OK;
}

// Every visibility entry names an element the geometry has (action points are the skeleton's).
bool VisTablesSound(const ModelGeometry* g) {
    for (uint32_t i = 0; i < g->visTables.count; ++i) {
        const uint8_t* table = g->visTables.records[i];
        for (uint32_t k = 0; k < ModelFileGet<uint32_t>(table, 0); ++k) {
            ModelFileVisEntry e = ModelFileGet<ModelFileVisEntry>(table, 4 + 8 * k);
            if (e.objectType >= MODEL_VIS_TYPES || (e.objectType == MODEL_VIS_GEOSET && e.objectIndex >= g->m_geoCount) ||
                (e.objectType == MODEL_VIS_CLOUD && e.objectIndex >= g->cloudCount) ||
                (e.objectType == MODEL_VIS_CLOTH && e.objectIndex >= g->m_clothCount) ||
                (e.objectType == MODEL_VIS_LIGHT && e.objectIndex >= g->m_lightCount))
                return false;
        }
    }
    return true;
}

uint32_t ParseGeometry(ModelGeometry* g, CModelFileCursor* c) {
    ModelFileGeometryHeader h;
    if (c->AtEnd())
        return MODEL_LOAD_OK;
    if (!c->Read(&h))
        return MODEL_LOAD_HEADER;
    g->modelSignature = h.modelSignature;
    g->visSignature = h.visSignature;
    g->classFlags = h.classFlags;
    g->sectionFlags = h.sectionFlags;

    if (h.lightCount) {
        if (!LoadArray(c, h.lightCount, &g->lights))
            return MODEL_LOAD_LIGHTS;
        g->m_lightCount = h.lightCount;
    }
    if (!LoadList(c, h.lightAnimCount, 24, LightAnimLength, nullptr, &g->lightAnims))
        return MODEL_LOAD_LIGHTS;
    for (uint32_t i = 0; i < g->lightAnims.count; ++i) {
        uint8_t* r = g->lightAnims.records[i];
        ModelFileLightAnimHead a;
        memcpy(&a, r, sizeof(a));
        if (!a.lightId || a.lightId > g->m_lightCount)
            return MODEL_LOAD_LIGHTS;
        uint8_t* at = r + 24;
        if (!ConvertTimes(at, a.colourKeys))
            return MODEL_LOAD_LIGHTS;
        at += 7ull * a.colourKeys;
        for (uint32_t keys : {a.keysB, a.keysC, a.keysD}) {
            if (!ConvertTimes(at, keys))
                return MODEL_LOAD_LIGHTS;
            at += 8ull * keys;
        }
    }

    if (uint32_t code = ParseLayered(g, h, c))
        return code;
    if (uint32_t code = ParseBinary(g, h, c))
        return code;

    if (h.sectionFlags & MODEL_GEOM_SECTION_CLOTHS) {
        uint32_t head[2];
        if (!c->Read(&head) || !LoadList(c, head[1], 46, ClothLength, nullptr, &g->m_clothHdrs))
            return MODEL_LOAD_CLOTHS;
        for (uint32_t i = 0; i < head[1]; ++i) {
            ModelFileClothHead cloth;
            memcpy(&cloth, g->m_clothHdrs.records[i], sizeof(cloth));
            const uint8_t* indices = g->m_clothHdrs.records[i] + 46 +
                                     4 * ((uint64_t)cloth.groupCount + cloth.transCount +
                                          ((cloth.clothFlags & MODEL_CLOTH_FLAG_ALL_GROUPED) ? cloth.vertexCount
                                                                                             : cloth.lockCount)) +
                                     (12 + 8ull * cloth.uvSetCount) * cloth.vertexCount;
            if (cloth.materialIndex >= MaterialCount(g) || !IndicesBelow(indices, cloth.indexCount, cloth.vertexCount))
                return MODEL_LOAD_CLOTHS;
        }
        g->m_clothCount = head[1];
    }

    if (h.sectionFlags & MODEL_GEOM_SECTION_LIGHTNING) {
        uint32_t a = h.lightningCount;
        const uint8_t* records = c->Take(48ull * a);
        if (!records)
            return MODEL_LOAD_LIGHTNING;
        uint64_t points = 0, entries = 0;
        for (uint32_t i = 0; i < a; ++i) {
            ModelFileLightning l = ModelFileGet<ModelFileLightning>(records, 48 * i);
            if (l.materialIndex >= MaterialCount(g))
                return MODEL_LOAD_LIGHTNING;
            points += l.pointCount;
            entries += l.entryCount;
        }
        if (!points || !entries || !c->Take(24 * points + 16 * entries))
            return MODEL_LOAD_LIGHTNING;
        uint64_t bytes = 48ull * a + 24 * points + 16 * entries;
        g->lightning.reset(new uint8_t[bytes]);
        memcpy(g->lightning.get(), records, bytes);
        g->lightningPoints = g->lightning.get() + 48ull * a;
        g->lightningEntries = g->lightningPoints + 24 * points;
        g->m_lightningSystemCount = a;
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_UNBOUND;
    }

    if (uint32_t code = ParseGeosets(g, h, c))
        return code;
    if (uint32_t code = ParseMeshes(g, h, c))
        return code;
    if (uint32_t code = SkipTaggedMeshes(h, c))
        return code;
    if (uint32_t code = ParseStreaks(g, h, c))
        return code;
    if (!LoadList(c, h.visTableCount, 4, VisTableLength, nullptr, &g->visTables))
        return MODEL_LOAD_VIS_TABLES;
    if (uint32_t code = ParseClouds(g, h, c))
        return code;
    if (!VisTablesSound(g))
        return MODEL_LOAD_VIS_TABLES;
    // A projected texture-coordinate animation takes the projection slot, which the
    // geometry must reserve.
    bool projects = (h.classFlags & 0x10000) || (g->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM);
    for (uint32_t i = 0; i < g->m_binaryMtls.uvAnimCount; ++i)
        if (!g->m_binaryMtls.uvAnims[i].second && (g->m_binaryMtls.uvAnims[i].value & 0x1) && !projects)
            return MODEL_LOAD_MATERIALS;
    if (!c->AtEnd())
        return MODEL_LOAD_LEFT_OVER;
    if (g->cloudCount || g->m_clothCount || g->m_lightningSystemCount)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_EFFECTS;
    if (h.classFlags & 0x1000)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_CLASS_1000;
    if (h.classFlags & 0x8000)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM;
    if (h.classFlags & 0x10000)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM;
    return MODEL_LOAD_OK;
}

}  // namespace

uint32_t ModelFileParseGeometry(ModelGeometry* geometry, const void* chunk, uint32_t bytes) {
    CModelFileCursor cursor(chunk, bytes);
    return ParseGeometry(geometry, &cursor);
}

// ---- Files

void ModelFilePrintName(const char16_t* name, char* out, size_t size) {
    unsigned stream = 0;
    if (uint32_t fileId = ExtractArchiveFileId(name, &stream))
        snprintf(out, size, "%#08x", fileId);
    else
        StrUtf16ToUtf8(out, (unsigned)size, name);
}

static void LogFailed(const char16_t* name, uint32_t code) {
    char printable[MODEL_PATH_MAX * 3];
    ModelFilePrintName(name, printable, sizeof(printable));
    LogWrite(LOG_TYPE_ERROR, "Model: load failed on '%s' (%u)", printable, code);
}

static void Bloat(uint32_t fileId) {
    HFile packed = FileOpenArchiveId(nullptr, fileId, STREAM_PACKED, FILE_OPEN_READ, nullptr);
    if (!packed)
        return;
    uint32_t bytes = 0;
    void* data = FileReadAll(packed, &bytes);
    if (data && bytes)
        ModelFileBloat(fileId, bytes, data, nullptr);
    if (data)
        FileReleaseData(packed, data);
    HandleClose(packed);
}

HFile ModelFileOpenExpanded(const char16_t* fileName, unsigned openFlags) {
    unsigned stream = 0;
    uint32_t fileId = ExtractArchiveFileId(fileName, &stream);
    if (!fileId)
        return FileOpenPath(fileName, FILE_OPEN_READ, nullptr);
    HFile file = FileOpenArchiveId(nullptr, fileId, STREAM_EXPANDED, FILE_OPEN_READ, nullptr);
    if (!file && !(openFlags & MODEL_OPEN_NO_BLOAT)) {
        Bloat(fileId);
        file = FileOpenArchiveId(nullptr, fileId, STREAM_EXPANDED, FILE_OPEN_READ, nullptr);
    }
    return file;
}

static uint32_t ParseChunk(HRiff container, uint32_t chunk, ModelFileData* record) {
    uint32_t bytes = 0;
    const void* data = RiffReadChunk(container, chunk, &bytes);
    if (!data)
        return chunk == MODEL_CHUNK_SKELETON ? MODEL_LOAD_OK : MODEL_LOAD_VERSION;
    uint32_t code = MODEL_LOAD_VERSION;
    if (bytes >= 4 && ModelFileGet<uint32_t>((const uint8_t*)data, 0) == MODEL_FILE_VERSION)
        code = record->kind == MODEL_FILE_KIND_SKELETON
                   ? ModelFileParseSkeleton((ModelSkeleton*)record, data, bytes)
                   : ModelFileParseGeometry((ModelGeometry*)record, data, bytes);
    RiffReleaseChunk(container, chunk);
    return code;
}

static uint32_t LoadSkeleton(ModelSkeleton* s, HRiff container) {
    ReadNameList(container, MODEL_CHUNK_SOUND_PATHS, &s->soundPaths);
    ReadNameList(container, MODEL_CHUNK_ANIM_FILES, &s->animFiles);
    s->lineageCount = s->animFiles.count;
    s->m_lineage.reset(new ModelSkeleton*[s->lineageCount + 1]());
    ReadNameList(container, MODEL_CHUNK_ATTACH_PATHS, &s->attachPaths);
    uint32_t code = ParseChunk(container, MODEL_CHUNK_SKELETON, s);
    if (code) {
        LogFailed(s->name, code);
        s->Unload();
        return code;
    }
    for (uint32_t i = 0; i < s->animFiles.count; ++i) {
        char16_t path[MODEL_PATH_MAX];
        const char16_t* anim = s->animFiles.names[i];
        unsigned stream = 0;
        if (ExtractArchiveFileId(anim, &stream)) {
            StrCopy(path, anim, MODEL_PATH_MAX);
        } else {
            // Relative to the model's folder, within the path buffer.
            const char16_t* slash = nullptr;
            for (const char16_t* p = s->name; *p; ++p)
                if (*p == u'/' || *p == u'\\')
                    slash = p;
            unsigned folder = slash ? (unsigned)(slash - s->name + 1) : 0;
            unsigned length = StrLen(anim);
            if (folder + length + 1 > MODEL_PATH_MAX || anim[0] == u'/' || anim[0] == u'\\') {
                LogFailed(s->name, MODEL_LOAD_LEFT_OVER);
                s->Unload();
                return MODEL_LOAD_LEFT_OVER;
            }
            memcpy(path, s->name, folder * 2);
            StrCopy(path + folder, anim, MODEL_PATH_MAX - folder);
        }
        ModelSkeleton* loaded = nullptr;
        ModelFileLoad(path, nullptr, &loaded, nullptr);
        if (!loaded || loaded == s || !loaded->IsValid()) {
            // The animation file's record is cached and may be shared: it is left to its
            // owners, never destroyed here.
            LogFailed(s->name, MODEL_LOAD_NO_SEQUENCES);
            s->Unload();
            return MODEL_LOAD_LEFT_OVER;
        }
        s->m_lineage[i] = loaded;
        ModelFileDataAddRef(loaded);
    }
    return MODEL_LOAD_OK;
}

HRiff ModelFileOpenContainer(HFile file, void** bytesOut, const char16_t* name) {
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    *bytesOut = data;
    if (!data)
        return nullptr;
    unsigned type = RiffDataGetType(bytes, data);
    if (type != MODEL_FILE_TYPE && type != MODEL_FILE_TYPE_UI) {
        char printable[MODEL_PATH_MAX * 3];
        ModelFilePrintName(name, printable, sizeof(printable));
        LogWrite(LOG_TYPE_ERROR, "Model: invalid model file '%s'", printable);
        return nullptr;
    }
    return RiffOpen(RIFF_CREATE_BORROW, bytes, data);
}

// The cached record of the wanted kind into out, else a new cached one, which is returned to
// be loaded; null when the record is not wanted or already cached.
template <class Record>
static Record* FindOrCreate(uint32_t kind, const char16_t* fileName, Record** out) {
    if (!out)
        return nullptr;
    *out = (Record*)ModelFileDataFind(kind, fileName);
    if (*out)
        return nullptr;
    *out = new Record(fileName);
    s_cache.emplace((*out)->hash, *out);
    return *out;
}

void ModelFileLoad(const char16_t* fileName, ModelGeometry** geometryOut, ModelSkeleton** skeletonOut,
                   HFile* fileOut) {
    ASSERT(fileName);
    if (fileOut)
        *fileOut = nullptr;
    ModelGeometry* geometry = FindOrCreate(MODEL_FILE_KIND_GEOMETRY, fileName, geometryOut);
    ModelSkeleton* skeleton = FindOrCreate(MODEL_FILE_KIND_SKELETON, fileName, skeletonOut);
    if (!geometry && !skeleton)
        return;
    unsigned stream = 0;
    uint32_t fileId = ExtractArchiveFileId(fileName, &stream);
    HFile file = ModelFileOpenExpanded(fileName, 0);
    if (!file)
        return;
    void* bytes = nullptr;
    HRiff container = ModelFileOpenContainer(file, &bytes, fileName);
    if (container) {
        if (skeleton && LoadSkeleton(skeleton, container)) {
            char printable[MODEL_PATH_MAX * 3];
            ModelFilePrintName(fileName, printable, sizeof(printable));
            LogWrite(LOG_TYPE_PERF, "Model: rebloating '%s'", printable);
            HandleClose(container);
            FileReleaseData(file, bytes);
            bytes = nullptr;
            container = nullptr;
            if (fileId) {
                Bloat(fileId);
                HandleClose(file);
                file = FileOpenArchiveId(nullptr, fileId, STREAM_EXPANDED, FILE_OPEN_READ, nullptr);
            } else {
                HandleClose(file);
                file = FileOpenPath(fileName, FILE_OPEN_READ, nullptr);
            }
            if (file)
                container = ModelFileOpenContainer(file, &bytes, fileName);
            if (container)
                LoadSkeleton(skeleton, container);
        }
        if (container && geometry) {
            ReadNameList(container, MODEL_CHUNK_TEXTURE_PATHS, &geometry->texturePaths);
            ReadNameList(container, MODEL_CHUNK_MATERIAL_PATHS, &geometry->materialPaths);
            uint32_t code = ParseChunk(container, MODEL_CHUNK_GEOMETRY, geometry);
            if (code) {
                LogFailed(fileName, code);
                geometry->Unload();
            }
        }
        if (geometry && !fileId)
            geometry->m_geometryFlags |= MODEL_GEOMETRY_FLAG_PATH;
        if (skeleton && geometry && geometry->m_geoCount && (skeleton->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR)) {
            uint32_t total = geometry->m_geoCount + geometry->cloudCount + geometry->m_clothCount +
                             geometry->m_lightningSystemCount + geometry->m_streakSystemCount;
            uint64_t sum = 0;
            for (uint32_t i = 0; i < geometry->m_geoCount; ++i)
                sum += ModelFileGet<uint32_t>(geometry->m_geoHdrs.records[i], 12);
            const ModelCylinder& c0 = skeleton->cylinders[0];
            if (fabsf(c0.top - c0.bottom) < MODEL_IMPOSTOR_MIN_HEIGHT || (sum < MODEL_IMPOSTOR_MIN_INDICES && total <= 1))
                skeleton->m_skeletonFlags &= ~MODEL_SKELETON_FLAG_IMPOSTOR;
        }
    }
    if (container)
        HandleClose(container);
    if (bytes)
        FileReleaseData(file, bytes);
    if (file) {
        if (fileOut)
            *fileOut = file;
        else
            HandleClose(file);
    }
}

namespace {

bool CameraLength(const uint8_t* head, uint64_t* rest, void*) {
    const ModelFileCameraHead* h = (const ModelFileCameraHead*)head;
    *rest = 16ull * h->positionKeys + 20ull * h->rotationKeys + 8ull * h->fovKeys;
    return true;
}

}  // namespace

uint32_t ModelFileReadCameras(ModelSkeleton* skeleton, HRiff container) {
    if (skeleton->cameras.count)
        return MODEL_LOAD_OK;
    uint32_t bytes = 0;
    const uint8_t* data = (const uint8_t*)RiffReadChunk(container, MODEL_CHUNK_CAMERAS, &bytes);
    if (!data)
        return MODEL_LOAD_OK;
    CModelFileCursor c(data, bytes);
    uint32_t head[2] = {};
    ModelRecordList cameras;
    uint32_t code = MODEL_LOAD_OK;
    if (!c.Read(&head[0]) || head[0] != 1)
        code = MODEL_LOAD_VERSION;
    else if (!c.Read(&head[1]) || !LoadList(&c, head[1], 48, CameraLength, nullptr, &cameras))
        code = MODEL_LOAD_CAMERAS;
    else if (!c.AtEnd())
        code = MODEL_LOAD_LEFT_OVER;
    for (uint32_t i = 0; !code && i < cameras.count; ++i) {
        ModelFileCameraHead h;
        memcpy(&h, cameras.records[i], sizeof(h));
        uint8_t* at = cameras.records[i] + 48;
        const uint32_t runs[3][2] = {{h.positionKeys, 12}, {h.rotationKeys, 16}, {h.fovKeys, 4}};
        for (const auto& run : runs) {
            if (!ConvertTimes(at, run[0]))
                code = MODEL_LOAD_CAMERAS;
            at += (4ull + run[1]) * run[0];
        }
    }
    RiffReleaseChunk(container, MODEL_CHUNK_CAMERAS);
    if (!code)
        skeleton->cameras = std::move(cameras);
    return code;
}
