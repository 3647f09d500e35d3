#include "Client/Mission/Cli/MsCliGameReconnect.h"

#include "Base/Rtl/Crc.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Time.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Event/EvtApi.h"

#include <string.h>

constexpr uint8_t RECORD_VERSION = 1;
constexpr unsigned CRC_OFFSET = 69;
constexpr float SAVE_SECONDS = 60.0f;

static void Put32(uint8_t* p, uint32_t value) {
    for (unsigned i = 0; i < 4; ++i)
        p[i] = (uint8_t)(value >> (8 * i));
}

static uint32_t Get32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void MissionReconnectEncode(const MissionReconnectRecord& r, uint8_t out[MISSION_RECONNECT_BYTES]) {
    static_assert(sizeof(NetAddr) == 24);
    out[0] = RECORD_VERSION;
    Put32(out + 1, r.build);
    Put32(out + 5, r.gameType);
    Put32(out + 9, r.mapId);
    Put32(out + 13, r.regionFlag);
    memcpy(out + 17, &r.address, 24);
    Put32(out + 41, r.replyValue);
    Put32(out + 45, r.entryValue);
    memcpy(out + 49, r.gameKey, 16);
    Put32(out + 65, r.minutes);
    Put32(out + CRC_OFFSET, CrcCompute(0, out, CRC_OFFSET));
}

bool MissionReconnectDecode(const void* data, uint32_t bytes, uint32_t build, uint32_t nowMinutes,
                            MissionReconnectRecord* out) {
    if (!data || bytes != MISSION_RECONNECT_BYTES)
        return false;
    const uint8_t* p = (const uint8_t*)data;
    if (p[0] != RECORD_VERSION || Get32(p + 1) != build || Get32(p + CRC_OFFSET) != CrcCompute(0, p, CRC_OFFSET))
        return false;
    uint32_t minutes = Get32(p + 65);
    if (nowMinutes < minutes || nowMinutes - minutes > MISSION_RECONNECT_MAX_MINUTES)
        return false;
    MissionReconnectRecord r;
    r.build = build;
    r.gameType = Get32(p + 5);
    r.mapId = Get32(p + 9);
    r.regionFlag = Get32(p + 13);
    memcpy(&r.address, p + 17, 24);
    r.replyValue = Get32(p + 41);
    r.entryValue = Get32(p + 45);
    memcpy(r.gameKey, p + 49, 16);
    r.minutes = minutes;
    *out = r;
    return true;
}

bool MissionCliLoadReconnect(MissionReconnectRecord* out) {
    HFile file = FileOpenId(MISSION_RECONNECT_FILE_ID, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    bool valid = MissionReconnectDecode(data, bytes, RtlGetBuildId(), TimeGetMinutes(), out);
    if (data)
        FileReleaseData(file, data);
    HandleClose(file);
    return valid;
}

void MissionCliForgetReconnect() {
    // Through the path, which finds no file rather than stopping when no data archive is open.
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, MISSION_RECONNECT_FILE_ID);
    FileDelete(path, nullptr);
}

void MissionCliSaveReconnect() {
    MissionCliContext* c = IMissionCliGetContext();
    if (!c->join.regionFlag || (c->stateFlags & MISSION_STATE_ALT_ENTRY)) {
        MissionCliForgetReconnect();
        return;
    }
    MissionReconnectRecord r;
    r.build = RtlGetBuildId();
    r.gameType = c->join.gameType;
    r.mapId = c->join.mapId;
    r.regionFlag = c->join.regionFlag;
    r.address = c->join.address;
    r.replyValue = c->join.replyValue;
    r.entryValue = c->join.entryValue;
    memcpy(r.gameKey, c->gameKey, 16);
    r.minutes = TimeGetMinutes();
    uint8_t bytes[MISSION_RECONNECT_BYTES];
    MissionReconnectEncode(r, bytes);
    HFile file = FileOpenId(MISSION_RECONNECT_FILE_ID, FILE_OPEN_WRITE, nullptr);
    bool written = file && FileWrite(file, bytes, sizeof(bytes));
    if (file)
        HandleClose(file);
    if (!written)
        LogWrite(LOG_TYPE_ERROR, "MissionCliSaveReconnect: the reconnect record could not be written");
}

static void SaveTimer(const EventHeader*, const void*) {
    MissionCliSaveReconnect();
    EventSetTimer(SAVE_SECONDS, SaveTimer, 0);
}

void MissionCliStartReconnectSaving() {
    MissionCliContext* c = IMissionCliGetContext();
    // A second start replaces the running timer rather than adding one.
    if (c->stateFlags & MISSION_STATE_RECONNECT_SAVING)
        EventKillTimer(SaveTimer, 0);
    c->stateFlags |= MISSION_STATE_RECONNECT_SAVING;
    MissionCliSaveReconnect();
    EventSetTimer(SAVE_SECONDS, SaveTimer, 0);
}

void MissionCliStopReconnectSaving() {
    MissionCliContext* c = IMissionCliGetContext();
    if (!(c->stateFlags & MISSION_STATE_RECONNECT_SAVING))
        return;
    c->stateFlags &= ~MISSION_STATE_RECONNECT_SAVING;
    EventKillTimer(SaveTimer, 0);
}

int MissionCliReconnect() {
    MissionReconnectRecord r;
    if (!MissionCliLoadReconnect(&r))
        return 0;
    GuildCliResetAll();
    MissionCliConnectGame(r.gameType, r.mapId, r.regionFlag, &r.address, r.replyValue, r.entryValue, 0);
    return 1;
}

void MissionCliGetReconnectAddress(NetAddr* out) {
    MissionReconnectRecord r;
    if (MissionCliLoadReconnect(&r))
        *out = r.address;
    else
        memset(out, 0, sizeof(*out));
}

bool MissionCliIsCurrentGameKey(const uint8_t key[16]) {
    MissionReconnectRecord r;
    return MissionCliLoadReconnect(&r) && memcmp(r.gameKey, key, 16) == 0;
}
