// The animation files whose sequences a skeleton takes in: found through the packed lists
// (chunk 3005) of the skeleton and, in turn, of each file found, read from their expanded
// skeletons, checked against the skeleton, and combined into one sequence list.

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Model/MdlBloatParts.h"
#include "Engine/Model/ModelLoad.h"

#include <algorithm>

constexpr uint32_t CHUNK_ANIM_FILE_LIST = 3005;
constexpr unsigned STREAM_PACKED = 0;
constexpr unsigned STREAM_EXPANDED = 2;
// fileIndex is 8 bits and 0 is the skeleton itself.
constexpr size_t ANIM_ENTRIES_MAX = 256;
// Lists of lists of lists...; a cycle is caught by the repeat test, this bounds the rest.
constexpr unsigned ANIM_DEPTH_MAX = 16;
constexpr uint32_t VIS_TRACK_KEYS_MAX = 65535;
constexpr uint32_t COMBINED_SEQUENCES_MAX = 65535;
constexpr uint32_t MARKERS_MAX = 255;

namespace {

// A name as the log prints it: an archive path as its file id.
struct Printable {
    explicit Printable(const char16_t* name) { ModelFilePrintName(name, text, sizeof(text)); }
    char text[MODEL_PATH_MAX * 3];
};

bool IsAbsolute(const char16_t* path) {
    return path[0] == u'\\' || path[0] == u'/' || (path[0] && path[1] == u':');
}

// The bytes of a file: stream of an archive path, else the file on disk. Null, logged,
// when it cannot be opened or is empty.
void* ReadFile(const char16_t* path, unsigned stream, HFile* file, uint32_t* bytes) {
    unsigned ignored = 0;
    uint32_t fileId = ExtractArchiveFileId(path, &ignored);
    *file = fileId ? FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_READ, nullptr)
                   : FileOpenPath(path, FILE_OPEN_READ, nullptr);
    if (!*file) {
        if (fileId)
            LogWrite(LOG_TYPE_ERROR, "MdlBloat: unable to find anim file 0x%x", fileId);
        else
            LogWrite(LOG_TYPE_ERROR, "MdlBloat: unable to find anim file %s", Printable(path).text);
        return nullptr;
    }
    void* data = FileReadAll(*file, bytes);
    if (!data || !*bytes) {
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: unable to lock file %x", fileId);
        if (data)
            FileReleaseData(*file, data);
        HandleClose(*file);
        *file = nullptr;
        return nullptr;
    }
    return data;
}

// A container over bytes, or null ("failed to create riff").
HRiff OpenContainer(uint32_t bytes, const void* data) {
    unsigned type = RiffDataGetType(bytes, data);
    HRiff riff = type ? RiffOpen(RIFF_CREATE_BORROW, bytes, data) : nullptr;
    if (!riff)
        LogWrite(LOG_TYPE_ERROR, "failed to create riff");
    return riff;
}

