#pragma once
// Dependency lists: for every logical file (base id) the file id of its current version and
// the base ids of the files it needs, loaded from the dependency table once per run. They
// turn a set of base ids into the versions to fetch, dependencies first. One lock guards the
// loaded table; callers may hold the file client's or the archive side's lock.
//
// Table file (u32 little-endian): version 0, then entries {file id, base id, dependency
// base ids..., 0} up to the end.

#include "Base/Rtl/Array.h"
#include "Net/FileCli/FcTypes.h"

#include <stdint.h>

// Load and parse results. The table comes from the server: every error is the table's,
// never the program's, and a table that fails any check loads nothing.
enum : uint32_t {
    FCDEP_OK = 0,
    FCDEP_ERROR_SHORT = 1,         // under 4 bytes, or an entry with under 8 bytes left
    FCDEP_ERROR_VERSION = 2,
    FCDEP_ERROR_FILE_ID = 3,       // a file id of 0
    FCDEP_ERROR_BASE_ID = 4,       // a base id of 0
    FCDEP_ERROR_UNTERMINATED = 5,  // the file ends before an entry's 0
    FCDEP_ERROR_DUPLICATE = 6,     // a base id listed twice, or already loaded
    FCDEP_ERROR_UNKNOWN = 7,       // a dependency on a base id that has no entry
    FCDEP_ERROR_CYCLE = 8,         // files that need each other
    FCDEP_ERROR_SHARED_FILE = 9,   // a file id named for two base ids, or that is another entry's base id
};

struct FcDepScratch;

// An entry that names one of the client's own files (FcIsLocalId) as its file id or base id is
// left out with a log line, and such a dependency dropped from its entry; the rest loads.
uint32_t FcDepLoad(uint32_t bytes, const void* data);
// In: {ignored, base id}; out: {file id, base id} with every file after the files it needs,
// each once; base ids the table lacks give nothing. With rootsOnly only the listed files.
// *scratch is made on first use and may serve further sorts; free it with FcDepFreeScratch.
void FcDepSort(TArray<FcPair>* pairs, FcDepScratch** scratch, bool rootsOnly);
// Appends every loaded entry, in load order.
void FcDepListAll(TArray<FcPair>* pairs);
// Parses a table without loading it, appending {file id, base id} per entry.
uint32_t FcDepParsePairs(uint32_t bytes, const void* data, TArray<FcPair>* pairs);
void FcDepFreeScratch(FcDepScratch* scratch);
unsigned FcDepCount();
// The files the server names besides the table's entries ({file id, base id}: the table's
// own, the program): an entry may not name them for another base id (FCDEP_ERROR_SHARED_FILE).
void FcDepSetFixedFiles(const FcPair* pairs, unsigned count);
// Forgets the loaded table and the fixed files (the file client's stop).
void FcDepClear();
