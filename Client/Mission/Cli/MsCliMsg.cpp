// The mission client's message tables and the handlers of the messages whose effect is its own:
// the map entry and ready, the assembled texts, configuration, teams and score lines, and the
// notices it passes to the windows. Every value that names a map, a team or a table slot is
// checked here; what fails is dropped with one error line and the link goes on.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvSoundCalls.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Mission/Cli/MsCliMan.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapPropFacade.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapPathSync.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcServerValues.h"
#include "Net/Msg/MsgModule.h"
#include "Net/Msg/MsgRecord.h"

#include <string.h>

#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_DW MSG_FIELD(MSG_FIELD_TYPE_U32X1, 0, 0)
#define F_VEC2 MSG_FIELD(MSG_FIELD_TYPE_U32X2, 0, 0)
#define F_WSTR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, n)
#define F_BYTES(n) MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, n)
#define F_COUNT8(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, n), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define F_REPEAT(n) MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, n)
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

using Record = MsgRecordReader;

static MissionCliContext* Ctx() {
    return IMissionCliGetContext();
}

static void Broadcast(uint32_t msgId, const void* payload = nullptr) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

static void CopyText(char16_t* dest, const char16_t* src, unsigned chars) {
    unsigned i = 0;
    for (; i + 1 < chars && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
}

static int64_t ServerTimeOffset(const uint8_t* serverTime) {
    uint64_t time;
    memcpy(&time, serverTime, 8);
    return (int64_t)(time - TimeGet64());
}

// Map ready

static int RecvMapReady(const void* record, void*) {
    uint32_t bits = Record(record).U32();
    MissionCliContext* context = Ctx();
    uint32_t server = (bits & 1 ? (uint32_t)PLAYER_FLAG_SERVER_0 : 0u) |
                      (bits & 2 ? (uint32_t)PLAYER_FLAG_SERVER_1 : 0u) |
                      (bits & 4 ? (uint32_t)PLAYER_FLAG_GAME_MASTER : 0u);
    context->playerFlags = (context->playerFlags & ~PLAYER_FLAG_SERVER_BITS) | server;
    if (!MapIsPathInSync()) {
        LogWrite(LOG_TYPE_ERROR, "Client pathing data out of sync with server.  You may observe your character "
                                 "'warping' during movement.");
        AgentSetPathingOutOfSync();
    }
    Broadcast(UI_MSG_MISSION_MAP_READY);
    return 1;
}

// Map entry (409, and the first half of 420). False when the map is refused.
static bool EnterMap(Record* r, unsigned msgId) {
    uint32_t playerId = r->U32();
    uint32_t mapId = r->U32();
    uint32_t kind = r->U32();
    uint32_t district = r->U32();
    uint32_t language = r->U32();
    uint32_t observer = r->U32();
    // The map row accessors rely on a real map id and kind.
    if (mapId >= MISSIONS) {
        MsgModuleDrop("MissionCliEnterMap", msgId, "mapId", mapId);
        return false;
    }
    if (kind > (uint32_t)MISSION_MAP_GAME) {
        MsgModuleDrop("MissionCliEnterMap", msgId, "map kind", kind);
        return false;
    }
    MissionCliContext* context = Ctx();
    context->playerId = playerId;
    context->mapId = mapId;
    context->map = (int32_t)kind;
    context->districtNumber = (int32_t)district;
    context->districtLanguage = language;
    if (observer) {
        context->playerFlags |= PLAYER_FLAG_OBSERVER;
    } else {
        context->lastPlayedMap = context->map;
        context->lastPlayedMapId = context->mapId;
    }
    return true;
}

static int RecvMapEntry(const void* record, void*) {
    Record r(record);
    if (EnterMap(&r, MISSION_SC_MAP_ENTRY))
        MsCliGameOnMapEntry();
    return 1;
}

static int RecvMapEntryFile(const void* record, void*) {
    Record r(record);
    if (!EnterMap(&r, MISSION_SC_MAP_ENTRY_FILE))
        return 1;
    uint32_t fileId = r.U32();
    uint32_t x = r.U32();
    uint32_t y = r.U32();
    r.U32();  // plane
    uint32_t facing = r.U32();
    uint32_t spawnValue = r.U32();
    CopyText(Ctx()->characterName, r.Str(20), MISSION_CHARACTER_NAME_CHARS);
    Ctx()->serverTimeOffset = ServerTimeOffset(r.Bytes(8));
    MsCliGameAnnounceMapFile(fileId, x, y, facing, spawnValue, false);
    return 1;
}

static int RecvMapFile(const void* record, void*) {
    Record r(record);
    uint32_t fileId = r.U32();
    uint32_t x = r.U32();
    uint32_t y = r.U32();
    r.U32();  // plane
    uint32_t facing = r.U32();
    uint32_t spawnValue = r.U32();
    Ctx()->serverTimeOffset = ServerTimeOffset(r.Bytes(8));
    MsCliGameAnnounceMapFile(fileId, x, y, facing, spawnValue, true);
    return 1;
}

// Assembled texts

static int RecvTextAppend(const void* record, void*) {
    const char16_t* text = Record(record).Str(122);
    std::u16string& buffer = Ctx()->textBuffer;
    size_t length = 0;
    while (text[length])
        ++length;
    if (buffer.size() + length > MISSION_TEXT_BUFFER_MAX)
        return MsgModuleDrop("MissionCliTextAppend", MISSION_SC_TEXT_APPEND, "text beyond the buffer",
                             (uint32_t)(buffer.size() + length));
    buffer.append(text, length);
    return 1;
}

static int RecvAgentLabel(const void* record, void*) {
    uint32_t green = Record(record).U32();
    std::u16string text;
    text.swap(Ctx()->textBuffer);
    MissionUiAgentLabel label = {text.c_str(), nullptr, 0, -1.0f, green ? MISSION_LABEL_GREEN : MISSION_LABEL_RED};
    Broadcast(UI_MSG_AGENT_LABEL, &label);
    return 1;
}

static int RecvNotice(const void*, void*) {
    std::u16string text;
    text.swap(Ctx()->textBuffer);
    const char16_t* payload[1] = {text.c_str()};
    Broadcast(UI_MSG_NOTIFY_TEXT, payload);
    return 1;
}

// Small state values and notices

static int RecvCharacterName(const void* record, void*) {
    CopyText(Ctx()->characterName, Record(record).Str(20), MISSION_CHARACTER_NAME_CHARS);
    return 1;
}

static int RecvStatusNumber(const void* record, void*) {
    Ctx()->statusNumber = Record(record).U32();
    return 1;
}

static int RecvStatusValue(const void* record, void*) {
    ItemCliEnableFileNotify();
    Ctx()->statusValue = Record(record).U32();
    return 1;
}

static int RecvDistrict(const void* record, void*) {
    uint32_t district = Record(record).U32();
    Ctx()->districtNumber = (int32_t)district;
    FrameBroadcastMessage(UI_MSG_DISTRICT_CHANGED, district, 0);
    return 1;
}

static int RecvServerInfo(const void* record, void*) {
    Record r(record);
    MissionUiServerInfo info;
    info.value16 = r.U32();
    info.value8 = r.U32();
    info.value32 = r.U32();
    Broadcast(UI_MSG_MISSION_SERVER_INFO, &info);
    return 1;
}

static int RecvCharCreateInfo(const void* record, void*) {
    Record r(record);
    uint32_t id[4];
    memcpy(id, r.Bytes(16), 16);
    const char16_t* name = r.Str(20);
    uint32_t value = r.U32();
    uint32_t count = r.U32();
    const uint8_t* data = r.Bytes(0);
    struct {
        uint32_t id[4];
        const char16_t* name;
        uint32_t value;
        uint32_t count;
        const uint8_t* data;
    } info = {{id[0], id[1], id[2], id[3]}, name, value, count, data};
    Broadcast(UI_MSG_CHAR_CREATE_INFO, &info);
    return 1;
}

static int RecvUnload(const void*, void*) {
    uint32_t request[] = {MISSION_CS_UNLOADED};
    MsgModuleSend(sizeof(request), request);
    Broadcast(UI_MSG_MISSION_UNLOAD);
    return 1;
}

static int RecvCharCreateResult(const void* record, void*) {
    uint32_t payload[1] = {Record(record).U32()};
    Broadcast(UI_MSG_CHAR_CREATE_RESULT, payload);
    return 1;
}

static int RecvCredits(const void* record, void*) {
    uint32_t payload[1] = {Record(record).U32()};
    Broadcast(UI_MSG_CREDITS_SHOW, payload);
    return 1;
}

static int RecvMode(const void* record, void*) {
    uint32_t payload[2] = {0, Record(record).U32() == 2 ? 1u : 0u};
    Broadcast(UI_MSG_MISSION_MODE, payload);
    return 1;
}

// The interface's sound effects; a number beyond them names no sound and is dropped.
static int RecvSound(const void* record, void*) {
    uint32_t effect = Record(record).U32();
    if (effect >= SOUND_EFFECTS)
        return MsgModuleDrop("MissionCliSound", MISSION_SC_SOUND, "effect", effect);
    AvSoundPlayEffect(effect, nullptr, false);
    return 1;
}

static int RecvInfo(const void* record, void*) {
    const char16_t* payload[1] = {Record(record).Str(122)};
    Broadcast(UI_MSG_MISSION_INFO, payload);
    return 1;
}

static int RecvErrorRedirect(const void* record, void*) {
    uint32_t mapId = Record(record).U32();
    const ConstMissionClientData* row = ConstMissionFindClientData(mapId);
    if (!row)
        return MsgModuleDrop("OnErrorRedirect", MISSION_SC_ERROR_REDIRECT, "mapId", mapId);
    uint32_t region = MissionCliMapRegion(row);
    uint32_t flag = MissionCliRegionFlag(region);
    uint32_t gameType = MissionGameTypeFind(flag, region);
    if (gameType == MISSION_GAME_TYPES) {
        LogWrite(LOG_TYPE_ERROR, "OnErrorRedirect: ms%u mp%u", mapId, flag);
        return MsgModuleDrop("OnErrorRedirect", MISSION_SC_ERROR_REDIRECT, "map without a game type", mapId);
    }
    MissionCliRedirect(gameType, mapId, GC_REGION_CURRENT, 0, -1);
    return 1;
}

// Fireworks kinds 0 and 1 start, 2 stops; the show's six files come from the local archive.
static int RecvFireworks(const void* record, void*) {
    uint32_t kind = Record(record).U32();
    if (kind > 2)
        return 1;
    if (!MapGetCurrent())
        return MsgModuleDrop("MissionCliFireworks", MISSION_SC_FIREWORKS, "fireworks without a map", kind);
    if (kind == 2) {
        MapStopFireworks();
        return 1;
    }
    static const uint32_t s_files[6] = {158346, 277110, 33265, 277110, 277110, 158358};
    char16_t paths[6][FILE_ID_MAX_PATH];
    for (unsigned i = 0; i < 6; ++i)
        MakeArchiveFilePath(paths[i], s_files[i]);
    MapStartFireworks(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5], kind);
    return 1;
}

