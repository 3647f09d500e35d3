// Skeleton chunk 3001 into 4001: each packed section into a buffer of its own, the key times
// and rotations decoded, the sequences widened and combined with those of the animation
// files, the sound effects bound to their sequences, then the buffers in expanded order.

#include "Base/Rtl/Log.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/MdlBloatParts.h"
#include "Engine/Model/ModelLoad.h"

#include <math.h>
#include <stddef.h>

#include <algorithm>

constexpr uint32_t PACKED_HEADER_BYTES = 44;
constexpr uint32_t SKELETON_EMPTY_BELOW = 5;
constexpr uint32_t PACKED_SEQUENCE_BYTES = 22;
constexpr uint32_t SOUND_COUNT_MASK = 0xFFFF;
constexpr uint32_t SOUND_WIDE_OFFSET = 0x10000;
constexpr uint32_t SOUND_ANY_SEQUENCE = 0xd3bdf2c9;
constexpr uint32_t MARKERS_MAX = 255;

// Skeleton sectionFlags of the packed sections.
enum : uint32_t {
    SECTION_ACTION_POINTS = 0x0008,
    SECTION_BONES = 0x0010,
    SECTION_TEX_ANIMS = 0x0020,
    SECTION_KEY_LISTS_1 = 0x0040,
    SECTION_VIS_TRACKS = 0x0080,
    SECTION_MARKERS = 0x0100,
    SECTION_SOUNDS = 0x0200,
    SECTION_KEY_LISTS_5 = 0x0400,
    SECTION_KEY_LISTS_2 = 0x0800,
    SECTION_KEY_LISTS_3 = 0x1000,
    SECTION_KEY_LISTS_4 = 0x2000,
    SECTION_DEFORMERS = 0x4000,
    SECTION_ATTACH_EVENTS = 0x8000,
};

// Key lists 1 to 5: their section bits, value sizes and header fields.
struct KeyListKind {
    uint32_t section, valueBytes;
    size_t countAt, countBytes;
};
static const KeyListKind KEY_LISTS[5] = {
    {SECTION_KEY_LISTS_1, 4, offsetof(ModelFileSkeletonHeader, keyList1Count), 2},
    {SECTION_KEY_LISTS_2, 4, offsetof(ModelFileSkeletonHeader, keyList2Count), 1},
    {SECTION_KEY_LISTS_3, 16, offsetof(ModelFileSkeletonHeader, keyList3Count), 1},
    {SECTION_KEY_LISTS_4, 1, offsetof(ModelFileSkeletonHeader, keyList4Count), 1},
    {SECTION_KEY_LISTS_5, 4, offsetof(ModelFileSkeletonHeader, keyList5Count), 1},
};

struct SoundEffectEntry {
    uint32_t sequenceIndex;
    int32_t time;
    uint32_t soundPathIndex;
    float volume;
    int16_t x, y, z;
};

// Three angle words into a unit quaternion {x, y, z, w}: the rotation I·X·Y·Z of the three
// angles about x, y and z, by the trace method.
static void AnglesToQuaternion(const uint16_t words[3], float q[4]) {
    const float k4 = (float)(2.0 * M_PI / 65535.0), pi = (float)M_PI;
    float c[3], s[3];
    for (int i = 0; i < 3; ++i) {
        float angle = (float)((double)words[i] * k4 - pi);
        c[i] = cosf(angle);
        s[i] = sinf(angle);
    }
    float x[3][3] = {{1, 0, 0}, {0, c[0], s[0]}, {0, -s[0], c[0]}};
    float y[3][3] = {{c[1], 0, -s[1]}, {0, 1, 0}, {s[1], 0, c[1]}};
    float z[3][3] = {{c[2], s[2], 0}, {-s[2], c[2], 0}, {0, 0, 1}};
    float xy[3][3], m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            xy[r][k] = x[r][0] * y[0][k] + x[r][1] * y[1][k] + x[r][2] * y[2][k];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m[r][k] = xy[r][0] * z[0][k] + xy[r][1] * z[1][k] + xy[r][2] * z[2][k];
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        float r = sqrtf(trace + 1.0f), t = 0.5f / r;
        q[3] = r * 0.5f;
        q[0] = (m[1][2] - m[2][1]) * t;
        q[1] = (m[2][0] - m[0][2]) * t;
        q[2] = (m[0][1] - m[1][0]) * t;
        return;
    }
    int i = m[0][0] > m[1][1] && m[0][0] > m[2][2] ? 0 : m[1][1] > m[2][2] ? 1 : 2;
    int j = (i + 1) % 3, k = (i + 2) % 3;
    float r = sqrtf(1.0f + 2.0f * m[i][i] - trace);
    float t = r != 0 ? 0.5f / r : 0.0f;
    q[i] = r * 0.5f;
    q[j] = (m[i][j] + m[j][i]) * t;
    q[k] = (m[i][k] + m[k][i]) * t;
    q[3] = (m[j][k] - m[k][j]) * t;
}

