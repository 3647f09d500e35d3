#include "Engine/Event/EvtRec.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsPrivateFile.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Product.h"
#include "Engine/Event/EvtTypes.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#define arrsize(a) (sizeof(a) / sizeof((a)[0]))

static constexpr uint8_t REC_MAGIC[4] = {'r', 't', 'v', 'e'};
static constexpr unsigned LARGE_CHUNK_STEP = 1024;
static constexpr unsigned PATH_BYTES = 4 * MAX_PATH;

static const int8_t s_sizeof[] = {
    4,  4,  4,  12, -1, 4,  0,  16, 0,  0,  8,  4,  4,  16, 8,  8,  -1, 0,  -1, 12, 12, -1, 0,  12,
    -1, 4,  12, 12, 0,  24, 24, 0,  24, 24, 24, 8,  -1, 0,  0,  8,  0,  8,  0,  20, 20, 20, 4,  8,
};
static_assert(arrsize(s_sizeof) == EVENT_NUM_IDS);

static uint8_t* ChunkData(EvtRecChunk* chunk) {
    return (uint8_t*)(chunk + 1);
}

static void FreeChunk(EvtRecChunk* chunk) {
    chunk->~EvtRecChunk();
    MemFree(chunk);
}

static void FileHeader(uint8_t header[EVT_REC_HEADER_BYTES]) {
    uint32_t buildId = RtlGetBuildId();
    memcpy(header, REC_MAGIC, sizeof(REC_MAGIC));
    for (unsigned i = 0; i < 4; ++i)
        header[4 + i] = (uint8_t)(buildId >> (8 * i));
}

int EvtRecGetSize(unsigned id) {
    ASSERT(id < arrsize(s_sizeof));
    return s_sizeof[id];
}

bool EvtRecAppend(EvtRecBuffer* buffer, unsigned id, unsigned bytes, const void* data, bool live) {
    ASSERT(id < arrsize(s_sizeof));
    int fixed = s_sizeof[id];
    if (fixed != -1)
        ASSERT(bytes == (unsigned)fixed);
    else
        ASSERT(bytes <= 0xFFFF);
    unsigned size = 1 + bytes + (fixed == -1 ? 2 : 0);
    if (size > buffer->limit - buffer->used)
        return false;

    EvtRecChunk* chunk = buffer->chunks.Tail();
    if (!chunk || chunk->capacity - chunk->used < size) {
        unsigned capacity = EVT_REC_CHUNK_BYTES;
        if (size > capacity)
            capacity = (size + LARGE_CHUNK_STEP - 1) / LARGE_CHUNK_STEP * LARGE_CHUNK_STEP;
        chunk = new (MEM_ALLOC(sizeof(EvtRecChunk) + capacity, 0)) EvtRecChunk;
        chunk->used = 0;
        chunk->capacity = capacity;
        buffer->chunks.Link(chunk);
    }
    uint8_t* out = ChunkData(chunk) + chunk->used;
    *out++ = (uint8_t)(id | (live ? HDR_ID_FLAG_SOURCE : 0));
    if (fixed == -1) {
        *out++ = (uint8_t)bytes;
        *out++ = (uint8_t)(bytes >> 8);
    }
    if (bytes)
        memcpy(out, data, bytes);
    chunk->used += size;
    buffer->used += size;
    return true;
}

// Typed text, passwords included, is recorded as ordinary character events: the file is
// its owner's alone. System calls only, so that the crash report may write it.
static bool WriteAll(int fd, const uint8_t* data, size_t bytes) {
    while (bytes) {
        ssize_t wrote = write(fd, data, bytes);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        bytes -= (size_t)wrote;
    }
    return true;
}

bool EvtRecWriteFile(EvtRecBuffer* buffer, const char16_t* filename) {
    ASSERT(filename);
    char path[PATH_BYTES];
    if (!OsPathToSystem(path, sizeof(path), filename))
        return false;
    int fd = OsPrivateFileOpen(path, OS_PRIVATE_FILE_TRUNCATE);
    if (fd < 0)
        return false;
    uint8_t header[EVT_REC_HEADER_BYTES];
    FileHeader(header);
    bool ok = WriteAll(fd, header, sizeof(header));
    for (EvtRecChunk* chunk = buffer->chunks.Head(); ok && chunk; chunk = buffer->chunks.Next(chunk))
        ok = WriteAll(fd, ChunkData(chunk), chunk->used);
    return close(fd) == 0 && ok;
}

