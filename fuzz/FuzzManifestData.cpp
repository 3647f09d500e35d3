// Manifest data as the game server sends it: any bytes. The decoder never reads past them,
// refuses data cut short, and reaches at most one id per byte after the first id.

#include "Client/Mission/Cli/MsCliMan.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MANIFEST_MAX_BYTES)
        return 0;
    // The bytes in a block of their own size, so that a read past them is caught.
    uint8_t* bytes = (uint8_t*)malloc(size ? size : 1);
    memcpy(bytes, data, size);
    std::vector<uint32_t> ids = {1, 2, 3};
    bool decoded = MissionCliManifestDecode(bytes, (unsigned)size, &ids);
    if (decoded)
        Check(size < 6 ? ids.empty() : ids.size() <= size - 5);
    free(bytes);
    return 0;
}
