#include "Base/Services/Riff.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <string.h>

static const char RIFF_TYPE_NAME[] = "HRiff";
static constexpr uint32_t RIFF_ACCESS = HandleKey("riff");

namespace {

typedef THashKeyVal<uint32_t> ChunkKey;

struct RiffChunk : ChunkKey {
    THashLink m_hashLink;
    unsigned m_flags = 0;
    unsigned readLock = 0;
    const uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
    TArray<uint8_t> m_writeBuffer{RIFF_WRITE_GROWTH_STEP};

    static void* operator new(size_t bytes) { return MemAlloc(bytes, 0, "Riff.cpp", __LINE__); }
    static void operator delete(void* block) { MemFree(block); }
};

class CRiff : public CRefObject {
public:
    static void* operator new(size_t bytes) { return MemAlloc(bytes, 0, "Riff.cpp", __LINE__); }
    static void operator delete(void* block) { MemFree(block); }

    ~CRiff() override {
        while (RiffChunk* chunk = m_chunks.Head()) {
            m_chunks.Unlink(chunk);
            delete chunk;
        }
        if (!(m_flags & RIFF_CREATE_BORROW))
            MemFree((void*)m_data);
    }

    unsigned m_type = RIFF_TYPE_INVALID;
    unsigned m_flags = 0;
    uint64_t m_total = RIFF_HEADER_BYTES;  // the bytes RiffSave appends
    const uint8_t* m_data = nullptr;
    THash<RiffChunk, ChunkKey> m_chunks{&RiffChunk::m_hashLink, HASH_SLOTS_INITIAL};
};

}  // namespace

static CRiff* GetRiff(HRiff riff) {
    CRiff* ptr = static_cast<CRiff*>(HandleGetObject(riff, RIFF_ACCESS));
    ASSERT(ptr);
    return ptr;
}

