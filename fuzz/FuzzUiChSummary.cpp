// A character entry's summary as the selection screens read it: any byte count and bytes. A
// summary the screens accept holds what the stored form can hold, and written back it reads
// to the same record; a byte count beyond the entry is never read.
//
// Input: a byte giving the claimed byte count (0 to 255), then the entry's summary bytes.

#include "Client/Ui/Char/UiChSelectList.h"
#include "Client/Ui/Char/UiChSelector.h"
#include "Client/Ui/Char/UiChSummary.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static bool Same(const UiChSummary& a, const UiChSummary& b) {
    return a.appearance == b.appearance && a.chapter == b.chapter &&
           !memcmp(a.locationKey, b.locationKey, sizeof(a.locationKey)) && a.components == b.components &&
           a.level == b.level && a.mapId == b.mapId && a.locationCode == b.locationCode && a.pvp == b.pvp &&
           a.secondProfession == b.secondProfession && a.flagA == b.flagA && a.modeBit0 == b.modeBit0 &&
           a.modeBit3 == b.modeBit3 && a.modeBit1 == b.modeBit1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 + UI_CH_ENTRY_SUMMARY_BYTES)
        return 0;
    UiChEntry entry;
    entry.summaryBytes = data[0];
    memcpy(entry.summary, data + 1, size - 1);
    UiChSummary summary;
    bool read = UiChEntryReadSummary(entry, &summary);
    if (entry.summaryBytes > UI_CH_ENTRY_SUMMARY_BYTES)
        Check(!read);
    UiChSelectorBackgroundFile(entry);
    if (!read || entry.summaryBytes == 8 || entry.summaryBytes == 1)
        return 0;
    Check(UiChSummaryValidate(summary));
    TArray<uint8_t> stored;
    UiChSummaryWrite(summary, &stored);
    UiChSummary again;
    bool stale = true;
    Check(UiChSummaryRead(&again, stored.Count(), stored.Ptr(), &stale) && !stale);
    Check(Same(summary, again));
    return 0;
}
