#include "Base/Os/Linux/Exe/Nt/IoFile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/NtFile.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Str.h"

// Every call on an open file.
static void CheckOpen(NtFile* file) {
    ASSERT(file);
    ASSERT(file->ioType == NT_FILE);
    ASSERT(file->fileHandle != INVALID_HANDLE_VALUE);
}

NtFile* IoFileOpen(const char16_t* fullPath, IoFileNotifyProc notifyProc, uint32_t* error, unsigned flags,
                   uintptr_t param, uint64_t* size, uint64_t* lastWriteTime) {
    IoInit();
    ASSERT(fullPath);
    ASSERT(notifyProc);
    ASSERT(error);
    char16_t temp[MAX_PATH];
    PathFromString(temp, fullPath, MAX_PATH);
    ASSERT(!StrCmpI(fullPath, temp));
    constexpr unsigned FLAGS = IO_FILE_OPEN_CREATE | IO_FILE_OPEN_READONLY;
    ASSERT((flags & FLAGS) != FLAGS);
    return IoGetApi()->IoFileOpen(fullPath, notifyProc, error, flags, param, size, lastWriteTime);
}

NtFile* IoFileOpenEx(const char16_t* path, IoFileNotifyProc notifyProc, uint32_t* error, unsigned access,
                     unsigned creation, unsigned sharing, unsigned attributes, uintptr_t param, uint64_t* size,
                     uint64_t* lastWriteTime) {
    IoInit();
    ASSERT(path);
    ASSERT(notifyProc);
    ASSERT(error);
    return IoGetApi()->IoFileOpenEx(path, notifyProc, error, access, creation, sharing, attributes, param, size,
                                    lastWriteTime);
}

void IoFileClose(NtFile* file, uint64_t truncateSize) {
    CheckOpen(file);
    IoGetApi()->IoFileClose(file, truncateSize);
}

static void CheckTransfer(NtFile* file, const void* buffer, uint64_t offset, uint32_t bytes, unsigned flags) {
    CheckOpen(file);
    ASSERT(buffer);
    ASSERT(bytes);
    ASSERT((flags & (IO_FILE_RW_NOTIFY|IO_FILE_RW_SYNC)) != (IO_FILE_RW_NOTIFY|IO_FILE_RW_SYNC));
    ASSERT(! (offset & file->sectorSizeMask));
    ASSERT(! (bytes & file->sectorSizeMask));
    ASSERT(! ((unsigned_ptr) buffer & file->sectorSizeMask));
}

uint32_t IoFileRead(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes, unsigned flags, uintptr_t param) {
    CheckTransfer(file, buffer, offset, bytes, flags);
    return IoGetApi()->IoFileRead(file, buffer, offset, bytes, flags, param);
}

bool IoFileReadCached(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes) {
    CheckOpen(file);
    ASSERT(buffer);
    return NtFileReadCached(file, buffer, offset, bytes);
}

uint32_t IoFileWrite(NtFile* file, const void* buffer, uint64_t offset, uint32_t bytes, unsigned flags,
                     uintptr_t param) {
    CheckTransfer(file, buffer, offset, bytes, flags);
    return IoGetApi()->IoFileWrite(file, buffer, offset, bytes, flags, param);
}

uint32_t IoFileFlush(NtFile* file, bool notify, uint64_t truncateSize, uintptr_t param) {
    CheckOpen(file);
    ASSERT((truncateSize == IO_FILE_DONT_TRUNCATE) || !(truncateSize & file->sectorSizeMask));
    return IoGetApi()->IoFileFlush(file, notify, truncateSize, param);
}

uint32_t IoFileNotify(NtFile* file, bool notify, uintptr_t param) {
    CheckOpen(file);
    return IoGetApi()->IoFileNotify(file, notify, param);
}

bool IoFileWait(NtFile* file, uint32_t ioId, unsigned timeoutMs) {
    CheckOpen(file);
    ASSERT(ioId);
    AssertCanWait();
    return IoGetApi()->IoFileWait(file, ioId, timeoutMs);
}

unsigned IoFileGetSectorSize(NtFile* file) {
    CheckOpen(file);
    ASSERT(file->sectorSizeMask);
    return IoGetApi()->IoFileGetSectorSize(file);
}

void IoFileSetTime(NtFile* file, uint64_t lastWriteTime) {
    CheckOpen(file);
    IoGetApi()->IoFileSetTime(file, lastWriteTime);
}

bool IoFileDelete(const char16_t* path) {
    return OsFileDelete(path);
}
