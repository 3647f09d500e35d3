#pragma once
// The local data archive: one file of 512-byte blocks holding numbered files (file ids),
// each a chain of streams, behind a header, a master file table (MFT) of 24-byte entries and
// a file-id directory. The metadata live in memory; a commit writes a new directory and MFT
// into free space and then points the header at them, so a crash leaves either the old or
// the new MFT reachable. No I/O of its own: the owner's callbacks do it, and the owner
// reports flush and marker completions through ExeArchiveNotify. Not locked: the owner
// serialises every call that changes the state; the lookups that only read it
// (ExeArchiveFindStream, ExeArchiveOpenStream, ExeArchiveGetStreamPlace,
// ExeArchiveGetGeneration) may run side by side.

#include <stddef.h>
#include <stdint.h>

constexpr uint32_t FILE_ID_UNUSED = 0;
constexpr uint32_t FILE_ID_RESERVED_BIT = 0x80000000;
constexpr unsigned FILE_ID_MAX_PATH = 4;

constexpr uint32_t ARCHIVE_HEADER_BYTES = 32;
constexpr uint32_t ARCHIVE_BLOCK_SIZE = 512;
constexpr uint32_t ARCHIVE_ENTRY_BYTES = 24;
// The largest stream the file layer holds in one buffer; an archive with a larger one is
// damaged, and larger data are not stored.
constexpr uint32_t ARCHIVE_MAX_STREAM_BYTES = 1u << 30;

enum : uint32_t {
    INDEX_DESCRIPTOR = 0,
    INDEX_HEADER = 1,
    INDEX_DIRECTORY = 2,
    INDEX_MFT = 3,
    INDEX_FIRST_FILE = 16,
};

enum : uint8_t {
    FLAG_ENTRY_USED = 1,
    FLAG_FIRST_STREAM = 2,
};

// Header flags.
enum : uint32_t {
    ARCHIVE_FLAG_MODIFYING = 1,
    ARCHIVE_FLAG_REPAIR = 2,
};

// Trailer records after a stream's payload: {u16 length with this head, u16 tag, payload}.
constexpr uint16_t ARCHIVE_TAG_UNCOMPRESSED_SIZE = 0x8001;
constexpr uint16_t ARCHIVE_TAG_MANDATORY = 0x8000;

// The file-id path of a file id and stream: out holds FILE_ID_MAX_PATH units.
void ArchivePathFromId(char16_t* out, uint32_t fileId, unsigned stream);
// The id a path names, 0 for an ordinary path; *stream (may be null) gets its stream.
uint32_t ArchivePathToId(const char16_t* path, unsigned* stream);

struct ExeArchiveCallbacks {
    void* user;
    void (*flush)(void* user);
    void (*readActive)(void* user, uint64_t offset, void* buffer, uint32_t bytes);
    bool (*read)(void* user, uint64_t offset, void* buffer, uint32_t bytes);
    void (*notify)(void* user);
    void (*write)(void* user, uint64_t offset, const void* data, uint32_t bytes);
    bool (*writeSync)(void* user, uint64_t offset, const void* data, uint32_t bytes);
};
typedef void (*ExeArchiveProgressProc)(unsigned numerator, unsigned denominator);

// A 24-byte record per stream for copies between archives.
struct ExeArchiveListing {
    uint64_t offset;
    uint32_t weight;  // stored size plus trailer bytes
    uint8_t stream;
    uint8_t copyFlags;
    uint16_t zero;
    uint32_t lowestId;
    uint32_t highestId;
};
static_assert(sizeof(ExeArchiveListing) == 24);

struct ExeArchive;

// Null when the file holds no archive that can be loaded or repaired. An empty file opened
// writable gets a new archive. When a writable open finds a damaged file that nothing can
// be recovered from, *mustRebuild is set: the owner keeps the file aside and opens again
// with an empty file, so that nothing is overwritten silently.
ExeArchive* ExeArchiveOpen(uint64_t fileSize, bool writable, const ExeArchiveCallbacks* callbacks,
                           ExeArchiveProgressProc progress, bool* mustRebuild);
// Frees the state; returns the file end, where a changed file may be cut.
uint64_t ExeArchiveClose(ExeArchive* archive);

uint32_t ExeArchiveFindStream(ExeArchive* archive, uint32_t fileId, unsigned stream);
bool ExeArchiveOpenStream(ExeArchive* archive, uint32_t fileId, unsigned stream, uint32_t* index, uint32_t* size,
                          uint32_t* extraBytes);
// Where the open stream at index lies and its stored CRC, for an owner that reads it itself.
void ExeArchiveGetStreamPlace(ExeArchive* archive, uint32_t index, uint64_t* offset, uint32_t* crc);
// *crc gets the stored CRC before the read callback is called.
void ExeArchiveReadStream(ExeArchive* archive, uint32_t index, void* buffer, uint32_t* crc);
// The stream's MFT index, or 0 when the archive takes no more changes or size is above
// ARCHIVE_MAX_STREAM_BYTES.
uint32_t ExeArchiveWriteStream(ExeArchive* archive, uint32_t fileId, unsigned stream, const void* data,
                               uint32_t size, uint32_t extraBytes);
bool ExeArchiveLinkFile(ExeArchive* archive, uint32_t linkId, uint32_t existingId);
bool ExeArchiveDeleteFile(ExeArchive* archive, uint32_t fileId);
bool ExeArchiveGetIdRange(ExeArchive* archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest);
void ExeArchiveSetAutoFlush(ExeArchive* archive, bool on);
void ExeArchiveListFiles(ExeArchive* archive, ExeArchiveListing** records, unsigned* count);  // MemFree the array
void ExeArchiveSetRepairFlag(ExeArchive* archive);
// code: 0 flush done, 2 marker done; failed when the flush, or any write before it, failed.
void ExeArchiveNotify(ExeArchive* archive, unsigned code, bool failed);

// Commits now whatever waits, even with auto flush off, unless a commit runs already.
void ExeArchiveCommitPending(ExeArchive* archive);
// True when no change waits to be committed and no commit runs.
bool ExeArchiveIsCommitted(ExeArchive* archive);
// True once a failed write or flush has turned the archive read-only.
bool ExeArchiveHasFailed(ExeArchive* archive);
bool ExeArchiveIsWritable(ExeArchive* archive);
unsigned ExeArchiveGetGeneration(ExeArchive* archive);
unsigned ExeArchiveGetFileCount(ExeArchive* archive);  // ids in the directory
