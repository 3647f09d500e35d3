#include "Engine/Model/MdlBloat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Model/MdlBloatParts.h"
#include "Engine/Model/MdlDecomp.h"
#include "Engine/Model/ModelLoad.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include <stdio.h>
#include <string.h>

// Archive streams of a model's file id.
enum : unsigned {
    STREAM_EXPANDED = 2,
    STREAM_COLLISION = 11,
};

// Packed chunks and their expanded forms.
enum : uint32_t {
    CHUNK_COLLISION_BOXES = 3002,
    CHUNK_PLANES = 3007,
};

constexpr uint32_t FAILURE_CHECKSUM_SEED = 0xA20B56F5;

struct ModelBloatState {
    unsigned type = 0;
    HRiff packed = nullptr;
    HFile expandedFile = nullptr;
    HRiff expanded = nullptr;
    TArray<uint8_t> expandedBytes{256};
    HFile collisionFile = nullptr;
    HRiff collision = nullptr;
    TArray<uint8_t> collisionBytes{256};
    uint32_t fileId = 0;
    char16_t name[FILE_ID_MAX_PATH] = {};
    bool failed = false;
};

static uint32_t ReadU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

static void PutU32(TArray<uint8_t>* out, uint32_t v) {
    const uint8_t bytes[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    out->Add(bytes, 4);
}

static void Report(const char16_t* name, uint32_t chunk, uint32_t bytes, const uint8_t* data, uint32_t flags) {
    char printable[64];
    ModelFilePrintName(name, printable, sizeof(printable));
    LogWrite(LOG_TYPE_ERROR, "Model Decomp failed on '%s' chunk %u size %u flags %x", printable, chunk, bytes, flags);
    uint32_t checksum = FAILURE_CHECKSUM_SEED;
    for (uint32_t i = 0; i < bytes; ++i)
        checksum = (checksum ^ data[i] ^ ((uint32_t)data[i] << 2)) << 1;
    LogWrite(LOG_TYPE_ERROR, "checksum %x", checksum);
}

namespace {

// One packed chunk read, and the expanded chunk written, for the length of one conversion.
class CConvert {
public:
    CConvert(HRiff from, uint32_t fromId, HRiff to, uint32_t toId) : m_from(from), m_fromId(fromId), m_to(to), m_toId(toId) {
        data = (const uint8_t*)RiffReadChunk(from, fromId, &bytes);
        out = RiffWriteChunkBegin(to, toId);
    }
    ~CConvert() {
        if (data)
            RiffReleaseChunk(m_from, m_fromId);
        RiffWriteChunkEnd(m_to, m_toId);
    }
    // The failure report; the expanded chunk stays empty.
    bool Fail(const char16_t* name, uint32_t flags) {
        Report(name, m_fromId, bytes, data, flags);
        out->Clear();
        return false;
    }

    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    TArray<uint8_t>* out;

private:
    HRiff m_from;
    uint32_t m_fromId;
    HRiff m_to;
    uint32_t m_toId;
};

// Format word 1, then the bytes the expanded chunk keeps.
bool ConvertVersioned(const char16_t* name, HRiff packed, uint32_t from, HRiff expanded, uint32_t to, bool keepWord) {
    CConvert c(packed, from, expanded, to);
    if (!c.data)
        return true;
    if (c.bytes < 4 || ReadU32(c.data) != 1)
        return c.Fail(name, 0);
    c.out->Add(c.data + (keepWord ? 0 : 4), c.bytes - (keepWord ? 0 : 4));
    return true;
}

// {2, n, n boxes of 16 bytes}; a chunk too short for its head is simply none.
bool ConvertCollisionBoxes(const char16_t* name, HRiff packed, HRiff collision) {
    CConvert c(packed, CHUNK_COLLISION_BOXES, collision, MODEL_CHUNK_COLLISION);
    if (!c.data || c.bytes < 8)
        return true;
    uint32_t n = ReadU32(c.data + 4);
    if (ReadU32(c.data) != 2 || (n && (uint64_t)8 + 16ull * n > c.bytes))
        return c.Fail(name, 0);
    PutU32(c.out, 2);
    PutU32(c.out, n);
    if (n)
        c.out->Add(c.data + 8, 16 * n);
    return true;
}

// {1, n, n plane groups of {flags, m, m planes of 16 bytes}}.
bool ConvertPlanes(const char16_t* name, HRiff packed, HRiff collision) {
    CConvert c(packed, CHUNK_PLANES, collision, MODEL_CHUNK_SIGHT_PLANES);
    if (!c.data || c.bytes <= 4)
        return true;
    if (c.bytes < 8 || ReadU32(c.data) != 1 || !ReadU32(c.data + 4))
        return c.Fail(name, 0);
    uint32_t n = ReadU32(c.data + 4);
    uint64_t at = 8;
    for (uint32_t g = 0; g < n; ++g) {
        if (at + 8 > c.bytes)
            return c.Fail(name, 0);
        uint64_t m = ReadU32(c.data + at + 4);
        at += 8 + 16 * m;
        if (at > c.bytes)
            return c.Fail(name, 0);
    }
    PutU32(c.out, 1);
    PutU32(c.out, n);
    c.out->Add(c.data + 8, (unsigned)(at - 8));
    return true;
}

bool ConvertGeometry(const char16_t* name, HRiff packed, HRiff expanded, uint32_t* classFlags) {
    CConvert c(packed, MODEL_CHUNK_GEOMETRY_PACKED, expanded, MODEL_CHUNK_GEOMETRY);
    *classFlags = 0;
    if (c.data && !BloatGeometry(c.data, c.bytes, c.out, classFlags))
        return c.Fail(name, *classFlags);
    return true;
}

bool ConvertSkeleton(const char16_t* name, HRiff packed, HRiff expanded, BloatSkeletonResult* result) {
    CConvert c(packed, MODEL_CHUNK_SKELETON_PACKED, expanded, MODEL_CHUNK_SKELETON);
    if (c.data && !BloatSkeleton(name, packed, c.data, c.bytes, c.out, result)) {
        result->animFileCount = 0;
        result->cylinders.Clear();
        return c.Fail(name, result->classFlags);
    }
    return true;
}

}  // namespace

int ModelFileExpand(const char16_t* name, HRiff packed, HRiff expanded, HRiff collision) {
    ASSERT(name && packed && expanded && collision);
    bool ok = true;
    uint32_t geometryFlags = 0;
    ok &= ConvertGeometry(name, packed, expanded, &geometryFlags);
    static const uint32_t VERSIONED[][2] = {{3003, MODEL_CHUNK_TEXTURE_PATHS},
                                            {3004, MODEL_CHUNK_SOUND_PATHS},
                                            {3008, MODEL_CHUNK_MATERIAL_PATHS},
                                            {3009, MODEL_CHUNK_ATTACH_PATHS}};
    for (const auto& pair : VERSIONED)
        ok &= ConvertVersioned(name, packed, pair[0], expanded, pair[1], false);
    ok &= ConvertVersioned(name, packed, 3006, expanded, MODEL_CHUNK_CAMERAS, true);
    BloatSkeletonResult skeleton;
    ok &= ConvertSkeleton(name, packed, expanded, &skeleton);
    if (skeleton.animFileCount) {
        TArray<uint8_t>* files = RiffWriteChunkBegin(expanded, MODEL_CHUNK_ANIM_FILES);
        PutU32(files, skeleton.animFileCount);
        files->Add(skeleton.animFileNames.Ptr(), skeleton.animFileNames.Count());
        RiffWriteChunkEnd(expanded, MODEL_CHUNK_ANIM_FILES);
    }
    TArray<uint8_t>* flags = RiffWriteChunkBegin(collision, MODEL_CHUNK_COLLISION_HEADER);
    PutU32(flags, 1);
    PutU32(flags, geometryFlags);
    PutU32(flags, skeleton.classFlags);
    RiffWriteChunkEnd(collision, MODEL_CHUNK_COLLISION_HEADER);
    ok &= ConvertCollisionBoxes(name, packed, collision);
    if (uint32_t cylinderBytes = skeleton.cylinders.Count()) {
        TArray<uint8_t>* cylinders = RiffWriteChunkBegin(collision, MODEL_CHUNK_BOUNDING_CYLINDERS);
        PutU32(cylinders, 1);
        PutU32(cylinders, cylinderBytes / (uint32_t)sizeof(ModelFileCylinder));
        cylinders->Add(skeleton.cylinders.Ptr(), cylinderBytes);
        RiffWriteChunkEnd(collision, MODEL_CHUNK_BOUNDING_CYLINDERS);
    }
    ok &= ConvertPlanes(name, packed, collision);
    return ok ? 1 : 0;
}

// Expansions of one file id take turns: the download thread and the loader may both expand a
// file; different ids go on side by side.
namespace {

class CFileIdLocks {
public:
    void Lock(uint32_t fileId) {
        std::unique_lock<std::mutex> hold(m_mutex);
        Entry& e = m_entries[fileId];
        ++e.users;
        m_free.wait(hold, [&] { return !e.busy; });
        e.busy = true;
    }
    void Unlock(uint32_t fileId) {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            auto it = m_entries.find(fileId);
            it->second.busy = false;
            if (!--it->second.users)
                m_entries.erase(it);
        }
        m_free.notify_all();
    }

private:
    struct Entry {
        unsigned users = 0;
        bool busy = false;
    };
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::map<uint32_t, Entry> m_entries;  // node-based: an entry stays put while others come and go
};

CFileIdLocks& FileIdLocks() {
    static CFileIdLocks locks;
    return locks;
}

class CFileIdLock {
public:
    explicit CFileIdLock(uint32_t fileId) : m_fileId(fileId) { FileIdLocks().Lock(fileId); }
    ~CFileIdLock() { FileIdLocks().Unlock(m_fileId); }
    CFileIdLock(const CFileIdLock&) = delete;
    CFileIdLock& operator=(const CFileIdLock&) = delete;

private:
    uint32_t m_fileId;
};

}  // namespace

