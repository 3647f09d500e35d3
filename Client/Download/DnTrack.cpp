#include "Client/Download/DnTrack.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Time.h"
#include "Net/FileCli/FcApi.h"

#include <string.h>

enum : unsigned {
    TRACK_OPTIONAL = 1,
    TRACK_LOADING_SCREEN = 2,
};

constexpr unsigned TRACK_SAMPLES = 8;
constexpr uint32_t TRACK_FLUSH_SWITCH_MS = 5000;

struct TrackSample {
    uint64_t bytes;
    uint64_t ms;
};

static unsigned s_flags;
static FileCliProgress s_snapshot;
static DnTrackEstimate s_estimate;
static uint64_t s_flushMs;
static TrackSample s_samples[TRACK_SAMPLES];
static unsigned s_newest;
static unsigned s_write;

void DnTrackEstimateReset(DnTrackEstimate* estimate, const FileCliProgress& snapshot, uint64_t nowMs) {
    *estimate = {};
    estimate->lastBloatIndex = snapshot.bloatIndex;
    estimate->lastMs = nowMs;
}

uint32_t DnTrackEstimateStep(DnTrackEstimate* e, const FileCliProgress& snap, const FileCliProgress& p,
                             uint64_t nowMs, bool optional) {
    // With nothing requested yet there is nothing to estimate, nor a finished download.
    if (optional || p.waiting || !p.totalFileCount || e->value >= DNTRACK_VALUE_MAX)
        return e->value;
    if (p.bloatIndex >= p.totalFileCount)
        return e->value = DNTRACK_VALUE_MAX;

    int64_t files = (int64_t)p.downloadIndex + snap.localCount - p.localCount - snap.downloadIndex;
    if (files < 0)
        files = 0;
    int64_t guess = DNTRACK_FILE_BYTES_GUESS;
    int64_t average = guess;
    if (files) {
        average = ((int64_t)p.totalBytes - snap.totalBytes - p.fileBytesDone) / files;
        if (files < 32)
            average = (files * (average - guess) + 32 * guess) / 32;
    }
    if (average < 0)
        average = 0;

    bool downloading = p.totalFileCount != p.downloadIndex && p.fileBytesTotal != 0;
    ASSERT(p.downloadIndex + downloading <= p.totalFileCount);
    int64_t left = (int64_t)p.totalFileCount - p.downloadIndex;
    int64_t remaining = (int64_t)p.fileBytesTotal - p.fileBytesDone + (left - downloading) * average;
    if (left > 1)
        remaining += 131072;

    // Files that expand faster than one per 10 ms were found saved, not downloaded: they do
    // not hold the ceiling back.
    int64_t budget = (int64_t)(nowMs - e->lastMs) / 10;
    int64_t increase = (int64_t)p.bloatIndex - e->lastBloatIndex;
    if (budget < increase)
        e->skipped += (uint32_t)(increase - budget);
    e->lastBloatIndex = p.bloatIndex;
    e->lastMs = nowMs;
    int64_t base = (int64_t)p.totalFileCount - e->skipped - snap.bloatIndex;
    int64_t ceiling = DNTRACK_VALUE_MAX;
    if (base > 0)
        ceiling = (((int64_t)p.bloatIndex - e->skipped - snap.bloatIndex + 1) * DNTRACK_VALUE_MAX + base / 2) / base;

    while (e->value < DNTRACK_VALUE_MAX - 1) {
        int64_t unaccounted = (int64_t)p.totalBytes - snap.totalBytes - (int64_t)e->accounted;
        int64_t cost = (unaccounted + remaining - e->value + DNTRACK_VALUE_MAX - 2) / (DNTRACK_VALUE_MAX - 1 - e->value);
        if (unaccounted < cost || e->value >= ceiling)
            break;
        e->accounted += cost;
        ++e->value;
    }
    return e->value;
}