namespace {

class CSkeleton {
public:
    CSkeleton(const char16_t* name, HRiff packed, const uint8_t* data, uint32_t bytes, TArray<uint8_t>* out,
              BloatSkeletonResult* result)
        : m_name(name), m_packed(packed), m_in(data, bytes), m_out(out), m_result(result) {}

    bool Run();

private:
    bool Copy(TArray<uint8_t>* to, uint64_t bytes) { return BloatCopy(&m_in, to, bytes); }
    template <class T>
    void SetHeader(size_t offset, T value) {
        BloatPatch(m_out, (uint32_t)offset, value);
    }
    // Sets a count field of countBytes, failing when the count does not fit it.
    bool SetCount(size_t offset, size_t countBytes, uint32_t count) {
        if (countBytes < 4 && count >> (8 * countBytes))
            return false;
        memcpy(m_out->Ptr() + offset, &count, countBytes);
        return true;
    }
    bool Times(TArray<uint8_t>* to, uint32_t count);
    bool Rotations(TArray<uint8_t>* to, uint32_t count);
    bool Tracks(uint32_t recordBytes, bool rotations, TArray<uint8_t>* records, TArray<uint8_t>* keys,
                uint32_t head[2]);
    bool Bones();
    bool Markers();
    bool Sequences();
    bool Deformers();
    bool SoundSection();
    bool KeyLists(int kind);
    bool TexAnims();
    bool AttachEvents();
    bool VisTracks();
    void WriteSounds(const TArray<uint8_t>& sequences);

    const char16_t* m_name;
    HRiff m_packed;
    CModelFileCursor m_in;
    TArray<uint8_t>* m_out;
    BloatSkeletonResult* m_result;
    ModelFileSkeletonHeader m_header = {};

    TArray<uint8_t> m_bones{256}, m_boneKeys{256}, m_markerTimes{256}, m_markerValues{256}, m_sequences{256};
    TArray<uint8_t> m_deformers{256}, m_soundExtras{256}, m_keyLists[5], m_texAnims{256}, m_texAnimKeys{256};
    TArray<uint8_t> m_attachEvents{256}, m_visTracks{256};
    const uint8_t* m_sounds = nullptr;
    uint32_t m_soundCount = 0, m_soundBytes = 0;
};

bool CSkeleton::Times(TArray<uint8_t>* to, uint32_t count) {
    unsigned at = to->Count();
    to->SetCount(at + 4 * count);
    uint8_t* cursor = to->Ptr() + at;
    const uint8_t* in = m_in.Here();
    if (!ExpandUnsignedDeltaDeltaVLEToDword(&cursor, &in, in + m_in.Left(), count))
        return false;
    m_in.Take(in - m_in.Here());
    return true;
}

bool CSkeleton::Rotations(TArray<uint8_t>* to, uint32_t count) {
    const uint8_t* in = m_in.Here();
    const uint8_t* end = in + m_in.Left();
    uint16_t words[3] = {0, 0, 0};
    float previous[4] = {0, 0, 0, 0};
    for (uint32_t key = 0; key < count; ++key) {
        for (int i = 0; i < 3; ++i)
            if (!ExpandSignedDeltaVLEToWord(&in, end, &words[i], words[i]))
                return false;
        float q[4];
        AnglesToQuaternion(words, q);
        float dot = key ? q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3] : q[3];
        if (dot < 0)
            for (float& c : q)
                c = -c;
        memcpy(previous, q, sizeof(q));
        BloatPutBytes(to, q, sizeof(q));
    }
    m_in.Take(in - m_in.Here());
    return true;
}

