#include "Client/Mission/Cli/MsCliMan.h"
#include "Client/Composite/CpsEnum.h"

#include "Base/Rtl/Time.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnHold.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/Cli/MsCliManRecord.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>
#include <unordered_set>

enum : unsigned {
    MSG_MAN_DATA = 406,
    MSG_MAN_START = 407,
    MSG_MAN_PHASE = 408,
    MSG_MAN_VERSIONS = 415,
};

static MissionCliContext* Ctx() {
    return IMissionCliGetContext();
}

// The stored record is read at its first use.
static ManifestRecord& Record() {
    MissionCliManifestLoad();
    return Ctx()->manifest;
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
    MissionCliManifestSave();
}

static void OnManifestDownloaded();

void MissionCliManifestStop() {
    ManifestDownload& download = Ctx()->download;
    if (download.type < MANIFEST_TYPES) {
        DownloadRemoveCallback(OnManifestDownloaded);
        DownloadDiscardRequests();
    }
    download.gameMapFiles.clear();
    download.type = MANIFEST_TYPES;
    download.mapId = MISSION_NO_MAP_ID;
    download.version = 0;
    MissionCliManifestSave();
    // Forgotten, so the next use reads it again.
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
    MissionCliManifestSave();
    MissionCliManifestNext();
    return 1;
}

// Manifest downloads.

namespace {
struct ManifestType {
    uint32_t downloadFlags;
    uint32_t priority;  // higher replaces lower
    bool callback;
    uint32_t list;  // the download module's callback list
};
}  // namespace

static const ManifestType s_types[MANIFEST_TYPES] = {
    {DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CLEAR_OPTIONAL, 3, true, 1},
    {DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_HIGH_PRIORITY, 2, true, 1},
    {DOWNLOAD_FLAG_CANCELABLE, 3, false, 1},
    {DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_LOW_PRIORITY, 1, true, 0},
};

// List 1 runs once every requested file is downloaded, list 0 once the file client has
// finished everything.
static void AddCallback(DownloadCallback callback, uint32_t list) {
    DownloadAddCallback(callback, list ? DOWNLOAD_CALLBACK_DOWNLOADED : DOWNLOAD_CALLBACK_FINISHED);
}

// The file ids the skill table names, built at the first use.
static const std::unordered_set<uint32_t>& SkillFiles() {
    static const std::unordered_set<uint32_t> s_files = [] {
        std::unordered_set<uint32_t> files;
        for (unsigned skill = 0; skill < SKILLS; ++skill) {
            const ConstSkillData* row = ConstSkillGetData(skill);
            for (uint32_t file : {row->icon, row->altIcon, row->largeIcon})
                if (file)
                    files.insert(file);
        }
        return files;
    }();
    return s_files;
}

static void ClearDownload(ManifestDownload* download) {
    download->gameMapFiles.clear();
    download->type = MANIFEST_TYPES;
    download->mapId = MISSION_NO_MAP_ID;
    download->version = 0;
}

static void EmptyBuffers(ManifestDownload* download) {
    download->buffers[0].clear();
    download->buffers[1].clear();
}

static void OnManifestDownloaded() {
    MissionCliContext* c = Ctx();
    ManifestDownload& download = c->download;
    if (download.type == 3) {
        MissionCliManifestMark(download.mapId, download.version);
        MissionCliManifestSave();
        MissionCliManifestNext();
    } else if (download.type == 0) {
        if (c->map == MISSION_MAP_GAME) {
            MissionCliManifestMark(download.mapId, download.version);
            MissionCliManifestSave();
            if (!download.gameMapFiles.empty()) {
                std::vector<uint32_t> files;
                files.swap(download.gameMapFiles);
                uintptr_t payload[2] = {files.size(), (uintptr_t)files.data()};
                FrameBroadcastMessage(UI_MSG_GAME_MAP_LIST, (uintptr_t)payload, 0);
            }
        }
        uint32_t request[] = {MISSION_CS_MAP_DOWNLOADED};
        MsgModuleSend(sizeof(request), request);
    }
    ClearDownload(&download);
}

int MsCliManOnStart(uint32_t type, uint32_t mapId, uint32_t version) {
    MissionCliContext* c = Ctx();
    ManifestDownload& download = c->download;
    if (c->map == MISSION_MAPS) {
        EmptyBuffers(&download);
        return MsgModuleDrop("MissionCliManifestStart", MSG_MAN_START, "manifest without a map", mapId);
    }
    if (type >= MANIFEST_TYPES || mapId >= MISSION_NO_MAP_ID) {
        EmptyBuffers(&download);
        return MsgModuleDrop("MissionCliManifestStart", MSG_MAN_START, type >= MANIFEST_TYPES ? "type" : "mapId",
                             type >= MANIFEST_TYPES ? type : mapId);
    }
    const ManifestType& kind = s_types[type];
    // A low-priority request may not queue behind the loading screen's download.
    if ((kind.downloadFlags & DOWNLOAD_FLAG_LOW_PRIORITY) && DownloadIsLowPriorityHeld()) {
        EmptyBuffers(&download);
        return 1;
    }
    if (download.type < MANIFEST_TYPES) {
        uint32_t current = s_types[download.type].priority;
        if (kind.priority < current) {
            EmptyBuffers(&download);
            return 1;
        }
        if (kind.priority > current) {
            DownloadRemoveCallback(OnManifestDownloaded);
            DownloadDiscardRequests();
            ClearDownload(&download);
        }
    }
    std::vector<uint32_t> files, composites;
    if (!MissionCliManifestDecode(download.buffers[1].data(), (unsigned)download.buffers[1].size(), &files) ||
        !MissionCliManifestDecode(download.buffers[0].data(), (unsigned)download.buffers[0].size(), &composites)) {
        EmptyBuffers(&download);
        return MsgModuleDrop("MissionCliManifestStart", MSG_MAN_START, "manifest data cut short", mapId);
    }
    CompositeEnumFiles((unsigned)composites.size(), composites.data(), &files);
    if (type != 2 && c->map == MISSION_MAP_GAME) {
        const std::unordered_set<uint32_t>& skillFiles = SkillFiles();
        for (uint32_t file : files)
            if (skillFiles.count(file))
                download.gameMapFiles.push_back(file);
    }
    download.version = version;
    download.mapId = mapId;
    download.phase = MANIFEST_PHASE_NONE;
    download.type = type;
    EmptyBuffers(&download);
    DownloadRequest((unsigned)files.size(), files.data(), kind.downloadFlags);
    if (kind.callback)
        AddCallback(OnManifestDownloaded, kind.list);
    return 1;
}