void DownloadTrackBegin(bool optional, bool loadingScreen) {
    FileArchiveSetAutoFlush(nullptr, false);
    s_flags = (optional ? (unsigned)TRACK_OPTIONAL : 0u) | (loadingScreen ? (unsigned)TRACK_LOADING_SCREEN : 0u);
    FileCliGetProgress(&s_snapshot);
    // The system's clock: the rate is bytes per real second, and the update window tracks
    // inside one event dispatch, where the context's clock stands still.
    uint64_t now = TimeGetSystemMs();
    DnTrackEstimateReset(&s_estimate, s_snapshot, now);
    s_flushMs = now;
    memset(s_samples, 0, sizeof(s_samples));
    s_newest = TRACK_SAMPLES - 1;
    s_write = 0;
}

void DownloadTrackEnd() {
    FileArchiveSetAutoFlush(nullptr, true);
    s_flags = 0;
}

bool ITrackIsLoadingScreenActive() {
    return (s_flags & TRACK_LOADING_SCREEN) != 0;
}

void IDnTrackClearOptional() {
    s_flags &= ~TRACK_OPTIONAL;
}

static uint32_t TrackRate(uint64_t bytes, uint64_t now) {
    if (bytes > s_samples[s_newest].bytes) {
        s_samples[s_write] = {bytes, now};
        s_newest = s_write;
        s_write = (s_write + 1) % TRACK_SAMPLES;
    }
    // From the oldest written sample to the newest.
    uint64_t pairs = 0, ms = 0, got = 0;
    for (unsigned i = 1; i < TRACK_SAMPLES; ++i) {
        const TrackSample& a = s_samples[(s_write + i - 1) % TRACK_SAMPLES];
        const TrackSample& b = s_samples[(s_write + i) % TRACK_SAMPLES];
        if (!a.ms || !b.ms)
            continue;
        ++pairs;
        ms += b.ms - a.ms;
        got += b.bytes - a.bytes;
    }
    if (!pairs)
        return 0;
    uint64_t since = now - s_samples[s_newest].ms;
    if (2 * ms / pairs < since)
        ms += since - 2 * ms / pairs;
    return ms ? (uint32_t)((got * 1000 + ms / 2) / ms) : 0;
}

void IDnTrackCompute(EFileCliState state, const FileCliProgress& p, DownloadProgress* out) {
    ASSERT(out);
    *out = {};
    uint64_t now = TimeGetSystemMs();
    if (now - s_flushMs >= TRACK_FLUSH_SWITCH_MS) {
        // The archive layer switches auto-flush back on by itself now and then.
        FileArchiveSetAutoFlush(nullptr, false);
        s_flushMs = now;
    }
    bool optional = (s_flags & TRACK_OPTIONAL) != 0;
    out->value = DnTrackEstimateStep(&s_estimate, s_snapshot, p, now, optional);
    out->percent = out->value * 100 / DNTRACK_VALUE_MAX;
    out->filesRemaining = UINT32_MAX;
    uint64_t bytes = p.totalBytes >= s_snapshot.totalBytes ? p.totalBytes - s_snapshot.totalBytes : 0;
    uint32_t rate = TrackRate(bytes, now);
    if (state == FILECLI_STATE_CONNECTED || state == FILECLI_STATE_DONE) {
        out->bytes = bytes;
        out->rate = rate;
        if (p.downloadIndex < p.totalFileCount)
            out->kind = DNTRACK_KIND_DOWNLOADING;
        else if (p.bloatIndex < p.totalFileCount)
            out->kind = DNTRACK_KIND_DECOMPRESSING;
        else
            out->kind = out->value == DNTRACK_VALUE_MAX ? DNTRACK_KIND_LOADING : DNTRACK_KIND_CONNECTING;
        if (!optional && !p.waiting)
            out->filesRemaining = p.totalFileCount - p.downloadIndex;
    } else if (state == FILECLI_STATE_CONNECT_FAILURE) {
        out->kind = DNTRACK_KIND_FAILED;
    }
    out->changeCode = out->kind * 0x400000u + ((out->value * 819200u) & 0xFE000000u) + (uint32_t)out->bytes +
                      out->rate + out->filesRemaining;
}
