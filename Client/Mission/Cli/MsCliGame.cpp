#include "Client/Mission/Cli/MsCliGame.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Comm/CommCli.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Client/Mission/Cli/MsCliMan.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Client/Party/Cli/PtyCliMission.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcGameCmd.h"
#include "Net/Msg/MsgModule.h"

#include <math.h>
#include <string.h>

constexpr uint32_t TRAVEL_RECORD_BYTES = 84;
constexpr uint32_t CONNECT_RECORD_BYTES = 48;
constexpr uint32_t TRAVEL_RESULT_REDIRECT = 20;
constexpr uint32_t LANGUAGE_LAST = 10;
// The network client's transaction kinds of the travel request and the game connect.
constexpr uint32_t NET_KIND_TRAVEL = 15;
constexpr uint32_t NET_KIND_GAME_CONNECT = 16;

static MissionCliContext* Ctx() {
    return IMissionCliGetContext();
}

static uint32_t U32(const void* record, unsigned offset) {
    uint32_t value;
    memcpy(&value, (const uint8_t*)record + offset, 4);
    return value;
}

static void BroadcastJoinInfo(uint32_t result, const NetAddr& address, uint32_t extra) {
    MissionUiJoinInfo info;
    info.result = result;
    memcpy(info.address, &address, sizeof(info.address));
    info.extra = extra;
    FrameBroadcastMessage(UI_MSG_GAME_JOIN_INFO, (uintptr_t)&info, 0);
}

uint32_t MissionCliRegionFlag(uint32_t region) {
    return region == 2 || region == 14 || region == 18 ? 1 : 0;
}

// The road needs the network client; a message that asks for it before then is refused.
static bool NetworkStarted(const char* operation) {
    if (NetGameClientIsStarted())
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s: the network client is not started", operation);
    return false;
}

static void StartTravel(uint32_t kind) {
    MissionCliContext* c = Ctx();
    memset(&c->travelRequest, 0, sizeof(c->travelRequest));
    c->travelRequest.kind = kind;
    c->stateFlags |= MISSION_STATE_TRAVELLING;
}

void MissionCliEnterGame(const void* record) {
    if (!NetworkStarted("MissionCliEnterGame"))
        return;
    StartTravel(TRAVEL_KIND_ENTER);
    Ctx()->travelRequest.withRecord = record ? 1 : 0;
    NetGameClientEnterGame();
}

void MissionCliJoinGame(uint32_t gameType, const uint8_t key[16]) {
    if (!NetworkStarted("MissionCliJoinGame"))
        return;
    StartTravel(TRAVEL_KIND_JOIN);
    MissionCliContext* c = Ctx();
    c->travelRequest.gameType = gameType;
    memcpy(c->travelRequest.joinKey, key, 16);
    NetGameClientTravel(gameType, 0, 0, GC_REGION_CURRENT, c->characterName, c->gameKey, key, (uint32_t)-1);
}

void MissionCliRedirect(uint32_t gameType, uint32_t mapId, int32_t region, uint32_t district, int32_t language) {
    if ((gameType & 0x1f) >= MISSION_GAME_TYPES) {
        LogWrite(LOG_TYPE_ERROR, "RedirectMission: %u %08x", mapId, gameType);
        return;
    }
    if (!NetworkStarted("RedirectMission"))
        return;
    StartTravel(TRAVEL_KIND_REDIRECT);
    MissionCliContext* c = Ctx();
    MissionTravelRequest& r = c->travelRequest;
    r.gameType = gameType;
    r.mapId = mapId;
    r.region = region;
    r.district = district;
    r.language = language;
    static const uint8_t s_none[16] = {};
    NetGameClientTravel(gameType, mapId, district, region, c->characterName, c->gameKey, s_none, (uint32_t)language);
}

void MissionCliRetryTravel() {
    MissionTravelRequest r = Ctx()->travelRequest;
    if (r.kind == TRAVEL_KIND_ENTER)
        MissionCliEnterGame(r.withRecord ? &r : nullptr);
    else if (r.kind == TRAVEL_KIND_JOIN)
        MissionCliJoinGame(r.gameType, r.joinKey);
    else if (r.kind == TRAVEL_KIND_REDIRECT)
        MissionCliRedirect(r.gameType, r.mapId, r.region, r.district, r.language);
}