static int Finish(ModelBloatState* state, void** statePointer) {
    for (HRiff riff : {state->expanded, state->collision, state->packed})
        if (riff)
            HandleClose(riff);
    for (HFile file : {state->expandedFile, state->collisionFile})
        if (file)
            HandleClose(file);
    int result = state->failed ? 0 : 1;
    delete state;
    if (statePointer)
        *statePointer = nullptr;
    return result;
}

// A stream that cannot be opened or written fails the expansion: the caller would otherwise
// take the file as expanded.
static int StreamFailed(ModelBloatState* state, void** statePointer, unsigned stream, const char* what) {
    LogWrite(LOG_TYPE_ERROR, "Model %#08x: unable to %s stream %u", state->fileId, what, stream);
    state->failed = true;
    return Finish(state, statePointer);
}

int ModelFileBloat(uint32_t fileId, uint32_t byteCount, const void* data, void** statePointer) {
    CFileIdLock lock(fileId);
    ModelBloatState* state = statePointer ? (ModelBloatState*)*statePointer : nullptr;
    if (!state) {
        state = new ModelBloatState;
        state->fileId = fileId;
        if (statePointer)
            *statePointer = state;
    }
    if (!state->expandedFile) {
        state->type = RiffDataGetType(byteCount, data);
        if (state->type != MODEL_FILE_TYPE && state->type != MODEL_FILE_TYPE_UI)
            return Finish(state, statePointer);
        if (!(state->expandedFile = FileOpenArchiveId(nullptr, fileId, STREAM_EXPANDED, FILE_OPEN_WRITE, nullptr)))
            return StreamFailed(state, statePointer, STREAM_EXPANDED, "open");
        MakeArchiveFilePath(state->name, fileId);
        if (!(state->packed = RiffOpen(RIFF_CREATE_BORROW, byteCount, data))) {
            state->failed = true;
            return Finish(state, statePointer);
        }
        state->expanded = RiffCreate(state->type);
        if (!(state->collisionFile = FileOpenArchiveId(nullptr, fileId, STREAM_COLLISION, FILE_OPEN_WRITE, nullptr)))
            return StreamFailed(state, statePointer, STREAM_COLLISION, "open");
        state->collision = RiffCreate(MODEL_FILE_TYPE);
    }
    if (!state->expandedBytes.Count()) {
        if (!ModelFileExpand(state->name, state->packed, state->expanded, state->collision))
            state->failed = true;
        RiffSave(state->expanded, &state->expandedBytes);
        if (!FileWrite(state->expandedFile, state->expandedBytes.Ptr(), state->expandedBytes.Count()))
            return StreamFailed(state, statePointer, STREAM_EXPANDED, "write");
        if (!state->collisionBytes.Count()) {
            RiffSave(state->collision, &state->collisionBytes);
            if (!FileWrite(state->collisionFile, state->collisionBytes.Ptr(), state->collisionBytes.Count()))
                return StreamFailed(state, statePointer, STREAM_COLLISION, "write");
        }
        if (statePointer && state->type == MODEL_FILE_TYPE_UI)
            return state->failed ? 0 : 1;  // the pictures on the next call
    }
    if (state->type == MODEL_FILE_TYPE_UI)
        ModelFileUnpackUiPictures(fileId, state->packed);
    return Finish(state, statePointer);
}