static uint32_t ReadU32(const uint8_t* bytes) {
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

static void AppendU32(TArray<uint8_t>* bytes, uint32_t value) {
    const uint8_t le[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    bytes->Add(le, 4);
}

static RiffChunk* FindChunk(CRiff* riff, uint32_t id) {
    return riff->m_chunks.Find(ChunkKey(id));
}

static RiffChunk* AddChunk(CRiff* riff, uint32_t id) {
    if (RiffChunk* chunk = FindChunk(riff, id))
        return chunk;
    RiffChunk* chunk = new RiffChunk;
    chunk->m_value = id;
    riff->m_chunks.Add(chunk);
    return chunk;
}

static uint64_t ChunkBytes(const RiffChunk* chunk) {
    return chunk->m_length ? (uint64_t)chunk->m_length + RIFF_CHUNK_HEADER_BYTES : 0;
}

unsigned RiffDataGetType(uint32_t length, const void* data) {
    if (length < RIFF_HEADER_BYTES || !data)
        return RIFF_TYPE_INVALID;
    const uint8_t* bytes = (const uint8_t*)data;
    if (memcmp(bytes, RIFF_SIGNATURE, 4) || bytes[4] >= RIFF_TYPES)
        return RIFF_TYPE_INVALID;
    return bytes[4];
}

HRiff RiffOpen(unsigned flags, uint32_t length, const void* data) {
    // The bytes come from files and servers: a bad header fails the open.
    unsigned type = RiffDataGetType(length, data);
    if (type == RIFF_TYPE_INVALID) {
        LogWrite(LOG_TYPE_ERROR, "Riff: Invalid container header");
        return nullptr;
    }
    CRiff* riff = new CRiff;
    riff->m_type = type;
    riff->m_flags = flags;
    if (flags & RIFF_CREATE_BORROW) {
        riff->m_data = (const uint8_t*)data;
    } else {
        uint8_t* copy = (uint8_t*)MemAlloc(length, 0, "Riff.cpp", __LINE__);
        MemCopy(copy, data, length);
        riff->m_data = copy;
    }

    uint32_t offset = RIFF_HEADER_BYTES;
    while (length - offset >= RIFF_CHUNK_HEADER_BYTES) {
        uint32_t id = ReadU32(riff->m_data + offset);
        uint32_t chunkLength = ReadU32(riff->m_data + offset + 4);
        offset += RIFF_CHUNK_HEADER_BYTES;
        if (chunkLength > length - offset)
            break;
        if (!chunkLength) {
            LogWriteW(LOG_TYPE_PERF, u"Riff: Discarding zero byte chunk %u", id);
            continue;
        }
        RiffChunk* chunk = AddChunk(riff, id);
        riff->m_total -= ChunkBytes(chunk);
        chunk->m_data = riff->m_data + offset;
        chunk->m_length = chunkLength;
        riff->m_total += ChunkBytes(chunk);
        offset += chunkLength;
    }
    return HandleCreate(riff, RIFF_TYPE_NAME, RIFF_ACCESS);
}

HRiff RiffCreate(unsigned type) {
    ASSERT(type != RIFF_TYPE_INVALID && type < RIFF_TYPES);
    CRiff* riff = new CRiff;
    riff->m_type = type;
    riff->m_flags = RIFF_CREATE_WRITE;
    return HandleCreate(riff, RIFF_TYPE_NAME, RIFF_ACCESS);
}

unsigned RiffGetType(HRiff riff) {
    return GetRiff(riff)->m_type;
}

const void* RiffReadChunk(HRiff riff, uint32_t id, uint32_t* length) {
    ASSERT(length);
    RiffChunk* chunk = FindChunk(GetRiff(riff), id);
    *length = 0;
    if (!chunk)
        return nullptr;
    ASSERT(!(chunk->m_flags & CHUNK_FLAG_WRITE_LOCK));
    if (!chunk->m_length)
        return nullptr;
    ++chunk->readLock;
    *length = chunk->m_length;
    return chunk->m_data;
}

void RiffReleaseChunk(HRiff riff, uint32_t id) {
    RiffChunk* chunk = FindChunk(GetRiff(riff), id);
    ASSERT(chunk);
    ASSERT(chunk->readLock);
    --chunk->readLock;
}

TArray<uint8_t>* RiffWriteChunkBegin(HRiff riff, uint32_t id) {
    CRiff* ptr = GetRiff(riff);
    ASSERT(ptr->m_flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND));
    RiffChunk* chunk = FindChunk(ptr, id);
    if (chunk) {
        ASSERT(!(ptr->m_flags & RIFF_CREATE_APPEND));
        ASSERT(!(chunk->m_flags & CHUNK_FLAG_WRITE_LOCK));
        ASSERT(!chunk->readLock);
        ptr->m_total -= ChunkBytes(chunk);
    } else {
        chunk = AddChunk(ptr, id);
    }
    chunk->m_data = nullptr;
    chunk->m_length = 0;
    chunk->m_flags |= CHUNK_FLAG_WRITE_LOCK;
    chunk->m_writeBuffer.Trim(0);
    return &chunk->m_writeBuffer;
}

void RiffWriteChunkEnd(HRiff riff, uint32_t id) {
    CRiff* ptr = GetRiff(riff);
    RiffChunk* chunk = FindChunk(ptr, id);
    ASSERT(chunk);
    ASSERT(chunk->m_flags & CHUNK_FLAG_WRITE_LOCK);
    chunk->m_flags &= ~CHUNK_FLAG_WRITE_LOCK;
    chunk->m_data = chunk->m_writeBuffer.Ptr();
    chunk->m_length = chunk->m_writeBuffer.Count();
    ptr->m_total += ChunkBytes(chunk);
}

void RiffSave(HRiff riff, TArray<uint8_t>* bytes) {
    ASSERT(bytes);
    CRiff* ptr = GetRiff(riff);
    unsigned start = bytes->Count();
    bytes->Add((const uint8_t*)RIFF_SIGNATURE, 4);
    bytes->Add((uint8_t)ptr->m_type);
    for (RiffChunk* chunk = ptr->m_chunks.Head(); chunk; chunk = ptr->m_chunks.Next(chunk)) {
        // A chunk still being written has no data yet.
        if (!chunk->m_length)
            continue;
        AppendU32(bytes, chunk->m_value);
        AppendU32(bytes, chunk->m_length);
        bytes->Add(chunk->m_data, chunk->m_length);
    }
    ASSERT(bytes->Count() - start == ptr->m_total);
}
