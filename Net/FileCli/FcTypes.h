#pragma once
// What the parts of the file client share: the {file id, base id} pair, the progress record
// and the states callers read.

#include <stdint.h>

// A data file: the file id names one version, the base id the logical file.
struct FcPair {
    uint32_t fileId;
    uint32_t baseId;
};

// Fixed base ids; base ids up to FILECLI_FIXED_BASE_MAX are never removed by the cleanup.
enum : uint32_t {
    FILECLI_BASE_DEP_TABLE_OLD = 4096,
    FILECLI_BASE_DEP_TABLE = 4097,
    FILECLI_BASE_PROGRAM = 4102,
    FILECLI_FIXED_BASE_MAX = 8191,
};

// The archive's files the client writes for itself: the file servers' settings (1), the
// machine records (2), the local preferences (3), the mission manifest (5), the
// authentication server's data file (10) and the reconnect record (11). A table from a file
// server that names one as a file id, a base id or a dependency is not followed there, and no
// clean-up deletes them: a server could otherwise replace the settings that choose it.
inline bool FcIsLocalId(uint32_t id) {
    switch (id & 0x7FFFFFFF) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 10:
        case 11:
            return true;
        default:
            return false;
    }
}

enum EFileCliState : unsigned {
    FILECLI_STATE_LOOKUP = 0,
    FILECLI_STATE_CONNECTING = 1,
    FILECLI_STATE_CONNECTED = 2,
    FILECLI_STATE_DONE = 3,
    FILECLI_STATE_CONNECT_FAILURE = 4,
};

constexpr unsigned FILECLI_NUM_PRIORITY = 3;

struct FileCliProgress {
    uint32_t fileBytesDone;   // the file being received
    uint32_t fileBytesTotal;
    uint32_t downloadIndex;   // records counted as downloaded or found saved
    uint32_t localCount;      // records satisfied without a download
    uint32_t bloatIndex;      // records finished
    uint32_t totalFileCount;  // records made
    uint32_t totalBytes;      // every data byte received
    uint32_t waiting;         // some task is not expanded yet, or no server has reported its ids
};
static_assert(sizeof(FileCliProgress) == 32);
