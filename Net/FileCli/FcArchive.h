#pragma once
// The archive side of the file client: whether a version is in the local data archive, one
// work record per missing version, and the checking, expansion and commit of what arrives.
// A version is stored under its file id (stream 0) and linked under its base id; an older
// version kept as a delta source carries both ids with bit 31 set; data not yet committed
// can wait in stream 255 with a trailer {CRC, output bytes, compressed bytes}. Work runs on
// the background timer (THREAD_BG) and on the client event context, one worker at a time.
// Lock order: the file client's lock before this one; steps run without it.

#include "Base/Rtl/Array.h"
#include "Net/FileCli/FcTypes.h"

#include <stdint.h>

struct ExeFile;
struct FcDepScratch;
struct PropContext;

enum : unsigned {
    THREAD_CLIENT = 0,
    THREAD_BG = 1,
};

// FcArchiveWork's result bits.
enum : unsigned {
    FCARCHIVE_FINISHED = 1,
    FCARCHIVE_AGAIN = 2,
};

// Bloat flags.
enum : uint32_t {
    FCBLOAT_CLIENT_CONTEXT = 1,  // the expansion must run on the client event context
    FCBLOAT_STEPWISE = 2,        // the expansion may proceed in steps
};

// The expansion of arriving files, from the download module above. Without it files are
// stored as they arrive.
struct FcBloatProcs {
    uint32_t (*getFlags)(uint32_t bytes, const void* data);
    // True when done (a stepwise expansion keeps *state between calls, null without steps);
    // *failed on failure; out stays empty when the data are stored as they are.
    bool (*bloat)(uint32_t fileId, uint32_t bytes, const void* data, bool* failed, TArray<uint8_t>* out,
                  void** state);
    // May be null. True when the expansion leaves these data to be stored as they are: their
    // stored form is then made ahead, on a helper thread, as for files without an expansion.
    // Called on any thread; it must depend on the data alone.
    bool (*keepsData)(uint32_t bytes, const void* data);
};
void FcArchiveSetBloatProcs(const FcBloatProcs* procs);

// On the client event context: registers the end-of-context handler.
void FcArchiveSetClientContext();
void FcArchiveStart(ExeFile* primary, ExeFile* staticArchive, PropContext* context);
// Commits or saves whatever is pending.
void FcArchiveStop();
// Present when the version is stored with exactly its ids; otherwise makes (or raises the
// priority of) its work record and reports its delta source and whether data are saved.
bool FcArchiveQuery(FcDepScratch** scratch, unsigned priority, uint32_t fileId, uint32_t baseId,
                    uint32_t* deltaFileId, bool* saved);
// data (MEM_ALLOC) passes to the archive side.
void FcArchiveFileArrived(uint32_t fileId, uint32_t deltaFileId, uint32_t crc, uint32_t outputBytes,
                          uint32_t compressedBytes, void* data);
void FcArchiveSetWorkLimit(unsigned minPriority, bool incremental);
void FcArchiveResetPriorities();
// Stale versions of the files the loaded table names become delta sources.
void FcArchiveRemoveStale();
unsigned FcArchiveWork(unsigned thread, bool flush);
// The worker for the client thread; 0 at once when a worker runs already.
unsigned FcArchivePumpClient();
bool FcArchiveHasClientContext();
// Whether whole files are expanded, checked and packed on the helper threads as they arrive
// (on by default); off, the worker does it all itself. For the tests.
void IFcArchiveSetPrepare(bool on);