// Walks an expanded skeleton chunk by its counts, taking the header, bones, markers and
// sequences; true when it ends where the chunk ends and each sequence's markers exist.
bool WalkExpanded(const uint8_t* data, uint32_t bytes, AnimFileEntry* entry) {
    CModelFileCursor in(data, bytes);
    const ModelFileSkeletonHeader* h = (const ModelFileSkeletonHeader*)in.Take(sizeof(ModelFileSkeletonHeader));
    if (!h || !in.Take(sizeof(ModelFileCylinder) * (uint64_t)h->cylinderCount) ||
        !in.Take(sizeof(ModelFileActionPoint) * (uint64_t)h->actionPointCount))
        return false;
    entry->header = h;
    entry->bones = (const ModelFileBone*)in.Take(sizeof(ModelFileBone) * (uint64_t)h->boneCount);
    if (!entry->bones)
        return false;
    for (uint32_t i = 0; i < h->boneCount; ++i) {
        uint16_t c[3];
        if (!in.Read(&c) || !in.Take(16ull * c[0] + 20ull * c[1] + 16ull * c[2]))
            return false;
    }
    for (uint32_t i = 0; i < h->visTrackCount; ++i) {
        ModelFileVisTrackHead v;
        if (!in.Read(&v))
            return false;
        if (v.keyCount > VIS_TRACK_KEYS_MAX) {
            LogWrite(LOG_TYPE_ERROR, "PartialSkeleton decomp error");
            return false;
        }
        if (!in.Take(4ull * v.keyCount))
            return false;
    }
    entry->markerCount = h->markerCount;
    entry->markerTimes = in.Take(4ull * h->markerCount);
    entry->markerValues = in.Take(h->markerCount);
    entry->sequenceCount = h->sequenceCount;
    entry->sequences = (const ModelFileSequence*)in.Take(sizeof(ModelFileSequence) * (uint64_t)h->sequenceCount);
    if (!entry->markerTimes || !entry->markerValues || !entry->sequences)
        return false;
    for (uint32_t i = 0; i < h->sequenceCount; ++i) {
        const ModelFileSequence& s = entry->sequences[i];
        if (s.firstMarker > s.endMarker || s.endMarker > h->markerCount)
            return false;
    }
    for (uint32_t i = 0; i < h->deformerCount; ++i) {
        ModelFileDeformerHead d;
        if (!in.Read(&d) || !in.Take(4ull * d.boneCount))
            return false;
    }
    if (!in.Take((4ull + sizeof(ModelFileSoundEffect)) * h->soundEffectCount +
                 (uint64_t)MODEL_SOUND_EXTRA_BYTES * h->soundEffectExtraCount) ||
        !in.Take(sizeof(ModelFileTexAnim) * (uint64_t)h->texAnimCount))
        return false;
    for (uint32_t i = 0; i < h->texAnimCount; ++i) {
        uint16_t c[2];
        if (!in.Read(&c) || !in.Take(16ull * c[0] + 16ull * c[1]))
            return false;
    }
    const struct {
        uint32_t count, valueBytes;
    } lists[] = {{h->keyList1Count, 4}, {h->keyList5Count, 4}, {h->keyList2Count, 4}, {h->keyList4Count, 1},
                 {h->keyList3Count, 16}};
    for (const auto& list : lists)
        for (uint32_t i = 0; i < list.count; ++i) {
            ModelFileKeyListHead k;
            if (!in.Read(&k) || !in.Take((4ull + list.valueBytes) * k.keyCount))
                return false;
        }
    return in.Take(12ull * h->attachEventCount) && in.AtEnd();
}

// The expanded skeleton of an animation file into entry; false, logged, when it cannot be
// read.
bool PartialSkeleton(const char16_t* path, AnimFileEntry* entry) {
    uint32_t bytes = 0;
    entry->bytes = ReadFile(path, STREAM_EXPANDED, &entry->file, &bytes);
    if (!entry->bytes)
        return false;
    if (!(entry->riff = OpenContainer(bytes, entry->bytes)))
        return false;
    uint32_t chunkBytes = 0;
    const uint8_t* chunk = (const uint8_t*)RiffReadChunk(entry->riff, MODEL_CHUNK_SKELETON, &chunkBytes);
    bool ok = chunk && WalkExpanded(chunk, chunkBytes, entry);
    if (chunk)
        RiffReleaseChunk(entry->riff, MODEL_CHUNK_SKELETON);  // the container keeps the bytes
    if (!ok)
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: Parse error");
    return ok;
}

void FreeEntry(AnimFileEntry* e) {
    if (e->riff)
        HandleClose(e->riff);
    if (e->bytes)
        FileReleaseData(e->file, e->bytes);
    if (e->file)
        HandleClose(e->file);
    e->riff = nullptr;
    e->bytes = nullptr;
    e->file = nullptr;
}

