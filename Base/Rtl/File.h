#pragma once
// The file API: files behind "HFile" handles and archives behind "HArchive" handles. A file
// is a numbered file inside an archive or a stand-alone file on disk; a file-id path names a
// numbered file wherever a path is accepted. One archive is the default, further ones can be
// registered as fallbacks for reading.

#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/Handle.h"

#include <stdint.h>

typedef HandleRec* HFile;
typedef HandleRec* HArchive;

// Errors of this layer; a failed open below reports its own code (FILE_ERROR_*).
enum : uint32_t {
    FILE_OPEN_ERROR_ARGUMENT = 1,
    FILE_OPEN_ERROR_NOT_IN_ARCHIVE = 2,
    FILE_OPEN_ERROR_FULL_PATH = 3,
};

// Paths: out holds FILE_ID_MAX_PATH units.
void MakeArchiveFilePath(char16_t* out, uint32_t fileId);
void MakeArchiveFileStreamPath(char16_t* out, uint32_t fileId, unsigned stream);
uint32_t ExtractArchiveFileId(const char16_t* path, unsigned* stream);

// Archives; a null archive below means the default one.
HArchive FileOpenArchive(const char16_t* path, unsigned flags, uint32_t* error, ExeArchiveProgressProc progress);
void FileSetDefaultArchive(HArchive archive);  // null clears it
void FileRegisterArchive(HArchive archive);
bool FileArchiveHasFile(HArchive archive, uint32_t fileId, unsigned stream);
bool FileArchiveHasPath(const char16_t* path);
bool FileArchiveDelete(HArchive archive, uint32_t fileId);
bool FileArchiveGetIdRange(HArchive archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest);
void FileArchiveSetAutoFlush(HArchive archive, bool on);
bool FileArchiveLink(HArchive archive, uint32_t linkId, uint32_t existingId);
// Waits until every change is committed; false after a failed commit.
bool FileArchiveWaitCommitted(HArchive archive);

// Files. Null on failure, with the reason in *error when error is not null. Close with HandleClose.
HFile FileOpenArchiveId(HArchive archive, uint32_t fileId, unsigned stream, unsigned flags, uint32_t* error);
HFile FileOpenId(uint32_t fileId, unsigned flags, uint32_t* error);
HFile FileOpenPath(const char16_t* path, unsigned flags, uint32_t* error);
bool FileDelete(const char16_t* path, uint32_t* error);
uint64_t FileGetSize(HFile file);
bool FileIsReadDone(HFile file);
// The whole contents, waiting for the read; hand the buffer back with FileReleaseData before
// closing. An archive file that failed its check gives 0 bytes.
void* FileReadAll(HFile file, uint32_t* bytes);
// UTF-16 beginning with U+FEFF; released like FileReadAll's data.
char16_t* FileReadText(HFile file, uint32_t* bytes);
void FileReleaseData(HFile file, void* data);
// False when the archive takes no more changes.
bool FileWrite(HFile file, const void* data, uint32_t bytes);
ExeFile* FileGetObject(HFile file);