unsigned EvtRecGetRequest(char16_t* file, unsigned chars) {
    ASSERT(chars);
    file[0] = 0;
    static const struct {
        const char* variable;
        unsigned request;
    } requests[] = {{EVT_REC_ENV_PLAYBACK, EVT_REC_REQUEST_PLAYBACK}, {EVT_REC_ENV_RECORD, EVT_REC_REQUEST_RECORD}};
    for (const auto& entry : requests) {
        const char* value = getenv(entry.variable);
        if (!value || !value[0])
            continue;
        if (!OsPathFromSystem(file, chars, value)) {
            LogWrite(LOG_TYPE_ERROR, "%s: file name too long", entry.variable);
            return EVT_REC_REQUEST_NONE;
        }
        return entry.request;
    }
    return EVT_REC_REQUEST_NONE;
}

void EvtRecFlush(EvtRecBuffer* buffer, CEvtStream* stream) {
    if (!(buffer->flags & EVT_REC_FLAG_HEADER_WRITTEN)) {
        uint8_t header[EVT_REC_HEADER_BYTES];
        FileHeader(header);
        stream->Write(sizeof(header), header);
        buffer->flags |= EVT_REC_FLAG_HEADER_WRITTEN;
    }
    for (EvtRecChunk* chunk = buffer->chunks.Head(); chunk; chunk = buffer->chunks.Next(chunk))
        if (chunk->used)
            stream->Write(chunk->used, ChunkData(chunk));
    // The first chunk stays for the next pump.
    EvtRecChunk* first = buffer->chunks.Head();
    while (EvtRecChunk* chunk = buffer->chunks.Tail()) {
        if (chunk == first)
            break;
        buffer->chunks.Unlink(chunk);
        FreeChunk(chunk);
    }
    if (first)
        first->used = 0;
    buffer->used = 0;
}

void EvtRecFree(EvtRecBuffer* buffer) {
    while (EvtRecChunk* chunk = buffer->chunks.Head()) {
        buffer->chunks.Unlink(chunk);
        FreeChunk(chunk);
    }
    buffer->used = 0;
}

unsigned EvtRecParseNext(const uint8_t** cursor, const uint8_t* end, EvtRecEvent* event) {
    const uint8_t* p = *cursor;
    if (p >= end)
        return EVT_REC_PARSE_END;
    unsigned id = *p & ~HDR_ID_FLAG_SOURCE;
    if (id >= arrsize(s_sizeof)) {
        LogWrite(LOG_TYPE_ERROR, "Event log file invalid");
        return EVT_REC_PARSE_INVALID;
    }
    bool live = (*p & HDR_ID_FLAG_SOURCE) != 0;
    ++p;
    unsigned bytes;
    if (s_sizeof[id] == -1) {
        if (end - p < 2)
            return EVT_REC_PARSE_END;
        bytes = p[0] | (unsigned)p[1] << 8;
        p += 2;
    } else {
        bytes = (unsigned)s_sizeof[id];
    }
    if ((size_t)(end - p) < bytes)
        return EVT_REC_PARSE_END;
    event->id = id;
    event->bytes = bytes;
    event->live = live;
    event->data = p;
    *cursor = p + bytes;
    return EVT_REC_PARSE_OK;
}

unsigned EvtRecCheckHeader(const uint8_t* cursor, const uint8_t* end, uint32_t* buildId) {
    if (end - cursor < (ptrdiff_t)EVT_REC_HEADER_BYTES || memcmp(cursor, REC_MAGIC, sizeof(REC_MAGIC)))
        return EVT_REC_HEADER_INVALID;
    *buildId = cursor[4] | (uint32_t)cursor[5] << 8 | (uint32_t)cursor[6] << 16 | (uint32_t)cursor[7] << 24;
    return *buildId == RtlGetBuildId() ? EVT_REC_HEADER_OK : EVT_REC_HEADER_OTHER_BUILD;
}