// The current map's environment fades to the one of the tag given, over the milliseconds given.
static int RecvEnvironmentFade(const void* record, void*) {
    Record r(record);
    uint32_t environment = r.U32();
    uint32_t tag = r.U32();
    uint32_t ms = r.U32();
    if (!MapGetCurrent())
        return MsgModuleDrop("MissionCliEnvironmentFade", MISSION_SC_ENVIRONMENT_FADE, "fade without a map", tag);
    MapFadeEnvironment(environment, tag, (float)ms / 1000);
    return 1;
}

// Configuration

static int RecvConfigFirstNumber(const void* record, void*) {
    Record r(record);
    const char16_t* name = r.Str(128);
    return MissionCliConfigOnFirstNumber(name, r.U32());
}

static int RecvConfigText(const void* record, void*) {
    Record r(record);
    const char16_t* name = r.Str(128);
    return MissionCliConfigOnText(name, r.Str(256));
}

static int RecvConfigNumber(const void* record, void*) {
    Record r(record);
    const char16_t* name = r.Str(128);
    return MissionCliConfigOnNumber(name, r.U32());
}

// Teams and score lines

static int RecvTeamAdded(const void* record, void*) {
    Record r(record);
    uint32_t partyId = r.U32();
    uint32_t key = r.U32();
    uint32_t flags = r.U32();
    uint32_t colour = r.U32();
    uint32_t value = r.U32();
    return MsnTeamOnAdded(partyId, key, flags, colour, value, r.Str(20));
}

