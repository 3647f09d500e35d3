#include "Client/Mission/Cli/MsCliMan.h"

#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

enum : unsigned {
    MSG_MAN_DATA = 406,
    MSG_MAN_PHASE = 408,
    MSG_MAN_VERSIONS = 415,
};

static MissionCliContext* Ctx() {
    return IMissionCliGetContext();
}

// The record starts empty the first time it is used.
static ManifestRecord& Record() {
    ManifestRecord& record = Ctx()->manifest;
    if (!(record.flags & MANIFEST_FLAG_LOADED)) {
        record = ManifestRecord();
        record.flags = MANIFEST_FLAG_LOADED | MANIFEST_FLAG_CHANGED;
    }
    return record;
}

bool MissionCliManifestDecode(const uint8_t* data, unsigned bytes, std::vector<uint32_t>* ids) {
    ids->clear();
    if (bytes == 0)
        return true;
    if (bytes < 2)
        return false;
    uint16_t count;
    memcpy(&count, data, 2);
    if (!count)
        return true;
    if (bytes < 6)
        return false;
    uint32_t id;
    memcpy(&id, data + 2, 4);
    ids->push_back(id);
    const uint8_t* at = data + 6;
    const uint8_t* end = data + bytes;
    while (at < end) {
        uint8_t d = *at++;
        if (d < 254) {
            id += d + 1u;
        } else if (d == 254) {
            if (end - at < 2)
                return false;
            uint16_t w;
            memcpy(&w, at, 2);
            at += 2;
            id += w + 255u;
        } else {
            if (end - at < 4)
                return false;
            uint32_t v;
            memcpy(&v, at, 4);
            at += 4;
            id += v;
        }
        ids->push_back(id);
    }
    return true;
}

static bool MaskBit(const ManifestRecord& record, uint32_t mapId) {
    return (record.mapMask[mapId / 8] >> (mapId % 8)) & 1;
}

void MissionCliManifestMark(uint32_t mapId, uint32_t version) {
    if (mapId >= MISSION_NO_MAP_ID)
        return;
    ManifestRecord& record = Record();
    if (MaskBit(record, mapId) && record.versions[mapId] == version)
        return;
    record.mapMask[mapId / 8] |= (uint8_t)(1u << (mapId % 8));
    record.versions[mapId] = version;
    record.flags |= MANIFEST_FLAG_CHANGED;
}

void MissionCliManifestNext() {
    ManifestRecord& record = Record();
    std::deque<uint32_t>& queue = Ctx()->download.mapQueue;
    if (queue.empty()) {
        uint32_t request[1 + 1 + MISSION_MASK_BYTES / 4];
        request[0] = MISSION_CS_MAP_MASK;
        request[1] = MISSION_MASK_BYTES;
        memcpy(request + 2, record.mapMask, MISSION_MASK_BYTES);
        MsgModuleSend(sizeof(request), request);
        return;
    }
    uint32_t request[] = {MISSION_CS_NEXT_MAP, queue.front()};
    queue.pop_front();
    MsgModuleSend(sizeof(request), request);
}

void MissionCliManifestClearMask() {
    ManifestRecord& record = Record();
    memset(record.mapMask, 0, sizeof(record.mapMask));
    record.savedAt = TimeGet64();
    record.flags |= MANIFEST_FLAG_CHANGED;
}

void MissionCliManifestStop() {
    ManifestDownload& download = Ctx()->download;
    download.type = MANIFEST_TYPES;
    download.mapId = MISSION_NO_MAP_ID;
    download.version = 0;
    // Forgotten, so the next use starts it afresh.
    Ctx()->manifest = ManifestRecord();
    Ctx()->manifest.flags = MANIFEST_FLAG_CHANGED;
}

int MsCliManOnPhase(uint32_t phase) {
    if (phase > 1)
        return MsgModuleDrop("MissionCliManifestPhase", MSG_MAN_PHASE, "Invalid manifest phase", phase);
    ManifestDownload& download = Ctx()->download;
    download.buffers[phase].clear();
    download.phase = phase;
    return 1;
}

int MsCliManOnData(const uint8_t* bytes, uint32_t count) {
    ManifestDownload& download = Ctx()->download;
    if (download.phase == MANIFEST_PHASE_NONE)
        return MsgModuleDrop("MissionCliManifestData", MSG_MAN_DATA, "data outside a phase", count);
    std::vector<uint8_t>& buffer = download.buffers[download.phase];
    if (buffer.size() + count > MANIFEST_MAX_BYTES)
        return MsgModuleDrop("MissionCliManifestData", MSG_MAN_DATA, "data beyond the buffer", count);
    buffer.insert(buffer.end(), bytes, bytes + count);
    return 1;
}

int MsCliManOnVersions(const uint32_t* pairs, uint32_t count) {
    ManifestRecord& record = Record();
    std::deque<uint32_t>& queue = Ctx()->download.mapQueue;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t mapId = pairs[2 * i];
        uint32_t version = pairs[2 * i + 1];
        if (mapId >= MISSION_NO_MAP_ID) {
            MsgModuleDrop("MissionCliManifestVersions", MSG_MAN_VERSIONS, "mapId", mapId);
            continue;
        }
        if (record.versions[mapId] == version)
            MissionCliManifestMark(mapId, version);
        else if (queue.size() < MANIFEST_MAX_QUEUE)
            queue.push_back(mapId);
    }
    MissionCliManifestNext();
    return 1;
}
