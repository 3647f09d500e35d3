// Stored character summaries as the log-in server hands them back: any bytes, of any version.
// A read never goes past the bytes, and what it accepts holds fields within their stored widths
// and writes back to a current summary that reads to the same fields.
//
// Input: one byte that, below 0xf0, sets the stored version to its value modulo 10 (so every
// version's upgrade is reached), then the stored bytes.

#include "Client/Mission/Cli/MsCliSummary.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096)
        return 0;
    const unsigned bytes = (unsigned)(size - 1);
    // The bytes in a block of their own size, so that a read past them is caught.
    uint8_t* stored = (uint8_t*)malloc(bytes ? bytes : 1);
    memcpy(stored, data + 1, bytes);
    if (data[0] < 0xf0 && bytes >= 2) {
        stored[0] = (uint8_t)(data[0] % 10);
        stored[1] = 0;
    }
    CharSummary summary;
    memset(&summary, 0xa5, sizeof(summary));
    uint32_t upgraded = 7;
    bool read = CharSummaryRead(bytes, stored, &summary, &upgraded);
    Check(upgraded <= 1);
    if (read) {
        Check(summary.partCount <= CHAR_SUMMARY_MAX_PARTS);
        Check(summary.stateValue < 16 && summary.displayValue < 32 && summary.secondProfession < 16);
        Check(summary.pvpOnly <= 1 && summary.displayFlag3 <= 1);
        Check(summary.playerFlag0 <= 1 && summary.playerFlag1 <= 1 && summary.playerFlag2 <= 1);
        Check(summary.mapId <= 0xffff);
        for (unsigned i = 0; i < CHAR_SUMMARY_MAX_PARTS; ++i) {
            Check(summary.partIds[i] <= 0xffff && summary.partColors[i] <= 0xffff && summary.partValues[i] <= 0xff);
            if (i >= summary.partCount)
                Check(!summary.partIds[i] && !summary.partColors[i] && !summary.partValues[i]);
        }
        TArray<uint8_t> written;
        CharSummaryWrite(summary, &written);
        Check(written.Count() == CHAR_SUMMARY_HEADER_BYTES + CHAR_SUMMARY_PART_BYTES * summary.partCount);
        CharSummary back;
        Check(CharSummaryRead(written.Count(), written.Ptr(), &back, nullptr));
        Check(memcmp(&back, &summary, sizeof(summary)) == 0);
    }
    free(stored);
    return 0;
}
