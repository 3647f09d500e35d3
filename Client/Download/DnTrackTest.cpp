#include "Client/Download/DnTrack.h"

#include "Client/Download/DnApi.h"
#include "Client/Download/DnTestSupport.h"
#include "Net/FileCli/FcApi.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <thread>

namespace {

FileCliProgress Record(uint32_t downloaded, uint32_t bloated, uint32_t total, uint32_t bytes) {
    FileCliProgress p = {};
    p.downloadIndex = downloaded;
    p.bloatIndex = bloated;
    p.totalFileCount = total;
    p.totalBytes = bytes;
    return p;
}

// Files arrive at 10,000 bytes each, one per 100 ms, and expand at once: the value rises,
// never passes what the expanded files allow, and reaches 4096 only with the last.
TEST(DnTrackEstimate, RisesBelowTheExpansionCeilingAndEndsAtTheLastFile) {
    const uint32_t total = 40;
    FileCliProgress snap = Record(0, 0, total, 0);
    DnTrackEstimate e;
    DnTrackEstimateReset(&e, snap, 1000);
    uint32_t last = 0;
    for (uint32_t n = 1; n <= total; ++n) {
        uint32_t v = DnTrackEstimateStep(&e, snap, Record(n, n, total, n * 10000), 1000 + n * 100, false);
        EXPECT_GE(v, last) << n;
        if (n < total) {
            EXPECT_LE(v, ((n + 1) * DNTRACK_VALUE_MAX + total / 2) / total) << n;
            EXPECT_LT(v, DNTRACK_VALUE_MAX) << n;
        } else {
            EXPECT_EQ(v, DNTRACK_VALUE_MAX);
        }
        last = v;
    }
    EXPECT_GT(DnTrackEstimateStep(&e, snap, Record(0, 0, total, 0), 1000, false), 0u) << "4096 stays for good";
}

// With nothing downloaded every file is guessed at 15,360 bytes: 10 files left, 8,000 bytes in
// leave the value at what 8,000 of (10 x 15,360 + 131,072) bytes buy; measured files count
// instead from 32 on.
TEST(DnTrackEstimate, TheAverageFileSizeIsGuessedUntilFilesAreMeasured) {
    const struct {
        uint32_t downloaded;
        uint32_t bytes;
        uint32_t total;
        uint32_t expected;
    } cases[] = {
        // f = 0: r = 10 x 15,360 + 131,072 = 284,672; 8,000 bytes buy about 4095 x 8000 / 292,672.
        {0, 8000, 10, 111},
        // f = 32 at 1,000 bytes each: r = 8 x 1,000 + 131,072; 32,000 bytes of 171,072.
        {32, 32000, 40, 766},
    };
    for (const auto& c : cases) {
        FileCliProgress snap = Record(0, 0, c.total, 0);
        DnTrackEstimate e;
        DnTrackEstimateReset(&e, snap, 0);
        // Everything is "expanded" but the last file, so the ceiling holds nothing back.
        FileCliProgress now = Record(c.downloaded, c.total - 1, c.total, c.bytes);
        uint32_t v = DnTrackEstimateStep(&e, snap, now, 1000000, false);
        EXPECT_NEAR((double)v, (double)c.expected, 8.0) << c.downloaded;
    }
}

TEST(DnTrackEstimate, OptionalOrWaitingDownloadsKeepTheLastValue) {
    FileCliProgress snap = Record(0, 0, 10, 0);
    DnTrackEstimate e;
    DnTrackEstimateReset(&e, snap, 0);
    FileCliProgress done = Record(10, 10, 10, 100000);
    EXPECT_EQ(DnTrackEstimateStep(&e, snap, done, 1000, true), 0u);
    done.waiting = 1;
    EXPECT_EQ(DnTrackEstimateStep(&e, snap, done, 1000, false), 0u);
    // Nothing requested yet is not a finished download.
    EXPECT_EQ(DnTrackEstimateStep(&e, Record(0, 0, 0, 0), Record(0, 0, 0, 0), 1000, false), 0u);
}

// The update window tracks inside one event dispatch, where the context's clock stands
// still: the rate follows the bytes over real time all the same.
TEST(DnTrack, TheRateFollowsRealTimeWhileTheContextsClockStandsStill) {
    TestDataArchive archive;
    ASSERT_TRUE(archive.Create("DnTrackRate"));
    DownloadProgress out = {};
    {
        DnTestFrozenClock frozen;
        DownloadTrackBegin(false, false);
        // The bytes count from what the file client had when the tracking began.
        FileCliProgress start = {};
        FileCliGetProgress(&start);
        for (uint32_t i = 1; i <= 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            IDnTrackCompute(FILECLI_STATE_CONNECTED, Record(0, 0, 10, start.totalBytes + i * 40000), &out);
        }
        DownloadTrackEnd();
    }
    EXPECT_EQ(out.kind, DNTRACK_KIND_DOWNLOADING);
    EXPECT_EQ(out.bytes, 160000u);
    // 40,000 bytes each 40 ms or more: above nothing, below a megabyte a second.
    EXPECT_GT(out.rate, 0u);
    EXPECT_LE(out.rate, 1000000u);
}

}  // namespace