// Packed tracks, {n, word} and n records each followed by its key counts and keys: times and
// translations, for bones times and rotations, then times and scales.
bool CSkeleton::Tracks(uint32_t recordBytes, bool rotations, TArray<uint8_t>* records, TArray<uint8_t>* keys,
                       uint32_t head[2]) {
    if (!m_in.Read((uint32_t(*)[2])head))
        return false;
    const unsigned runs = rotations ? 3 : 2;
    for (uint32_t i = 0; i < head[0]; ++i) {
        uint16_t counts[3];
        const uint8_t* at;
        if (!Copy(records, recordBytes) || !(at = m_in.Take(2 * runs)))
            return false;
        memcpy(counts, at, 2 * runs);
        BloatPutBytes(keys, counts, 2 * runs);
        for (unsigned r = 0; r < runs; ++r) {
            bool rotation = rotations && r == 1;
            if (!Times(keys, counts[r]) || !(rotation ? Rotations(keys, counts[r]) : Copy(keys, 12ull * counts[r])))
                return false;
        }
    }
    return true;
}

bool CSkeleton::Bones() {
    uint32_t head[2];
    if (!Tracks(sizeof(ModelFileBone), true, &m_bones, &m_boneKeys, head))
        return false;
    SetHeader(offsetof(ModelFileSkeletonHeader, boneCount), head[0]);
    SetHeader(offsetof(ModelFileSkeletonHeader, chunkFlags), head[1]);
    return true;
}

bool CSkeleton::Markers() {
    uint32_t n;
    if (!m_in.Read(&n) || n > MARKERS_MAX)
        return false;
    return Copy(&m_markerTimes, 4ull * n) && Copy(&m_markerValues, n);
}

// Packed {id, start, end, first, end marker, float, loop} into {file 0, id, start, end,
// first, end marker, loop, float}.
bool CSkeleton::Sequences() {
    uint32_t n = m_header.sequenceCount;
    if (!n)
        return false;
    const uint8_t* packed = m_in.Take((uint64_t)PACKED_SEQUENCE_BYTES * n);
    if (!packed)
        return false;
    for (uint32_t i = 0; i < n; ++i, packed += PACKED_SEQUENCE_BYTES) {
        BloatPut(&m_sequences, (uint8_t)0);
        BloatPutBytes(&m_sequences, packed, 14);
        BloatPutBytes(&m_sequences, packed + 18, 4);
        BloatPutBytes(&m_sequences, packed + 14, 4);
    }
    return true;
}

