#include "Engine/Model/MdlBloat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Model/ModelLoad.h"

#include <stdio.h>
#include <string.h>

// Archive streams of a model's file id.
enum : unsigned {
    STREAM_UI_PICTURE = 1,
    STREAM_EXPANDED = 2,
    STREAM_COLLISION = 11,
    STREAM_UI_PICTURE_2 = 12,
};

// Container types of model files.
constexpr unsigned MODEL_TYPE = 2;
constexpr unsigned MODEL_TYPE_UI = 5;

// Packed chunks and their expanded forms.
enum : uint32_t {
    CHUNK_GEOMETRY = 3000,
    CHUNK_SKELETON = 3001,
    CHUNK_COLLISION_BOXES = 3002,
    CHUNK_PLANES = 3007,
    CHUNK_EXPANDED_COLLISION_BOXES = 4004,
    CHUNK_EXPANDED_PLANES = 4011,
    CHUNK_CLASS_FLAGS = 4012,
    CHUNK_UI_PICTURE = 4003,
    CHUNK_UI_PICTURE_2 = 4010,
};

// Where the packed headers keep their class flags, and the headers' sizes.
constexpr uint32_t GEOMETRY_HEADER_BYTES = 48;
constexpr uint32_t GEOMETRY_CLASS_FLAGS_AT = 36;
constexpr uint32_t SKELETON_HEADER_BYTES = 44;
constexpr uint32_t SKELETON_CLASS_FLAGS_AT = 28;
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
    CConvert c(packed, CHUNK_COLLISION_BOXES, collision, CHUNK_EXPANDED_COLLISION_BOXES);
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
    CConvert c(packed, CHUNK_PLANES, collision, CHUNK_EXPANDED_PLANES);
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

uint32_t ClassFlags(HRiff packed, uint32_t chunk, uint32_t headerBytes, uint32_t at) {
    uint32_t bytes = 0;
    const uint8_t* data = (const uint8_t*)RiffReadChunk(packed, chunk, &bytes);
    uint32_t flags = data && bytes >= headerBytes ? data[at] : 0;
    if (data)
        RiffReleaseChunk(packed, chunk);
    return flags;
}

}  // namespace

int ModelFileExpand(const char16_t* name, HRiff packed, HRiff expanded, HRiff collision) {
    ASSERT(name && packed && expanded && collision);
    bool ok = true;
    static const uint32_t VERSIONED[][2] = {{3003, 4005}, {3004, 4006}, {3008, 4013}, {3009, 4014}};
    for (const auto& pair : VERSIONED)
        ok &= ConvertVersioned(name, packed, pair[0], expanded, pair[1], false);
    ok &= ConvertVersioned(name, packed, 3006, expanded, 4009, true);
    uint32_t geometryFlags = ClassFlags(packed, CHUNK_GEOMETRY, GEOMETRY_HEADER_BYTES, GEOMETRY_CLASS_FLAGS_AT);
    uint32_t skeletonFlags = ClassFlags(packed, CHUNK_SKELETON, SKELETON_HEADER_BYTES, SKELETON_CLASS_FLAGS_AT);
    TArray<uint8_t>* flags = RiffWriteChunkBegin(collision, CHUNK_CLASS_FLAGS);
    PutU32(flags, 1);
    PutU32(flags, geometryFlags);
    PutU32(flags, skeletonFlags);
    RiffWriteChunkEnd(collision, CHUNK_CLASS_FLAGS);
    ok &= ConvertCollisionBoxes(name, packed, collision);
    ok &= ConvertPlanes(name, packed, collision);
    return ok ? 1 : 0;
}

static bool WriteStream(uint32_t fileId, unsigned stream, const void* data, uint32_t bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    bool ok = FileWrite(file, data, bytes);
    HandleClose(file);
    return ok;
}

// The type-5 file's pictures, as they are packed.
static void UnpackUiPictures(uint32_t fileId, HRiff packed) {
    static const uint32_t PICTURES[][2] = {{CHUNK_UI_PICTURE, STREAM_UI_PICTURE}, {CHUNK_UI_PICTURE_2, STREAM_UI_PICTURE_2}};
    for (const auto& picture : PICTURES) {
        uint32_t bytes = 0;
        const void* data = RiffReadChunk(packed, picture[0], &bytes);
        if (!data)
            return;
        WriteStream(fileId, picture[1], data, bytes);
        RiffReleaseChunk(packed, picture[0]);
    }
}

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

int ModelFileBloat(uint32_t fileId, uint32_t byteCount, const void* data, void** statePointer) {
    ModelBloatState* state = statePointer ? (ModelBloatState*)*statePointer : nullptr;
    if (!state) {
        state = new ModelBloatState;
        if (statePointer)
            *statePointer = state;
    }
    if (!state->expandedFile) {
        state->type = RiffDataGetType(byteCount, data);
        if (state->type != MODEL_TYPE && state->type != MODEL_TYPE_UI)
            return Finish(state, statePointer);
        if (!(state->expandedFile = FileOpenArchiveId(nullptr, fileId, STREAM_EXPANDED, FILE_OPEN_WRITE, nullptr)))
            return Finish(state, statePointer);
        MakeArchiveFilePath(state->name, fileId);
        if (!(state->packed = RiffOpen(RIFF_CREATE_BORROW, byteCount, data))) {
            state->failed = true;
            return Finish(state, statePointer);
        }
        state->expanded = RiffCreate(state->type);
        if (!(state->collisionFile = FileOpenArchiveId(nullptr, fileId, STREAM_COLLISION, FILE_OPEN_WRITE, nullptr)))
            return Finish(state, statePointer);
        state->collision = RiffCreate(MODEL_TYPE);
    }
    if (!state->expandedBytes.Count()) {
        if (!ModelFileExpand(state->name, state->packed, state->expanded, state->collision))
            state->failed = true;
        RiffSave(state->expanded, &state->expandedBytes);
        FileWrite(state->expandedFile, state->expandedBytes.Ptr(), state->expandedBytes.Count());
        if (!state->collisionBytes.Count()) {
            RiffSave(state->collision, &state->collisionBytes);
            FileWrite(state->collisionFile, state->collisionBytes.Ptr(), state->collisionBytes.Count());
        }
        if (statePointer && state->type == MODEL_TYPE_UI)
            return state->failed ? 0 : 1;  // the pictures on the next call
    }
    if (state->type == MODEL_TYPE_UI)
        UnpackUiPictures(fileId, state->packed);
    return Finish(state, statePointer);
}