static int RecvTeamAccount(const void* record, void*) {
    Record r(record);
    uint32_t partyId = r.U32();
    uint32_t value1 = r.U32();
    uint32_t value2 = r.U32();
    return MsnTeamOnAccount(partyId, value1, value2, r.Str(20));
}

static int RecvTeamGuild(const void* record, void*) {
    Record r(record);
    uint32_t partyId = r.U32();
    uint32_t emblem[7];
    for (uint32_t& word : emblem)
        word = r.U32();
    uint32_t value1 = r.U32();
    uint32_t value2 = r.U32();
    const char16_t* name = r.Str(32);
    return MsnTeamOnGuild(partyId, emblem, value1, value2, name, r.Str(6));
}

static int RecvTeamNotice(const void* record, void*) {
    Record r(record);
    uint32_t notice = r.U32();
    return MsnTeamOnNotice(notice, r.U32());
}

static int RecvScoreLine(const void* record, void*) {
    Record r(record);
    uint32_t index = r.U32();
    uint32_t flags = r.U32();
    uint32_t limit = r.U32();
    const char16_t* text1 = r.Str(122);
    uint32_t value2 = r.U32();
    const char16_t* text2 = r.Str(122);
    uint32_t value3 = r.U32();
    uint32_t value4 = r.U32();
    uint32_t value5 = r.U32();
    return MsnScoreOnLine(index, flags, limit, text1, value2, text2, value3, value4, value5);
}