// The name 4008 keeps: an archive path as it is, else the path relative to the root's folder.
void AppendName(const char16_t* root, const char16_t* path, TArray<uint8_t>* names) {
    unsigned ignored = 0;
    if (!ExtractArchiveFileId(path, &ignored)) {
        char16_t folder[MODEL_PATH_MAX];
        PathGetFolder(folder, root, MODEL_PATH_MAX);
        unsigned n = StrLen(folder);
        if (n && !StrCmpI(path, folder, n))
            path += n;
    }
    BloatPutBytes(names, path, StrBytes(path));
}

class CCollect {
public:
    CCollect(const char16_t* root, std::vector<AnimFileEntry>* entries, BloatSkeletonResult* result)
        : m_root(root), m_entries(entries), m_result(result) {}

    void Walk(const char16_t* modelName, HRiff packed, unsigned depth);

private:
    void Take(const char16_t* modelName, const char16_t* listed, unsigned depth);
    bool Listed(const char16_t* path) const {
        for (const auto& e : *m_entries)
            if (!StrCmpI(e.name.c_str(), path))
                return true;
        return false;
    }

    const char16_t* m_root;
    std::vector<AnimFileEntry>* m_entries;
    BloatSkeletonResult* m_result;
};

void CCollect::Take(const char16_t* modelName, const char16_t* listed, unsigned depth) {
    char16_t path[MODEL_PATH_MAX];
    unsigned ignored = 0;
    if (ExtractArchiveFileId(listed, &ignored)) {
        StrCopy(path, listed, MODEL_PATH_MAX);
    } else if (!IsAbsolute(listed) && IsAbsolute(modelName)) {
        char16_t folder[MODEL_PATH_MAX];
        PathGetFolder(folder, modelName, MODEL_PATH_MAX);
        PathCombine(path, MODEL_PATH_MAX, folder, listed);
    } else {
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: unable to find anim file %s", Printable(listed).text);
        LogWrite(LOG_TYPE_ERROR, "failed to combine skeleton %s", Printable(listed).text);
        return;
    }
    if (Listed(path)) {
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: anim file %s listed again, skipped", Printable(path).text);
        return;
    }
    if (m_entries->size() >= ANIM_ENTRIES_MAX) {
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: more than %u anim files, %s left out", (unsigned)ANIM_ENTRIES_MAX - 1,
                 Printable(path).text);
        return;
    }
    AnimFileEntry entry;
    entry.name = path;
    const ModelFileSkeletonHeader* skeleton = (*m_entries)[0].header;
    bool ok = PartialSkeleton(path, &entry);
    if (ok && entry.header->modelSignature != skeleton->modelSignature) {
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: Model signatures differ");
        ok = false;
    } else if (ok && entry.header->boneCount != skeleton->boneCount) {
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: Animation counts differ");
        ok = false;
    } else if (ok && entry.header->visSignature != skeleton->visSignature) {
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: Vis signatures differ");
        ok = false;
    }
    if (!ok) {
        LogWrite(LOG_TYPE_ERROR, "failed to combine skeleton %s", Printable(path).text);
        FreeEntry(&entry);
        return;
    }
    entry.skelIndex = (uint32_t)m_entries->size();
    ++m_result->animFileCount;
    AppendName(m_root, path, &m_result->animFileNames);
    m_entries->push_back(entry);

    // The file's own list, walked the same way.
    if (depth + 1 >= ANIM_DEPTH_MAX) {
        LogWrite(LOG_TYPE_ERROR, "MdlBloat: anim files of %s nested too deep, its list skipped", Printable(path).text);
        return;
    }
    HFile file = nullptr;
    uint32_t bytes = 0;
    void* data = ReadFile(path, STREAM_PACKED, &file, &bytes);
    if (!data)
        return;
    if (HRiff packed = OpenContainer(bytes, data)) {
        Walk(path, packed, depth + 1);
        HandleClose(packed);
    }
    FileReleaseData(file, data);
    HandleClose(file);
}

