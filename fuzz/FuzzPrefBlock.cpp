// Preference blocks as the servers return them: any bytes, of any version, for the account
// or the character location. Whatever arrives must apply without reading past the block,
// and what the preferences then write must read back to the same block.
//
// Input: one byte whose bit 0 chooses the character location, then the block.

#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrData.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536)
        return 0;
    if (!PrefIsInitialized())
        PrefInit();  // no archive: the defaults
    const unsigned location = data[0] & 1 ? PREF_LOCATION_CHAR : PREF_LOCATION_ACCT;
    // The block in a buffer of its own size, so that a read past it is caught.
    const unsigned bytes = (unsigned)(size - 1);
    uint8_t* block = bytes ? (uint8_t*)malloc(bytes) : nullptr;
    if (bytes)
        memcpy(block, data + 1, bytes);
    PrefReceive(location, bytes, block);
    free(block);

    TArray<uint8_t> first, second;
    PrefBuildBlock(location, &first);
    Check(PrefParseBlock(location, first.Count(), first.Ptr()));
    PrefBuildBlock(location, &second);
    Check(first.Count() == second.Count() && !memcmp(first.Ptr(), second.Ptr(), first.Count()));
    return 0;
}