static int RecvScoreRemoved(const void* record, void*) {
    return MsnScoreOnRemoved(Record(record).U32());
}

static int RecvScoreResume(const void* record, void*) {
    return MsnScoreOnResume(Record(record).U32());
}

static int RecvScoreStop(const void* record, void*) {
    Record r(record);
    uint32_t index = r.U32();
    return MsnScoreOnStop(index, r.U32());
}

static int RecvServerValues(const void* record, void*) {
    Record r(record);
    uint32_t bits = r.U32();
    float value;
    memcpy(&value, &bits, sizeof(value));
    NetGameClientSetServerValues(value, r.U32());
    return 1;
}

// Tournaments

static int RecvTournBegin(const void*, void*) {
    return MsCliTournOnBegin();
}

static int RecvTournEnd(const void*, void*) {
    return MsCliTournOnEnd();
}

static int RecvTournAdd(const void* record, void*) {
    uint32_t fields[MISSION_TOURN_FIELDS];
    memcpy(fields, (const uint8_t*)record + 4, sizeof(fields));
    return MsCliTournOnAdd(MsgModuleRecordU32(record, 0), fields);
}

static int RecvTournRemove(const void* record, void*) {
    return MsCliTournOnRemove(Record(record).U32());
}

static int RecvTournEmpty(const void* record, void*) {
    return MsCliTournOnEmpty(Record(record).U32());
}

static int RecvTournEntryAdd(const void* record, void*) {
    Record r(record);
    uint32_t key = r.U32();
    uint32_t value = r.U32();
    uint32_t state = r.U32();
    return MsCliTournOnEntryAdd(key, value, state, r.Str(64));
}

static int RecvTournEntryRemove(const void* record, void*) {
    Record r(record);
    uint32_t key = r.U32();
    return MsCliTournOnEntryRemove(key, r.U32());
}

static int RecvTournEntryChange(const void* record, void*) {
    Record r(record);
    uint32_t key = r.U32();
    uint32_t value = r.U32();
    uint32_t state = r.U32();
    return MsCliTournOnEntryChange(key, value, state, r.Str(64));
}

static int RecvTournParty(const void* record, void*) {
    return MsCliTournOnParty((const uint8_t*)record + 4);
}

static int RecvTournAttach(const void* record, void*) {
    Record r(record);
    uint32_t id = r.U32();
    uint32_t round = r.U32();
    return MsCliTournOnAttach(id, round, r.U32());
}

// Feat boards

