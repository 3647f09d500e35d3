#include "Base/Os/Linux/Exe/ErrDump/ErrMinidump.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrSystem.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrThread.h"
#include "Base/Os/Linux/Exe/OsPrivateFile.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static constexpr unsigned THREAD_COUNT_OFFSET = 40;
static constexpr unsigned DUMP_CHUNK_BYTES = 4096;

struct DumpWriter {
    int fd = -1;
    bool failed;
    unsigned used;
    uint32_t threads;
    uint8_t chunk[DUMP_CHUNK_BYTES];
};

static DumpWriter s_dump;

static void Flush() {
    unsigned done = 0;
    while (done < s_dump.used && !s_dump.failed) {
        ssize_t n = write(s_dump.fd, s_dump.chunk + done, s_dump.used - done);
        if (n <= 0)
            s_dump.failed = true;
        else
            done += (unsigned)n;
    }
    s_dump.used = 0;
}

static void PutBytes(const void* bytes, unsigned count) {
    const uint8_t* p = (const uint8_t*)bytes;
    while (count) {
        if (s_dump.used == DUMP_CHUNK_BYTES)
            Flush();
        unsigned piece = DUMP_CHUNK_BYTES - s_dump.used;
        if (piece > count)
            piece = count;
        memcpy(s_dump.chunk + s_dump.used, p, piece);
        s_dump.used += piece;
        p += piece;
        count -= piece;
    }
}

static void PutLe(uint64_t value, unsigned bytes) {
    uint8_t out[8];
    for (unsigned i = 0; i < bytes; ++i)
        out[i] = (uint8_t)(value >> (8 * i));
    PutBytes(out, bytes);
}

static void Put16(uint64_t value) {
    PutLe(value, 2);
}

static void Put32(uint64_t value) {
    PutLe(value, 4);
}

static void Put64(uint64_t value) {
    PutLe(value, 8);
}

bool ErrDumpBegin(const char* sysPath, uint32_t kind, uint32_t signal, int32_t signalCode, uint64_t faultAddress) {
    // The dump folder may be the current folder, which others may write to.
    s_dump.fd = OsPrivateFileOpen(sysPath, OS_PRIVATE_FILE_TRUNCATE);
    if (s_dump.fd < 0)
        return false;
    s_dump.failed = false;
    s_dump.used = 0;
    s_dump.threads = 0;
    PutBytes(ERR_DUMP_MAGIC, 4);
    Put32(ERR_DUMP_VERSION);
    Put32(kind);
    Put32(signal);
    Put32((uint32_t)signalCode);
    Put32((uint32_t)getpid());
    Put64(faultAddress);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    Put64((uint64_t)now.tv_sec);
    Put32(0);
    Put32(0);
    Put32(RtlGetBuildId());
    Put32(0);
    return true;
}

void ErrDumpAddThread(const ErrThreadState* state, const char16_t* name) {
    if (s_dump.fd < 0)
        return;
    Put32((uint32_t)state->threadId);
    Put32(state->frameCount);
    char narrow[ERR_DUMP_NAME_BYTES] = {};
    StrUtf16ToUtf8(narrow, sizeof(narrow), name ? name : u"");
    PutBytes(narrow, sizeof(narrow));
    for (uint64_t reg : state->registers)
        Put64(reg);
    Put64(state->codeAddress);
    PutBytes(state->code, sizeof(state->code));
    PutBytes(state->codeRowRead, sizeof(state->codeRowRead));
    Put16(0);
    for (unsigned i = 0; i < state->frameCount; ++i) {
        Put64(state->frames[i].pc);
        Put64(state->frames[i].sp);
    }
    ++s_dump.threads;
}

void ErrDumpEnd() {
    if (s_dump.fd < 0)
        return;
    unsigned modules = ErrSystemModuleCount();
    for (unsigned i = 0; i < modules; ++i) {
        const ErrModule* module = ErrSystemGetModule(i);
        unsigned bytes = StrLenA(module->path);
        Put64(module->start);
        Put64(module->end);
        Put16(bytes);
        PutBytes(module->path, bytes);
    }
    Flush();
    uint8_t counts[8];
    for (unsigned i = 0; i < 4; ++i) {
        counts[i] = (uint8_t)(s_dump.threads >> (8 * i));
        counts[4 + i] = (uint8_t)(modules >> (8 * i));
    }
    if (!s_dump.failed && pwrite(s_dump.fd, counts, sizeof(counts), THREAD_COUNT_OFFSET) != (ssize_t)sizeof(counts))
        s_dump.failed = true;
    close(s_dump.fd);
    s_dump.fd = -1;
}

static uint64_t GetLe(const uint8_t* p, unsigned bytes) {
    uint64_t value = 0;
    for (unsigned i = bytes; i--;)
        value = (value << 8) | p[i];
    return value;
}

bool ErrDumpReadHeader(const void* bytes, size_t size, ErrDumpHeader* header) {
    const uint8_t* p = (const uint8_t*)bytes;
    if (size < ERR_DUMP_HEADER_BYTES || memcmp(p, ERR_DUMP_MAGIC, 4) || GetLe(p + 4, 4) != ERR_DUMP_VERSION)
        return false;
    header->version = (uint32_t)GetLe(p + 4, 4);
    header->kind = (uint32_t)GetLe(p + 8, 4);
    header->signal = (uint32_t)GetLe(p + 12, 4);
    header->signalCode = (int32_t)GetLe(p + 16, 4);
    header->processId = (uint32_t)GetLe(p + 20, 4);
    header->faultAddress = GetLe(p + 24, 8);
    header->time = GetLe(p + 32, 8);
    header->threadCount = (uint32_t)GetLe(p + THREAD_COUNT_OFFSET, 4);
    header->moduleCount = (uint32_t)GetLe(p + 44, 4);
    header->buildId = (uint32_t)GetLe(p + 48, 4);
    return true;
}