bool CSkeleton::Deformers() {
    uint32_t n;
    if (!m_in.Read(&n) || !n || !SetCount(offsetof(ModelFileSkeletonHeader, deformerCount), 2, n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        ModelFileDeformerHead h;
        if (!m_in.Read(&h))
            return false;
        BloatPut(&m_deformers, h);
        if (!Copy(&m_deformers, 4ull * h.boneCount))
            return false;
    }
    return true;
}

bool CSkeleton::SoundSection() {
    uint32_t head[2];
    if (!m_in.Read(&head))
        return false;
    m_soundCount = head[0] & SOUND_COUNT_MASK;
    m_soundBytes = head[0] & SOUND_WIDE_OFFSET ? 21 : 20;
    m_sounds = m_in.Take((uint64_t)m_soundBytes * m_soundCount);
    if (!m_sounds || !Copy(&m_soundExtras, (uint64_t)MODEL_SOUND_EXTRA_BYTES * head[1]))
        return false;
    SetHeader(offsetof(ModelFileSkeletonHeader, soundEffectExtraCount), head[1]);
    return true;
}

bool CSkeleton::KeyLists(int kind) {
    uint32_t n;
    if (!m_in.Read(&n) || !SetCount(KEY_LISTS[kind].countAt, KEY_LISTS[kind].countBytes, n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        ModelFileKeyListHead h;
        if (!m_in.Read(&h))
            return false;
        BloatPut(&m_keyLists[kind], h);
        if (!Copy(&m_keyLists[kind], (4ull + KEY_LISTS[kind].valueBytes) * h.keyCount))
            return false;
    }
    return true;
}

bool CSkeleton::TexAnims() {
    uint32_t head[2];
    if (!Tracks(sizeof(ModelFileTexAnim), false, &m_texAnims, &m_texAnimKeys, head))
        return false;
    SetHeader(offsetof(ModelFileSkeletonHeader, texAnimCount), head[0]);
    SetHeader(offsetof(ModelFileSkeletonHeader, texAnimWord), head[1]);
    return true;
}

bool CSkeleton::AttachEvents() {
    uint32_t n;
    if (!m_in.Read(&n) || !SetCount(offsetof(ModelFileSkeletonHeader, attachEventCount), 2, n))
        return false;
    const uint8_t* times = m_in.Take(4ull * n);
    const uint8_t* skips = m_in.Take(n);
    const uint8_t* paths = m_in.Take(n);
    if (!times || !skips || !paths)
        return false;
    BloatPutBytes(&m_attachEvents, times, 4ull * n);
    for (uint32_t i = 0; i < n; ++i)
        BloatPut(&m_attachEvents, ModelFileAttachPair{skips[i], paths[i]});
    return true;
}

bool CSkeleton::VisTracks() {
    uint32_t n;
    if (!m_in.Read(&n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        ModelFileVisTrackHead h;
        if (!m_in.Read(&h))
            return false;
        BloatPut(&m_visTracks, h);
        if (!Copy(&m_visTracks, 4ull * h.keyCount))
            return false;
    }
    SetHeader(offsetof(ModelFileSkeletonHeader, visTrackCount), n);
    return true;
}

// Binds each packed effect to its sequence (the first record of its id, plus its offset),
// drops those whose sequence is missing, and writes them in the order of their sequence and
// time.
void CSkeleton::WriteSounds(const TArray<uint8_t>& sequences) {
    const ModelFileSequence* records = (const ModelFileSequence*)sequences.Ptr();
    uint32_t count = sequences.Count() / sizeof(ModelFileSequence);
    std::vector<SoundEffectEntry> entries;
    char printable[MODEL_PATH_MAX * 3];
    for (uint32_t i = 0; i < m_soundCount; ++i) {
        const uint8_t* p = m_sounds + (size_t)i * m_soundBytes;
        bool wide = m_soundBytes == 21;
        SoundEffectEntry e;
        e.time = ModelFileGet<int32_t>(p, 0);
        uint32_t sequenceId = ModelFileGet<uint32_t>(p, 4);
        uint32_t offset = wide ? ModelFileGet<uint16_t>(p, 8) : p[8];
        const uint8_t* rest = p + (wide ? 10 : 9);
        e.soundPathIndex = rest[0];
        e.volume = ModelFileGet<float>(rest, 1);
        e.x = ModelFileGet<int16_t>(rest, 5);
        e.y = ModelFileGet<int16_t>(rest, 7);
        e.z = ModelFileGet<int16_t>(rest, 9);
        uint32_t first = 0, last = count;
        while (first < last) {
            uint32_t middle = first + (last - first) / 2;
            if (ModelFileGet<uint32_t>((const uint8_t*)&records[middle], 1) < sequenceId)
                first = middle + 1;
            else
                last = middle;
        }
        uint64_t index = (uint64_t)first + offset;
        if (index < count && ModelFileGet<uint32_t>((const uint8_t*)&records[index], 1) == sequenceId) {
            e.sequenceIndex = (uint32_t)index;
        } else if (sequenceId == SOUND_ANY_SEQUENCE) {
            e.sequenceIndex = MODEL_SOUND_NO_SEQUENCE;
            e.time = 0;
        } else {
            ModelFilePrintName(m_name, printable, sizeof(printable));
            LogWrite(LOG_TYPE_ERROR, "Model (%s): Sound effect missing sequence %u:%u", printable, sequenceId, offset);
            continue;
        }
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const SoundEffectEntry& a, const SoundEffectEntry& b) {
        return a.sequenceIndex != b.sequenceIndex ? a.sequenceIndex < b.sequenceIndex : a.time < b.time;
    });
    for (const auto& e : entries)
        BloatPut(m_out, e.sequenceIndex);
    for (const auto& e : entries)
        BloatPut(m_out, ModelFileSoundEffect{e.time, e.soundPathIndex, e.volume, e.x, e.y, e.z});
    BloatPutBytes(m_out, m_soundExtras.Ptr(), m_soundExtras.Count());
    SetHeader(offsetof(ModelFileSkeletonHeader, soundEffectCount), (uint32_t)entries.size());
}

bool CSkeleton::Run() {
    const uint8_t* head = m_in.Take(PACKED_HEADER_BYTES);
    if (!head)
        return false;
    memcpy(&m_header, head, PACKED_HEADER_BYTES);
    m_result->classFlags = m_header.classFlags & 0xFF;
    BloatPutBytes(m_out, head, PACKED_HEADER_BYTES);
    m_out->SetCountZero(sizeof(ModelFileSkeletonHeader));
    const uint8_t* cylinders = m_in.Take(sizeof(ModelFileCylinder) * (uint64_t)m_header.cylinderCount);
    if (!cylinders)
        return false;
    BloatPutBytes(m_out, cylinders, sizeof(ModelFileCylinder) * (uint64_t)m_header.cylinderCount);
    BloatPutBytes(&m_result->cylinders, cylinders, sizeof(ModelFileCylinder) * (uint64_t)m_header.cylinderCount);

    uint32_t flags = m_header.sectionFlags;
    if (flags & SECTION_ACTION_POINTS) {
        uint32_t n;
        if (!m_in.Read(&n) || !Copy(m_out, sizeof(ModelFileActionPoint) * (uint64_t)n))
            return false;
        SetHeader(offsetof(ModelFileSkeletonHeader, actionPointCount), n);
    }
    for (auto& list : m_keyLists)
        list.SetGrowthStep(256);
    bool ok = (!(flags & SECTION_BONES) || Bones()) && (!(flags & SECTION_MARKERS) || Markers()) && Sequences() &&
              (!(flags & SECTION_DEFORMERS) || Deformers()) && (!(flags & SECTION_SOUNDS) || SoundSection()) &&
              (!(flags & SECTION_KEY_LISTS_1) || KeyLists(0)) && (!(flags & SECTION_TEX_ANIMS) || TexAnims()) &&
              (!(flags & SECTION_KEY_LISTS_2) || KeyLists(1)) && (!(flags & SECTION_KEY_LISTS_4) || KeyLists(3)) &&
              (!(flags & SECTION_KEY_LISTS_3) || KeyLists(2)) &&
              (!(flags & SECTION_ATTACH_EVENTS) || AttachEvents()) &&
              (!(flags & SECTION_VIS_TRACKS) || VisTracks()) && (!(flags & SECTION_KEY_LISTS_5) || KeyLists(4));
    if (!ok || !m_in.AtEnd())
        return false;

    // Entry 0 is this skeleton, as far as the combination reads it.
    ModelFileSkeletonHeader* expanded = (ModelFileSkeletonHeader*)m_out->Ptr();
    std::vector<AnimFileEntry> entries(1);
    entries[0].name = m_name;
    entries[0].header = expanded;
    entries[0].bones = (const ModelFileBone*)m_bones.Ptr();
    entries[0].markerCount = m_markerValues.Count();
    entries[0].markerTimes = m_markerTimes.Ptr();
    entries[0].markerValues = m_markerValues.Ptr();
    entries[0].sequenceCount = m_header.sequenceCount;
    entries[0].sequences = (const ModelFileSequence*)m_sequences.Ptr();
    BloatAnimFilesCollect(m_name, m_packed, &entries, m_result);
    TArray<uint8_t> combined[3] = {TArray<uint8_t>(256), TArray<uint8_t>(256), TArray<uint8_t>(256)};
    bool combine = entries.size() > 1;
    if (combine && !BloatAnimFilesCombine(m_name, entries, &combined[0], &combined[1], &combined[2])) {
        BloatAnimFilesFree(&entries);
        return false;
    }
    BloatAnimFilesFree(&entries);
    const TArray<uint8_t>& sequences = combine ? combined[0] : m_sequences;
    const TArray<uint8_t>& markerTimes = combine ? combined[1] : m_markerTimes;
    const TArray<uint8_t>& markerValues = combine ? combined[2] : m_markerValues;
    SetHeader(offsetof(ModelFileSkeletonHeader, markerCount), (uint16_t)markerValues.Count());
    SetHeader(offsetof(ModelFileSkeletonHeader, sequenceCount), sequences.Count() / (uint32_t)sizeof(ModelFileSequence));

    const TArray<uint8_t>* parts[] = {&m_bones, &m_boneKeys, &m_visTracks, &markerTimes, &markerValues, &sequences, &m_deformers};
    for (const TArray<uint8_t>* part : parts)
        BloatPutBytes(m_out, part->Ptr(), part->Count());
    WriteSounds(sequences);
    static const int KEY_LIST_ORDER[] = {0, 4, 1, 3, 2};
    BloatPutBytes(m_out, m_texAnims.Ptr(), m_texAnims.Count());
    BloatPutBytes(m_out, m_texAnimKeys.Ptr(), m_texAnimKeys.Count());
    for (int kind : KEY_LIST_ORDER)
        BloatPutBytes(m_out, m_keyLists[kind].Ptr(), m_keyLists[kind].Count());
    BloatPutBytes(m_out, m_attachEvents.Ptr(), m_attachEvents.Count());
    return true;
}

}  // namespace

bool BloatSkeleton(const char16_t* name, HRiff packed, const uint8_t* data, uint32_t bytes, TArray<uint8_t>* out,
                   BloatSkeletonResult* result) {
    if (bytes < SKELETON_EMPTY_BELOW)
        return true;
    CSkeleton skeleton(name, packed, data, bytes, out, result);
    return skeleton.Run();
}