static int RecvFeatRow(const void* record, void*) {
    Record r(record);
    uint32_t boardId = r.U32();
    uint32_t rowValue = r.U32();
    uint32_t boardPart = r.U32();
    uint32_t row = r.U32();
    uint32_t rowNumber = r.U32();
    const char16_t* text = r.Str(64);
    uint32_t nameCount = r.U32();
    return MsCliFeatOnRow(boardId, rowValue, boardPart, row, rowNumber, text, nameCount, r.Str(0), 20);
}

static int RecvFeatComplete(const void* record, void*) {
    Record r(record);
    uint32_t boardId = r.U32();
    return MsCliFeatOnComplete(boardId, r.U32());
}

// Mission clock and progress bars

static int RecvClockRemoved(const void*, void*) {
    MsCliClockOnRemoved();
    return 1;
}

static int RecvClockTime(const void* record, void*) {
    MsCliClockOnTime(Record(record).U32());
    return 1;
}

static int RecvClockSet(const void* record, void*) {
    Record r(record);
    const char16_t* text = r.Str(122);
    uint32_t flags = r.U32();
    uint32_t elapsed = r.U32();
    MsCliClockOnSet(text, flags, elapsed, r.U32());
    return 1;
}

static int RecvClockStopped(const void* record, void*) {
    MsCliClockOnStopped(Record(record).U32());
    return 1;
}

static int RecvClockText(const void* record, void*) {
    Record r(record);
    const char16_t* text = r.Str(122);
    MsCliClockOnText(text, r.U32());
    return 1;
}

static int RecvBarAdded(const void* record, void*) {
    Record r(record);
    uint32_t id = r.U32();
    const char16_t* text1 = r.Str(122);
    const char16_t* text2 = r.Str(122);
    uint32_t value = r.U32();
    uint32_t rate = r.U32();
    uint32_t fill = r.U32();
    uint32_t extra0 = r.U32();
    return MsCliProgressOnAdded(id, text1, text2, value, rate, fill, extra0, r.U32());
}

static int RecvBarRemoved(const void* record, void*) {
    return MsCliProgressOnRemoved(Record(record).U32());
}

static int RecvBarValue(const void* record, void*) {
    Record r(record);
    uint32_t id = r.U32();
    uint32_t value = r.U32();
    uint32_t rate = r.U32();
    uint32_t fill = r.U32();
    uint32_t extra0 = r.U32();
    return MsCliProgressOnValue(id, value, rate, fill, extra0, r.U32());
}

static int RecvBarTexts(const void* record, void*) {
    Record r(record);
    uint32_t id = r.U32();
    const char16_t* text1 = r.Str(122);
    return MsCliProgressOnTexts(id, text1, r.Str(122));
}

// Observable games

static int RecvObserveGame(const void* record, void*) {
    Record r(record);
    uint32_t head[6];
    for (uint32_t& word : head)
        word = r.U32();
    uint32_t sides = r.U32();
    return MsCliObserveOnGame(head, sides, r.Bytes(0));
}

static int RecvObserveListEnd(const void*, void*) {
    return MsCliObserveOnListEnd();
}

// Travel and manifests

static int RecvAltEntry(const void*, void*) {
    return MsCliGameOnAltEntry();
}

static int RecvMapLoaded(const void*, void*) {
    return MsCliGameOnMapLoaded();
}

static int RecvServerSwitch(const void* record, void*) {
    Record r(record);
    NetAddr address;
    memcpy(&address, r.Bytes(24), sizeof(address));
    uint32_t gameType = r.U32();
    uint32_t region = r.U32();
    uint32_t mapId = r.U32();
    uint32_t regionFlag = r.U32();
    uint32_t replyValue = r.U32();
    if (mapId >= MISSIONS)
        return MsgModuleDrop("MissionCliServerSwitch", MISSION_SC_SERVER_SWITCH, "mapId", mapId);
    return MsCliGameOnServerSwitch(&address, gameType, region, mapId, regionFlag, replyValue);
}

static int RecvManifestPhase(const void* record, void*) {
    return MsCliManOnPhase(Record(record).U32());
}

static int RecvManifestData(const void* record, void*) {
    Record r(record);
    uint32_t count = r.U32();
    return MsCliManOnData(r.Bytes(0), count);
}

static int RecvManifestStart(const void* record, void*) {
    Record r(record);
    uint32_t type = r.U32();
    uint32_t mapId = r.U32();
    return MsCliManOnStart(type, mapId, r.U32());
}

