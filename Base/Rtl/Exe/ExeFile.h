#pragma once
// File objects over the asynchronous I/O interface: one shared object per open path, whole
// files read into reference-counted data buffers, and the local data archives with the
// streams stored in them. One lock covers the layer's tables and every I/O completion
// reaching it but a write that completed well, which only gives back counts; nothing waits
// while holding it. The opens, reads and closes of archive streams
// take it shared, so that readers on several threads do not wait for each other. Reference
// counts change atomically, so that data are given back without it, and a stream whose bytes
// the system holds in memory is read on the opening thread, outside the lock
// (IoFileReadCached).

#include "Base/Rtl/Exe/ExeArchive.h"

#include <stdint.h>

// Open flags, shared with the file API.
enum : unsigned {
    FILE_OPEN_READ = 1,
    FILE_OPEN_WRITE = 2,
    FILE_OPEN_REPLACE_SAFELY = 4,  // whole-file writes of stand-alone files
    FILE_OPEN_READ_ONLY = 8,       // never try write access
};

// Errors beyond those of the I/O interface's open.
enum : uint32_t {
    FILE_ERROR_DELETE = 4,
    FILE_ERROR_OPEN_HERE = 5,
    FILE_ERROR_NO_ARCHIVE = 6,
};

// ExeFileArchiveWriteFile's flags.
enum : unsigned {
    FILE_STORE_AS_IS = 1,
};

constexpr uint32_t FILE_MAX_UNCOMPRESSED = ARCHIVE_MAX_STREAM_BYTES;

struct ExeFile;

// Stand-alone files.
ExeFile* ExeFileOpen(const char16_t* path, unsigned flags, uint32_t* error);
void ExeFileClose(ExeFile* file);
bool ExeFileDelete(const char16_t* path, uint32_t* error);
uint64_t ExeFileGetSize(ExeFile* file);
bool ExeFileIsReadDone(ExeFile* file);
// Locked for the caller: give it back with ExeFileFreeData. Data are followed by two zeros.
void* ExeFileReadAll(ExeFile* file, uint32_t* bytes);
void ExeFileWrite(ExeFile* file, const void* data, uint32_t bytes, bool replaceSafely);

// Buffers handed out by this layer.
void ExeFileFreeData(void* data);
// UTF-16 text beginning with U+FEFF; takes over data (a buffer of this layer) and returns a
// buffer locked for the caller. Data beginning FF FE are returned as they are, FE FF are
// swapped unit by unit, anything else is narrow text (UTF-8) converted up to its first zero.
char16_t* ExeFileDataToText(void* data, uint32_t bytes, uint32_t* textBytes);

// Archives. The archive is opened exclusively (write access) or shared (read only).
ExeFile* ExeFileArchiveOpen(const char16_t* path, unsigned flags, uint32_t* error, ExeArchiveProgressProc progress);
void ExeFileArchiveAddRef(ExeFile* archive);
void ExeFileArchiveRelease(ExeFile* archive);
unsigned ExeFileArchiveGetFlags(ExeFile* archive);
bool ExeFileArchiveFindFile(ExeFile* archive, uint32_t fileId, unsigned stream);
// opened holds the stream object while it is open (0 otherwise).
bool ExeFileArchiveOpenFile(ExeFile* archive, uint32_t fileId, unsigned stream, unsigned flags, uintptr_t* opened);
void ExeFileArchiveCloseFile(ExeFile* archive, uint32_t fileId, unsigned stream, uintptr_t* opened);
bool ExeFileArchiveIsReadDone(ExeFile* archive, uint32_t fileId, unsigned stream);
// The same for the stream object an open returned.
bool ExeFileArchiveIsStreamReadDone(uintptr_t opened);
void* ExeFileArchiveReadStream(uintptr_t opened, uint32_t* bytes);
// The contents, decompressed; a corrupt stream gives 0 bytes. Give it back with ExeFileFreeData.
void* ExeFileArchiveReadFile(ExeFile* archive, uint32_t fileId, unsigned stream, uint32_t* bytes);
// False when the archive takes no more changes (read only, or after a failed commit), or
// when bytes are above FILE_MAX_UNCOMPRESSED.
bool ExeFileArchiveWriteFile(ExeFile* archive, uint32_t fileId, unsigned stream, const void* data, uint32_t bytes,
                             unsigned storeFlags, uintptr_t* opened);
// The stored form ExeFileArchiveWriteFile makes of data, made ahead on any thread, so that
// the store itself costs only the bookkeeping and the write: ExeFileArchiveWritePacked stores
// exactly what ExeFileArchiveWriteFile would have stored. A packed form is given back either
// by the store (which takes it over, whatever its result) or by ExeFilePackedFree.
struct ExeFilePacked;
ExeFilePacked* ExeFilePack(const void* data, uint32_t bytes, unsigned storeFlags);
void ExeFilePackedFree(ExeFilePacked* packed);  // null does nothing
bool ExeFileArchiveWritePacked(ExeFile* archive, uint32_t fileId, unsigned stream, ExeFilePacked* packed,
                               uintptr_t* opened);
bool ExeFileArchiveLink(ExeFile* archive, uint32_t linkId, uint32_t existingId);
bool ExeFileArchiveDelete(ExeFile* archive, uint32_t fileId);
bool ExeFileArchiveGetIdRange(ExeFile* archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest);
void ExeFileArchiveSetAutoFlush(ExeFile* archive, bool on);
void ExeFileArchiveListFiles(ExeFile* archive, ExeArchiveListing** records, unsigned* count);
// Waits until every change so far is committed; false when a commit failed (the archive
// is then read-only and keeps what was committed before).
// Returns 0 to cancel the copy.
typedef int (*ExeFileCopyProgressProc)(void* param, uint64_t bytesDone, uint64_t bytesToCopy);
// Copies the listed files (a listing of the source, not empty; sorted and marked in place)
// that the destination lacks, stored bytes as they are. A file appears in the destination
// under its ids once all its streams are there.
void ExeFileArchiveCopyFiles(ExeFile* source, ExeFile* dest, ExeArchiveListing* listing, unsigned count,
                             ExeFileCopyProgressProc progress, void* param, bool* canceled);
bool ExeFileArchiveWaitCommitted(ExeFile* archive);
bool ExeFileArchiveIsWritable(ExeFile* archive);