void MissionCliConnectGame(uint32_t gameType, uint32_t mapId, uint32_t regionFlag, const NetAddr* address,
                           uint32_t replyValue, uint32_t entryValue, uint32_t finalValue) {
    if (!NetworkStarted("MissionCliConnectGame"))
        return;
    MissionCliContext* c = Ctx();
    MissionUiLoadingInfo loading = {mapId, 0, finalValue};
    loading.stays = c->mapId < MISSION_NO_MAP_ID && mapId == c->mapId && c->map == MISSION_MAP_OUTPOST &&
                    regionFlag == 1;
    FrameBroadcastMessage(UI_MSG_GAME_LOADING_INFO, (uintptr_t)&loading, 0);
    c->stateFlags |= MISSION_STATE_CONNECTING;
    MissionJoinParams& join = c->join;
    join.gameType = gameType;
    join.mapId = mapId;
    join.regionFlag = regionFlag;
    join.address = *address;
    join.replyValue = replyValue;
    join.guildValue = GuildCliGetConnectValue();
    join.entryValue = entryValue;
    NetGameClientConnectGame(gameType, mapId, address, replyValue, join.guildValue, entryValue);
}

static void CancelConnect() {
    MissionCliContext* c = Ctx();
    if ((c->stateFlags & MISSION_STATE_CONNECTING) && !(c->stateFlags & MISSION_STATE_CONNECT_CANCELLED)) {
        c->stateFlags |= MISSION_STATE_CONNECT_CANCELLED;
        NetGameClientCancel(NET_KIND_GAME_CONNECT);
    }
}

void MissionCliCancelTravel() {
    MissionCliContext* c = Ctx();
    if ((c->stateFlags & MISSION_STATE_TRAVELLING) && !(c->stateFlags & MISSION_STATE_TRAVEL_CANCELLED)) {
        c->stateFlags |= MISSION_STATE_TRAVEL_CANCELLED;
        NetGameClientCancel(NET_KIND_TRAVEL);
    }
    CancelConnect();
}

void MissionCliDisconnect() {
    CancelConnect();
    NetGameClientDisconnect(false);
}

static uint32_t Usable(uint32_t language, bool audio) {
    if (language > LANGUAGE_LAST)
        return 0;
    if (audio)
        return language <= 5 || language == 7 ? language : 0;
    return language == 7 ? 0 : language;
}

void MissionCliSendReady() {
    uint32_t flags = Ctx()->stateFlags;
    if (!(flags & MISSION_STATE_CONNECT_DONE) || !(flags & MISSION_STATE_MAP_ENTRY))
        return;
    if (flags & MISSION_STATE_ALT_ENTRY) {
        uint32_t request[] = {MISSION_CS_READY_ALT};
        MsgModuleSend(sizeof(request), request);
        return;
    }
    // Before the preferences have started, both languages are the default.
    bool prefs = PrefIsInitialized();
    uint32_t request[] = {MISSION_CS_READY, prefs ? Usable(PrefGetValue(PREF_VALUE_LANGUAGE), false) : 0,
                          prefs ? Usable(PrefGetValue(PREF_VALUE_LANGUAGE_AUDIO), true) : 0};
    MsgModuleSend(sizeof(request), request);
}

void MissionCliRequestCreateCharacter(const char16_t* name, const uint8_t value8[8], uint32_t value) {
    struct {
        uint32_t id;
        char16_t name[20];
        uint8_t value8[8];
        uint32_t value;
    } request = {MISSION_CS_CREATE_CHARACTER, {}, {}, value};
    for (unsigned i = 0; i + 1 < 20 && name[i]; ++i)
        request.name[i] = name[i];
    memcpy(request.value8, value8, 8);
    MsgModuleSend(sizeof(request), &request);
}

bool MissionCliIsTravelPending() {
    return (Ctx()->stateFlags & (MISSION_STATE_TRAVELLING | MISSION_STATE_CONNECTING)) != 0;
}

bool MissionCliIsConnecting() {
    return (Ctx()->stateFlags & MISSION_STATE_CONNECTING) != 0;
}

bool MissionCliIsFlag0() {
    return (Ctx()->stateFlags & MISSION_STATE_ALT_ENTRY) != 0;
}

void MissionCliGetGameInfo(NetAddr* out) {
    *out = Ctx()->join.address;
}