static int RecvManifestVersions(const void* record, void*) {
    Record r(record);
    uint32_t count = r.U32();
    uint32_t pairs[32];
    memcpy(pairs, r.Bytes(0), count * 8);
    return MsCliManOnVersions(pairs, count);
}

// Messages without an effect on this client.
static int RecvNothing(const void*, void*) {
    return 1;
}

// Receive table

static const MsgField s_sc366[] = {366, F_U8};
static const MsgField s_sc367[] = {367};
static const MsgField s_sc368[] = {368};
#define TOURNAMENT_FIELDS                                                                                             \
    F_U32, F_U8, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U8, F_U8, F_U8, F_U8, F_U8, F_U16, F_U16, F_U16, F_U16, \
        F_U16, F_U32, F_U8, F_U8, F_U32, F_U8
static const MsgField s_sc369[] = {369, TOURNAMENT_FIELDS};
static const MsgField s_sc370[] = {370, F_U32};
static const MsgField s_sc371[] = {371, F_U32};
static const MsgField s_sc372[] = {372, TOURNAMENT_FIELDS};
static const MsgField s_sc373[] = {373, F_U32, F_U16, F_U8, F_WSTR(64)};
static const MsgField s_sc374[] = {374, F_U32, F_U16};
static const MsgField s_sc375[] = {375, F_U32, F_U16, F_U8, F_WSTR(64)};
static const MsgField s_sc376[] = {376,   F_U16, F_WSTR(64), F_WSTR(6), F_U16, F_U8,  F_U8,  F_U8,  F_U8,  F_U16, F_U16,
                                   F_U8,  F_U8,  F_U8,       F_U8,      F_U16, F_U16, F_U32, F_U32, F_U32, F_U8};
static const MsgField s_sc377[] = {377, F_U32, F_U16, F_U8};
static const MsgField s_sc378[] = {378, F_U8};
static const MsgField s_sc379[] = {379};
static const MsgField s_sc380[] = {380, F_U8, F_U8, F_U8, F_U8};
static const MsgField s_sc381[] = {381, F_WSTR(20)};
static const MsgField s_sc382[] = {382};
static const MsgField s_sc383[] = {383, F_U32};
static const MsgField s_sc384[] = {384, F_WSTR(122), F_U8, F_U32, F_U32};
static const MsgField s_sc385[] = {385, F_U32};
static const MsgField s_sc386[] = {386, F_WSTR(122), F_U8};
static const MsgField s_sc387[] = {387, F_WSTR(128), F_U32};
static const MsgField s_sc388[] = {388, F_WSTR(128), F_WSTR(256)};
static const MsgField s_sc389[] = {389, F_WSTR(128), F_U32};
static const MsgField s_sc390[] = {390};
static const MsgField s_sc391[] = {391, F_U32};
static const MsgField s_sc392[] = {392, F_BYTES(16), F_WSTR(20), F_U16, F_COUNT8(1024)};
static const MsgField s_sc393[] = {393};
static const MsgField s_sc394[] = {394};
static const MsgField s_sc395[] = {395, F_U32};
static const MsgField s_sc396[] = {396, F_U8};
static const MsgField s_sc397[] = {397, F_U16};
static const MsgField s_sc398[] = {398};
static const MsgField s_sc399[] = {399, F_U16, F_U16, F_U32};
static const MsgField s_sc400[] = {400, F_U8, F_U32};
static const MsgField s_sc401[] = {401, F_U16};
static const MsgField s_sc402[] = {402, F_U16, F_U8, F_U8, F_U8, F_U32, F_WSTR(64), F_REPEAT(8), F_WSTR(20)};
static const MsgField s_sc403[] = {403, F_U16, F_U8};
static const MsgField s_sc404[] = {404, F_U8};
static const MsgField s_sc405[] = {405, F_U32, F_VEC2, F_U16, F_U8, F_U8, F_BYTES(8)};
static const MsgField s_sc406[] = {406, F_COUNT8(1024)};
static const MsgField s_sc407[] = {407, F_U8, F_U16, F_U32};
static const MsgField s_sc408[] = {408, F_U8};
static const MsgField s_sc409[] = {409, F_DW, F_U16, F_U8, F_U32, F_U8, F_U8};
static const MsgField s_sc410[] = {410, F_U32, F_U32};
static const MsgField s_sc411[] = {411, F_U16};
static const MsgField s_sc412[] = {412, F_WSTR(122)};
static const MsgField s_sc413[] = {413,  F_U32, F_U16, F_U16, F_U8, F_U8, F_U8, F_REPEAT(2), F_U8, F_U8, F_U8,
                                   F_U8, F_U8,  F_U8,  F_U8,  F_U16, F_U8, F_WSTR(48)};
