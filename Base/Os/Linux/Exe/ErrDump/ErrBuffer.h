#pragma once
// The report buffer: system memory taken before any report is needed, so that writing one
// uses neither the heap nor anything else that may be what failed. Every piece written
// into it is clipped to the text area, and a line feed that does not follow a carriage
// return becomes a space, so report lines always end in "\r\n".

#include "Base/Os/Linux/Exe/OsPath.h"

#include <stdarg.h>
#include <stdint.h>

constexpr unsigned ERR_TEXT_BYTES = 0x80000;

struct ErrBuffer {
    uint32_t used;
    char16_t logPath[MAX_PATH];
    char text[ERR_TEXT_BYTES + 1];  // always terminated
};

// Null when the system has no memory to give.
ErrBuffer* ErrBufferCreate();
void ErrBufferDestroy(ErrBuffer* buffer);
void ErrBufferClear(ErrBuffer* buffer);

// Safe in a signal handler, as long as the format has no floating-point conversions.
void ErrBufferPrintf(ErrBuffer* buffer, const char* format, ...);
void ErrBufferVPrintf(ErrBuffer* buffer, const char* format, va_list args);
void ErrBufferAppend(ErrBuffer* buffer, const char* text, unsigned bytes);
// "*--> name <--*\r\n"
void ErrBufferSection(ErrBuffer* buffer, const char* name);
