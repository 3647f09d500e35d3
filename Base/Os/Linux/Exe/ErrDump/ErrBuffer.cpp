#include "Base/Os/Linux/Exe/ErrDump/ErrBuffer.h"

#include "Base/Rtl/Str.h"

#include <sys/mman.h>

// A formatted piece longer than this is cut; raw text goes through ErrBufferAppend whole.
static constexpr unsigned ERR_PIECE_BYTES = 4096;

ErrBuffer* ErrBufferCreate() {
    void* memory = mmap(nullptr, sizeof(ErrBuffer), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    ErrBuffer* buffer = (ErrBuffer*)memory;
    ErrBufferClear(buffer);
    return buffer;
}

void ErrBufferDestroy(ErrBuffer* buffer) {
    if (buffer)
        munmap(buffer, sizeof(ErrBuffer));
}

void ErrBufferClear(ErrBuffer* buffer) {
    buffer->used = 0;
    buffer->text[0] = 0;
}

void ErrBufferAppend(ErrBuffer* buffer, const char* text, unsigned bytes) {
    uint32_t used = buffer->used;
    for (unsigned i = 0; i < bytes && used < ERR_TEXT_BYTES; ++i) {
        char ch = text[i];
        if (ch == '\n' && (!used || buffer->text[used - 1] != '\r'))
            ch = ' ';
        buffer->text[used++] = ch;
    }
    buffer->text[used] = 0;
    buffer->used = used;
}

void ErrBufferVPrintf(ErrBuffer* buffer, const char* format, va_list args) {
    char piece[ERR_PIECE_BYTES];
    unsigned bytes = StrVPrintfA(piece, sizeof(piece), format, args);
    ErrBufferAppend(buffer, piece, bytes);
}

void ErrBufferPrintf(ErrBuffer* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrBufferVPrintf(buffer, format, args);
    va_end(args);
}

void ErrBufferSection(ErrBuffer* buffer, const char* name) {
    ErrBufferPrintf(buffer, "*--> %s <--*\r\n", name);
}
