#pragma once
// Map manifests: which manifest version of each map the client has fetched completely, and the
// pieces of a manifest the server sends. The server asks which maps need no manifest (the map
// mask) and the client asks for the others one by one.

#include <stdint.h>
#include <deque>
#include <vector>

constexpr uint32_t MISSION_MASK_BYTES = 112;
constexpr uint32_t MANIFEST_PHASE_NONE = 2;
constexpr uint32_t MANIFEST_TYPES = 4;
// The raw data of one phase; the server's further bytes are dropped.
constexpr unsigned MANIFEST_MAX_BYTES = 256u << 10;
constexpr unsigned MANIFEST_MAX_QUEUE = 880;

enum : uint32_t {
    MANIFEST_FLAG_CHANGED = 0x2,
    MANIFEST_FLAG_LOADED = 0x4,
};

struct ManifestRecord {
    uint32_t versions[880] = {};
    uint32_t flags = 0;
    uint64_t savedAt = 0;
    uint8_t mapMask[MISSION_MASK_BYTES] = {};
};

struct ManifestDownload {
    uint32_t phase = MANIFEST_PHASE_NONE;
    std::vector<uint8_t> buffers[2];
    uint32_t type = MANIFEST_TYPES;
    uint32_t mapId = 880;
    uint32_t version = 0;
    std::deque<uint32_t> mapQueue;
    // During a type-0 download on a game map: its files that are also skill files.
    std::vector<uint32_t> gameMapFiles;
};

// Decodes one phase's data: u16 count, u32 first id, then deltas (a byte d below 254 adds
// d + 1, 254 and a u16 w add w + 255, 255 and a u32 v add v). False for data cut short.
bool MissionCliManifestDecode(const uint8_t* data, unsigned bytes, std::vector<uint32_t>* ids);
void MissionCliManifestMark(uint32_t mapId, uint32_t version);
// The next step: the map mask when no map waits, else a request for the first waiting map.
void MissionCliManifestNext();
// The language changed: every map is to be asked about again.
void MissionCliManifestClearMask();
// Leaving the game: the download in progress ends.
void MissionCliManifestStop();

// Message bodies. versions: count pairs {map id, version} as words.
int MsCliManOnPhase(uint32_t phase);
int MsCliManOnData(const uint8_t* bytes, uint32_t count);
int MsCliManOnVersions(const uint32_t* pairs, uint32_t count);
// Starts the download of a map's manifest from the two phase buffers.
int MsCliManOnStart(uint32_t type, uint32_t mapId, uint32_t version);