void MissionCliOnTravelResult(const void* record, unsigned bytes) {
    if (bytes != TRAVEL_RECORD_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "MissionCliOnTravelResult: record of %u bytes dropped", bytes);
        return;
    }
    MissionCliContext* c = Ctx();
    c->stateFlags &= ~(MISSION_STATE_TRAVELLING | MISSION_STATE_TRAVEL_CANCELLED);
    uint32_t result = U32(record, 0);
    uint32_t gameType = U32(record, 4);
    uint32_t mapId = U32(record, 8);
    uint32_t district = U32(record, 12);
    NetAddr address;
    memcpy(&address, (const uint8_t*)record + 56, sizeof(address));
    uint32_t replyValue = U32(record, 80);
    if (result == GC_ERROR_NONE) {
        const ConstMissionClientData* row = ConstMissionFindClientData(mapId);
        uint32_t flag = row ? MissionCliRegionFlag(MissionCliMapRegion(row)) : 0;
        MissionCliConnectGame(gameType, mapId, flag, &address, replyValue, c->travelRequest.withRecord, 1);
    } else if (result == TRAVEL_RESULT_REDIRECT) {
        if (c->travelRequest.kind == TRAVEL_KIND_JOIN || c->travelRequest.mapId != 0)
            MissionCliRedirect(1, 0, GC_REGION_CURRENT, 0, -1);
    } else if (result != GC_ERROR_CANCELLED) {
        BroadcastJoinInfo(result, address, district);
    }
}

void MissionCliOnConnectResult(const void* record, unsigned bytes) {
    if (bytes != CONNECT_RECORD_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "MissionCliOnConnectResult: record of %u bytes dropped", bytes);
        return;
    }
    MissionCliContext* c = Ctx();
    c->stateFlags &= ~(MISSION_STATE_CONNECT_CANCELLED | MISSION_STATE_CONNECTING);
    uint32_t result = U32(record, 0);
    NetAddr address;
    memcpy(&address, (const uint8_t*)record + 12, sizeof(address));
    if (result == GC_ERROR_NONE) {
        // A second success while connected would mix two sessions' state: the old session
        // leaves first, then the new one is taken.
        if (c->playerFlags & PLAYER_FLAG_CONNECTED) {
            LogWrite(LOG_TYPE_ERROR, "MissionCliOnConnectResult: connected twice; the old session leaves first");
            MissionCliLeaveGame();
        }
        c->playerFlags |= PLAYER_FLAG_CONNECTED;
        GuildCliClearPlayerGuild();
    }
    BroadcastJoinInfo(result, address, 0);
    if (c->stateFlags & MISSION_STATE_DEFERRED_CONNECT) {
        c->stateFlags &= ~MISSION_STATE_DEFERRED_CONNECT;
        MissionJoinParams d = c->deferredJoin;
        MissionCliConnectGame(d.gameType, d.mapId, d.regionFlag, &d.address, d.replyValue, d.entryValue, 1);
        return;
    }
    c->stateFlags |= MISSION_STATE_CONNECT_DONE;
    MissionCliSendReady();
}

// The leave sequence: the manifest first, then every game module's reset in turn.
void MissionCliLeaveGame() {
    MissionCliContext* c = Ctx();
    MissionCliManifestStop();
    MissionCliContextReset();
    AccountCliReset();
    CinematicCliReset();
    CommCliResetCommands();
    PartyCliReset();
    PartyCliResetMissionValues();
    CharCliContextReset();
    ItemCliReset();
    GuildCliResetOnLeave();
    TradeCliReset();
    c->playerFlags &= ~PLAYER_FLAG_CONNECTED;
}

void MissionCliOnLinkClosed(uint32_t reason) {
    MissionCliContext* c = Ctx();
    c->stateFlags |= MISSION_STATE_CONNECT_DONE;
    // Only a lost link (not a closed one) keeps the record for a reconnect.
    if (reason == GC_ERROR_LINK_LOST && (c->stateFlags & MISSION_STATE_RECONNECT_SAVING))
        MissionCliSaveReconnect();
    else
        MissionCliForgetReconnect();
    MissionCliStopReconnectSaving();
    uint32_t payload[1] = {reason};
    FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, (uintptr_t)payload, 0);
    if (c->playerFlags & PLAYER_FLAG_CONNECTED)
        MissionCliLeaveGame();
}