void CCollect::Walk(const char16_t* modelName, HRiff packed, unsigned depth) {
    uint32_t bytes = 0;
    const uint8_t* data = (const uint8_t*)RiffReadChunk(packed, CHUNK_ANIM_FILE_LIST, &bytes);
    if (!data)
        return;
    // Names are copied out first: the walk below reads other containers.
    std::vector<std::u16string> names;
    if (bytes >= 8 && ModelFileGet<uint32_t>(data, 0) == 1) {
        uint32_t count = ModelFileGet<uint32_t>(data, 4);
        uint32_t at = 8;
        for (uint32_t i = 0; i < count && at + 2 <= bytes; ++i) {
            std::u16string name;
            char16_t c;
            while (at + 2 <= bytes && (c = ModelFileGet<char16_t>(data, at)) != 0) {
                name.push_back(c);
                at += 2;
            }
            if (at + 2 > bytes || name.size() >= MODEL_PATH_MAX)
                break;  // unterminated, or longer than any path
            at += 2;
            names.push_back(name);
        }
    }
    RiffReleaseChunk(packed, CHUNK_ANIM_FILE_LIST);
    for (const auto& name : names)
        Take(modelName, name.c_str(), depth);
}

struct SeqInfo {
    const AnimFileEntry* entry;
    const ModelFileSequence* sequence;
};

}  // namespace

void BloatAnimFilesFree(std::vector<AnimFileEntry>* entries) {
    for (auto& e : *entries)
        FreeEntry(&e);
}

void BloatAnimFilesCollect(const char16_t* name, HRiff packed, std::vector<AnimFileEntry>* entries,
                           BloatSkeletonResult* result) {
    CCollect collect(name, entries, result);
    collect.Walk(name, packed, 0);
}

bool BloatAnimFilesCombine(const char16_t* name, const std::vector<AnimFileEntry>& entries,
                           TArray<uint8_t>* sequences, TArray<uint8_t>* markerTimes, TArray<uint8_t>* markerValues) {
    std::vector<SeqInfo> infos;
    for (const auto& e : entries)
        for (uint32_t i = 0; i < e.sequenceCount; ++i)
            if (!e.sequences[i].fileIndex)
                infos.push_back({&e, &e.sequences[i]});
    std::stable_sort(infos.begin(), infos.end(), [](const SeqInfo& a, const SeqInfo& b) {
        return a.sequence->sequenceId != b.sequence->sequenceId
                   ? a.sequence->sequenceId < b.sequence->sequenceId
                   : a.entry->skelIndex < b.entry->skelIndex;
    });
    // Of one id, the sequences of the earliest file.
    std::vector<SeqInfo> kept;
    for (size_t i = 0; i < infos.size(); ++i)
        if (!i || infos[i].sequence->sequenceId != infos[i - 1].sequence->sequenceId ||
            (!kept.empty() && kept.back().entry == infos[i].entry &&
             kept.back().sequence->sequenceId == infos[i].sequence->sequenceId))
            kept.push_back(infos[i]);
    if (kept.size() > COMBINED_SEQUENCES_MAX) {
        LogWrite(LOG_TYPE_ERROR, "skeleton exceeds maximum sequences after combination");
        kept.resize(COMBINED_SEQUENCES_MAX);
    }
    uint32_t markers = 0;
    for (const SeqInfo& info : kept) {
        ModelFileSequence s = *info.sequence;
        uint32_t own = s.endMarker >= s.firstMarker ? s.endMarker - s.firstMarker : 0;
        if (s.endMarker < s.firstMarker || s.endMarker > info.entry->markerCount || markers + own > MARKERS_MAX) {
            LogWrite(LOG_TYPE_ERROR, "Model (%s): the combined sequences' markers do not fit", Printable(name).text);
            return false;
        }
        BloatPutBytes(markerTimes, info.entry->markerTimes + 4 * s.firstMarker, 4ull * own);
        BloatPutBytes(markerValues, info.entry->markerValues + s.firstMarker, own);
        s.fileIndex = (uint8_t)info.entry->skelIndex;
        s.firstMarker = (uint8_t)markers;
        s.endMarker = (uint8_t)(markers + own);
        markers += own;
        BloatPut(sequences, s);
    }
    return true;
}