static const MsgField s_sc414[] = {414};
static const MsgField s_sc415[] = {415, F_REPEAT(16), F_U16, F_U32};
static const MsgField s_sc416[] = {416, F_U8, F_WSTR(122), F_WSTR(122), F_U8, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc417[] = {417, F_U8};
static const MsgField s_sc418[] = {418, F_U8, F_U8, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc419[] = {419, F_U8, F_WSTR(122), F_WSTR(122)};
static const MsgField s_sc420[] = {420,  F_DW, F_U16, F_U8, F_U32,      F_U8,       F_U8, F_U32,
                                   F_VEC2, F_U16, F_U8, F_U8, F_WSTR(20), F_BYTES(8)};
static const MsgField s_sc421[] = {421, F_BYTES(24), F_U32, F_U8, F_U16, F_U8, F_U32};
static const MsgField s_sc422[] = {422, F_U8, F_U8, F_U32, F_WSTR(122), F_U32, F_WSTR(122), F_U32, F_U8, F_U8};
static const MsgField s_sc423[] = {423, F_U8};
static const MsgField s_sc424[] = {424, F_U8, F_U32};
static const MsgField s_sc425[] = {425, F_U8, F_U32};
static const MsgField s_sc426[] = {426, F_U8};
static const MsgField s_sc427[] = {427, F_U32};
static const MsgField s_sc428[] = {428, F_U16, F_U32, F_U32, F_WSTR(20)};
static const MsgField s_sc429[] = {429, F_U16, F_U32, F_U8, F_U8, F_U8, F_WSTR(20)};
static const MsgField s_sc430[] = {430,   F_U16, F_U8,  F_U8,       F_U8,     F_U8, F_U8,
                                   F_U16, F_U8,  F_U32, F_U32, F_WSTR(32), F_WSTR(6)};
static const MsgField s_sc431[] = {431, F_WSTR(122)};
static const MsgField s_sc432[] = {432, F_U32};
static const MsgField s_sc433[] = {433, F_U16, F_U8, F_U32};

static const MsgRecvDef s_recv[MISSION_SC_COUNT] = {
    {DEF(s_sc366), RecvMapReady},         {DEF(s_sc367), RecvTournBegin},
    {DEF(s_sc368), RecvTournEnd},          {DEF(s_sc369), RecvTournAdd},
    {DEF(s_sc370), RecvTournRemove},          {DEF(s_sc371), RecvTournEmpty},
    {DEF(s_sc372), RecvTournAdd},          {DEF(s_sc373), RecvTournEntryAdd},
    {DEF(s_sc374), RecvTournEntryRemove},          {DEF(s_sc375), RecvTournEntryChange},
    {DEF(s_sc376), RecvTournParty},          {DEF(s_sc377), RecvTournAttach},
    {DEF(s_sc378), RecvAgentLabel},       {DEF(s_sc379), RecvNotice},
    {DEF(s_sc380), RecvNothing},          {DEF(s_sc381), RecvCharacterName},
    {DEF(s_sc382), RecvClockRemoved},          {DEF(s_sc383), RecvClockTime},
    {DEF(s_sc384), RecvClockSet},          {DEF(s_sc385), RecvClockStopped},
    {DEF(s_sc386), RecvClockText},          {DEF(s_sc387), RecvConfigFirstNumber},
    {DEF(s_sc388), RecvConfigText},       {DEF(s_sc389), RecvConfigNumber},
    {DEF(s_sc390), RecvNothing},          {DEF(s_sc391), RecvStatusNumber},
    {DEF(s_sc392), RecvCharCreateInfo},   {DEF(s_sc393), RecvAltEntry},
    {DEF(s_sc394), RecvUnload},           {DEF(s_sc395), RecvCharCreateResult},
    {DEF(s_sc396), RecvCredits},          {DEF(s_sc397), RecvNothing},
    {DEF(s_sc398), RecvMapLoaded},          {DEF(s_sc399), RecvEnvironmentFade},
    {DEF(s_sc400), RecvTeamNotice},          {DEF(s_sc401), RecvErrorRedirect},
    {DEF(s_sc402), RecvFeatRow},          {DEF(s_sc403), RecvFeatComplete},
    {DEF(s_sc404), RecvMode},             {DEF(s_sc405), RecvMapFile},
    {DEF(s_sc406), RecvManifestData},          {DEF(s_sc407), RecvManifestStart},
    {DEF(s_sc408), RecvManifestPhase},          {DEF(s_sc409), RecvMapEntry},
    {DEF(s_sc410), RecvServerValues},          {DEF(s_sc411), RecvSound},
    {DEF(s_sc412), RecvInfo},             {DEF(s_sc413), RecvObserveGame},
    {DEF(s_sc414), RecvObserveListEnd},          {DEF(s_sc415), RecvManifestVersions},
    {DEF(s_sc416), RecvBarAdded},          {DEF(s_sc417), RecvBarRemoved},
    {DEF(s_sc418), RecvBarValue},          {DEF(s_sc419), RecvBarTexts},
    {DEF(s_sc420), RecvMapEntryFile},     {DEF(s_sc421), RecvServerSwitch},
    {DEF(s_sc422), RecvScoreLine},        {DEF(s_sc423), RecvScoreRemoved},
    {DEF(s_sc424), RecvScoreResume},      {DEF(s_sc425), RecvScoreStop},
    {DEF(s_sc426), RecvFireworks},        {DEF(s_sc427), RecvStatusValue},
    {DEF(s_sc428), RecvTeamAccount},      {DEF(s_sc429), RecvTeamAdded},
    {DEF(s_sc430), RecvTeamGuild},        {DEF(s_sc431), RecvTextAppend},
    {DEF(s_sc432), RecvDistrict},         {DEF(s_sc433), RecvServerInfo},
};

// Send table

static const MsgField s_cs136[] = {136};
static const MsgField s_cs137[] = {137};
static const MsgField s_cs138[] = {138};
static const MsgField s_cs139[] = {139, F_WSTR(20), F_BYTES(8), F_U32};
static const MsgField s_cs140[] = {140};
static const MsgField s_cs141[] = {141, F_U16, F_U8};
static const MsgField s_cs142[] = {142, F_U32};
static const MsgField s_cs143[] = {143};
static const MsgField s_cs144[] = {144, F_BYTES(16)};
static const MsgField s_cs145[] = {145, F_U8, F_U8};
static const MsgField s_cs146[] = {146, F_COUNT8(112)};
static const MsgField s_cs147[] = {147, F_U16};
static const MsgField s_cs148[] = {148, F_U8};
static const MsgField s_cs149[] = {149, F_U8};
static const MsgField s_cs150[] = {150, F_U32, F_U16, F_U8};

static const MsgSendDef s_send[MISSION_CS_COUNT] = {
    {DEF(s_cs136)}, {DEF(s_cs137)}, {DEF(s_cs138)}, {DEF(s_cs139)}, {DEF(s_cs140)},
    {DEF(s_cs141)}, {DEF(s_cs142)}, {DEF(s_cs143)}, {DEF(s_cs144)}, {DEF(s_cs145)},
    {DEF(s_cs146)}, {DEF(s_cs147)}, {DEF(s_cs148)}, {DEF(s_cs149)}, {DEF(s_cs150)},
};

void MissionCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_MISSION, IMissionCliContextCreate, IMissionCliContextFree);
}

void MissionCliRegisterMessages() {
    MsgModuleRegister(s_send, MISSION_CS_COUNT, s_recv, MISSION_SC_COUNT);
}

const MsgSendDef* MissionCliGetSendTable(unsigned* count) {
    *count = MISSION_CS_COUNT;
    return s_send;
}

const MsgRecvDef* MissionCliGetRecvTable(unsigned* count) {
    *count = MISSION_SC_COUNT;
    return s_recv;
}