static void MissionCliGameEvent(const EventHeader* header, const void* data) {
    EventMessage decoded;
    if (!EventMessageGet(data, header->bytes, &decoded))
        return;
    const EventMessage* message = &decoded;
    switch (message->messageId) {
        case GC_EVENT_TRAVEL:
            MissionCliOnTravelResult(message->data, message->bytes);
            break;
        case GC_EVENT_GAME_CONNECT:
            MissionCliOnConnectResult(message->data, message->bytes);
            break;
        case GC_EVENT_GAME_LINK_LOST:
            if (message->bytes != 4) {
                LogWrite(LOG_TYPE_ERROR, "MissionCliGameEvent: link end of %u bytes dropped", message->bytes);
                break;
            }
            MissionCliOnLinkClosed(U32(message->data, 0));
            break;
        default:
            break;
    }
}

void MissionCliAttach() {
    // Ahead of the network client's own handlers of the same messages.
    EventSetHandler(EVENT_MESSAGE, MissionCliGameEvent, 10);
}

void MissionCliDetach() {
    EventRemoveHandler(EVENT_MESSAGE, MissionCliGameEvent);
    if (MissionCliIsConnected())
        MissionCliLeaveGame();
    MissionCliStopReconnectSaving();
    MissionCliForgetReconnect();
}

int MsCliGameOnAltEntry() {
    Ctx()->stateFlags |= MISSION_STATE_MAP_ENTRY | MISSION_STATE_ALT_ENTRY;
    MissionCliSendReady();
    return 1;
}

void MsCliGameOnMapEntry() {
    Ctx()->stateFlags |= MISSION_STATE_MAP_ENTRY;
    MissionCliSendReady();
}

int MsCliGameOnServerSwitch(const NetAddr* address, uint32_t gameType, uint32_t region, uint32_t mapId,
                            uint32_t regionFlag, uint32_t replyValue) {
    int32_t signedRegion = (int8_t)region;
    if (signedRegion != GC_REGION_CURRENT)
        NetGameClientSetRegion(signedRegion);
    MissionCliContext* c = Ctx();
    if (!(c->stateFlags & MISSION_STATE_CONNECTING)) {
        MissionCliConnectGame(gameType, mapId, regionFlag, address, replyValue, 0, 1);
        return 1;
    }
    c->stateFlags |= MISSION_STATE_DEFERRED_CONNECT;
    c->deferredJoin = {gameType, mapId, regionFlag, *address, replyValue, GuildCliGetConnectValue(), 0};
    return 1;
}

void MsCliGameAnnounceMapFile(uint32_t fileId, uint32_t xBits, uint32_t yBits, uint32_t facing, uint32_t spawnValue,
                              bool fromMapFile) {
    // File id 0 names no file of the archive.
    if (!fileId) {
        MsgModuleDrop("MissionCliMapFile", fromMapFile ? 405 : 420, "fileId", fileId);
        return;
    }
    MissionCliContext* c = Ctx();
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    uint32_t handled = 0;
    MissionUiMapFile payload = {path, c->mapId, (uint32_t)c->map, 0, 0, (float)(facing * 2 * M_PI / 255),
                                spawnValue, &handled};
    memcpy(&payload.x, &xBits, 4);
    memcpy(&payload.y, &yBits, 4);
    FrameBroadcastMessage(UI_MSG_MISSION_MAP_FILE, (uintptr_t)&payload, 0);
    if (!handled) {
        // The file id is the server's word: deleting what it names would let a server erase any
        // of the archive's data, so the entries stay and only the server hears of it.
        LogWrite(LOG_TYPE_ERROR, "MissionCliMapFile: no window took map file %#x; it is kept", fileId);
        uint32_t request[] = {MISSION_CS_MAP_FILE_UNTAKEN};
        MsgModuleSend(sizeof(request), request);
    } else if (fromMapFile) {
        struct {
            uint32_t id;
            uint8_t characterId[16];
        } request = {MISSION_CS_MAP_FILE_TAKEN, {}};
        NetGameClientGetCharacterId(request.characterId);
        MsgModuleSend(sizeof(request), &request);
    }
}

int MsCliGameOnMapLoaded() {
    MissionCliContext* c = Ctx();
    if (c->map == MISSION_MAP_OUTPOST && !(c->playerFlags & PLAYER_FLAG_OBSERVER))
        MissionCliManifestNext();
    MissionCliStartReconnectSaving();
    return 1;
}
