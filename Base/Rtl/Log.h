#pragma once
// The process-wide log. A log call formats its message, widens it to UTF-16 and hands it to
// up to four sinks: the in-memory queue that readers consume at their own pace, and log
// files. Log calls come from any thread.

#include <stdarg.h>

enum : int {
    LOG_TYPE_DEBUG = 0,
    LOG_TYPE_PERF = 1,
    LOG_TYPE_ERROR = 2,
    LOG_TYPE_FATAL = 3,
    LOG_NUM_LOGTYPES = 4,
};

// A reader's place in the queue; LogQueueRead reports it when nothing is left.
constexpr int LOG_TYPE_NONE = 4;

// Characters a message keeps, terminator included; longer text is cut.
constexpr unsigned LOG_MESSAGE_CHARS = 1024;

constexpr unsigned LOG_MAX_SINKS = 4;

enum : unsigned {
    LOG_QUEUE_FLAG_FROM_HEAD = 1,  // the reader also sees every message still queued
};

using LogSink = void (*)(int severity, const char16_t* text);
struct LogQueue;

// Narrow (UTF-8) and wide formats, by the program's formatter (Base/Rtl/StrFormat.h).
void LogWrite(int severity, const char* format, ...);
void LogWriteW(int severity, const char16_t* format, ...);
void LogWriteV(int severity, const char16_t* format, va_list argListPtr);

// Drops a message that the same call site (file pointer and line) logged with the same
// text within the last ten seconds.
void LogWriteThrottled(int severity, const char* file, int line, const char* format, ...);
void LogWriteThrottledW(int severity, const char* file, int line, const char16_t* format, ...);
#define LOG_WRITE_THROTTLED(severity, ...) LogWriteThrottled((severity), __FILE_NAME__, __LINE__, __VA_ARGS__)

// Readers. The text LogQueueRead returns stays valid until the reader's next read or its
// destruction; with nothing unread it returns null and LOG_TYPE_NONE.
LogQueue* LogQueueCreate(unsigned flags);
const char16_t* LogQueueRead(LogQueue* logQ, int* severity);
void LogQueueDestroy(LogQueue* logQ);

// Every message still queued, oldest first, without consuming any. Never waits for the
// log's lock and allocates nothing (the crash report calls it from a signal handler):
// false when the lock is busy.
using LogHeldProc = void (*)(int severity, const char16_t* text, void* param);
bool LogQueueWalkHeld(LogHeldProc proc, void* param);

// Log files, one flushed line "<severity name>: <text>" per message. Numbers are 1-based;
// closing one moves the last file into its number. 0 when the file cannot be created.
unsigned LogFileOpen(const char16_t* path);
void LogFileClose(unsigned number);

void LogRemoveSink(LogSink sink);
const char* LogGetTypeName(int severity);

// Process exit: frees what the log still holds.
void LogShutdown();
