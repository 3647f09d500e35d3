#pragma once
// Download tracking: the progress estimate (0 to 4096) and the figures the update window and
// the loading screen show, measured from a snapshot of the file client's progress record
// taken when tracking began.

#include "Net/FileCli/FcTypes.h"

#include <stdint.h>

constexpr uint32_t DNTRACK_VALUE_MAX = 4096;
// The average file size assumed until enough files have been measured.
constexpr uint32_t DNTRACK_FILE_BYTES_GUESS = 15360;

// What the progress figures describe.
enum : unsigned {
    DNTRACK_KIND_CONNECTING = 0,
    DNTRACK_KIND_DOWNLOADING = 2,
    DNTRACK_KIND_DECOMPRESSING = 3,
    DNTRACK_KIND_LOADING = 4,
    DNTRACK_KIND_FAILED = 5,
};

struct DnTrackEstimate {
    uint32_t lastBloatIndex;
    uint64_t lastMs;
    uint32_t skipped;
    uint64_t accounted;
    uint32_t value;
};

struct DownloadProgress {
    unsigned percent;
    uint32_t value;
    unsigned kind;
    uint64_t bytes;
    uint32_t rate;            // bytes per second
    uint32_t filesRemaining;  // UINT32_MAX: unknown
    uint32_t changeCode;      // differs whenever something shown differs
};

void DnTrackEstimateReset(DnTrackEstimate* estimate, const FileCliProgress& snapshot, uint64_t nowMs);
// One step of the estimate: never above the expansion's ceiling, 4096 only once every file
// is expanded.
uint32_t DnTrackEstimateStep(DnTrackEstimate* estimate, const FileCliProgress& snapshot,
                             const FileCliProgress& progress, uint64_t nowMs, bool optional);

void DownloadTrackBegin(bool optional, bool loadingScreen);
void DownloadTrackEnd();
bool ITrackIsLoadingScreenActive();
// Clears the optional bit (requests with DOWNLOAD_FLAG_CLEAR_OPTIONAL).
void IDnTrackClearOptional();
// The tracked figures for a progress record and connection state just read.
void IDnTrackCompute(EFileCliState state, const FileCliProgress& progress, DownloadProgress* out);
