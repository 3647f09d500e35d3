// Packets from a file server: any bytes, in any pieces, are taken or refuse the link cleanly;
// what a file arrives as has sizes the receiver checked; and the pieces the stream came in
// change nothing: the same bytes whole give the very same files, flushes and outcome.
//
// Input: one byte that chooses the reads' size, then the stream after the opening block.

#include "Base/Rtl/Mem.h"
#include "Net/FileCli/FcSrv.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

struct FuzzSeen {
    std::vector<std::string> events;
};
static FuzzSeen* s_seen;

static void Check(bool condition) {
    if (!condition)
        abort();
}

static void FuzzSetServer(uint32_t, uint32_t, uint32_t) {
    // The receiver alone never reports servers.
    abort();
}

static int FuzzFileArrived(uint32_t fileId, uint32_t crc, uint32_t outputBytes, uint32_t compressedBytes, void* data) {
    Check(data && fileId && outputBytes && compressedBytes);
    Check(compressedBytes <= outputBytes && outputBytes <= FILESRV_MAX_FILE_BYTES);
    std::string event = "file " + std::to_string(fileId) + " " + std::to_string(crc) + " " +
                        std::to_string(outputBytes) + " ";
    event.append((const char*)data, compressedBytes);
    s_seen->events.push_back(event);
    MemFree(data);
    // Refusing every third file closes the link at the same place both ways.
    return fileId % 3 ? 1 : 0;
}

static void FuzzFlushDone(uint32_t fileId) {
    s_seen->events.push_back("flush " + std::to_string(fileId));
}

static const FileSrvClient s_client = {FuzzSetServer, FuzzFileArrived, FuzzFlushDone};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    uint32_t piece = 1 + data[0] * 37u;
    const uint8_t* stream = data + 1;
    uint32_t bytes = (uint32_t)(size - 1);

    FuzzSeen pieces;
    s_seen = &pieces;
    bool openPieces = IFileSrvFeed(&s_client, stream, bytes, piece);
    FuzzSeen whole;
    s_seen = &whole;
    bool openWhole = IFileSrvFeed(&s_client, stream, bytes, bytes ? bytes : 1);
    s_seen = nullptr;
    Check(openPieces == openWhole);
    Check(pieces.events == whole.events);
    return 0;
}
