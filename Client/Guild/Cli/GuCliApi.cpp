// The guild client's message tables, the handlers of the guild state messages, the accessors
// and the requests. A message that names a guild record the client does not have is dropped
// with one error line and the link goes on.

#include "Client/Guild/Cli/GuCliApi.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Client/Comm/CommCli.h"
#include "Client/Guild/Cli/GuCliAlliance.h"
#include "Client/Guild/Cli/GuCliEvent.h"
#include "Client/Guild/Cli/GuCliInvite.h"
#include "Client/Guild/Cli/GuCliMember.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/TextCoded.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Msg/MsgModule.h"
#include "Net/Msg/MsgRecord.h"

#include <algorithm>
#include <new>

#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_WSTR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, n)
#define F_BYTES(n) MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, n)
#define F_CAPE F_U8, F_U8, F_U8, F_U8, F_U8, F_U16, F_U8
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

// The message of the day shown on the chat: "%str1%: %str2%".
constexpr uint32_t GUILD_TEXT_MOTD = 532;
// A wire tag has room for 5 characters; the client keeps 4.
constexpr unsigned GUILD_WIRE_TAG_CHARS = 6;

static GuildCliContext* Ctx() {
    return IGuildCliGetContext();
}

static void Broadcast(uint32_t msgId, const void* payload = nullptr) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

static void Broadcast2(uint32_t msgId, uint32_t first, uint32_t second) {
    uint32_t payload[2] = {first, second};
    Broadcast(msgId, payload);
}

static void Broadcast1(uint32_t msgId, uint32_t value) {
    uint32_t payload[1] = {value};
    Broadcast(msgId, payload);
}

static void ReadCape(MsgRecordReader* r, uint32_t cape[GUILD_CAPE_WORDS]) {
    for (unsigned i = 0; i < GUILD_CAPE_WORDS; ++i)
        cape[i] = r->U32();
}

static void CopyMissionName(GuildCliContext* context) {
    const char16_t* name = MissionCliGetCharacterName();
    StrCopy(context->characterName, name ? name : u"", GUILD_PLAYER_CHARS);
}

// The record a one-field message names, or null after its error line.
static GuildCliGuild* Named(const char* operation, unsigned msgId, uint32_t guild) {
    GuildCliGuild* record = IGuildCliGetGuild(Ctx(), guild);
    if (!record)
        MsgModuleDrop(operation, msgId, "guild without a record", guild);
    return record;
}

static bool IsOwn(uint32_t guild) {
    return guild == 0 || guild == Ctx()->ownGuildIndex;
}

// Guild records

static int OnRecord(unsigned msgId, const void* record) {
    MsgRecordReader r(record);
    bool full = msgId == 289;
    uint32_t index = r.U32();
    const uint8_t* guid = r.Bytes(GUILD_GUID_BYTES);
    const char16_t* name = r.Str(GUILD_NAME_CHARS);
    const char16_t* tag = r.Str(GUILD_WIRE_TAG_CHARS);
    uint32_t status = r.U32();
    uint32_t category = full ? r.U32() : GUILD_CATEGORY_NONE;
    uint32_t cape[GUILD_CAPE_WORDS];
    ReadCape(&r, cape);
    uint32_t faction = r.U32(), points = r.U32();
    uint32_t value3 = 0, value2 = 0, value1 = 0;
    if (full) {
        value3 = r.U32();
        value2 = r.U32();
        value1 = r.U32();
    }
    uint32_t messageFlags = r.U32();
    // Index 0 is the own guild in every payload; a record is never stored there.
    if (index == 0)
        return MsgModuleDrop(full ? "GuildCliRecordFull" : "GuildCliRecord", msgId, "guild", index);

    GuildCliContext* context = Ctx();
    if (index >= context->guilds.size())
        context->guilds.resize(index + 1, nullptr);
    GuildCliGuild*& slot = context->guilds[index];
    if (!slot) {
        slot = new (PoolAlloc(&context->guildPool, sizeof(GuildCliGuild), "GuildClient::Guild")) GuildCliGuild;
    } else if (!full && memcmp(slot->guid, guid, GUILD_GUID_BYTES)) {
        // Another guild takes the index: what only the full record sends is not carried over.
        slot->flags = 0;
        slot->value1 = 0;
        slot->value2 = 0;
        slot->category = GUILD_CATEGORY_NONE;
    }
    GuildCliGuild* guild = slot;
    memcpy(guild->guid, guid, GUILD_GUID_BYTES);
    guild->index = index;
    guild->status = status;
    guild->faction = faction;
    guild->factionPoints = points;
    memcpy(guild->cape, cape, sizeof(cape));
    StrCopy(guild->name, name, GUILD_NAME_CHARS);
    StrCopy(guild->tag, tag, GUILD_TAG_CHARS);
    guild->value3 = value3;
    if (full) {
        guild->flags = GUILD_FLAG_FULL;
        guild->value1 = value1;
        guild->value2 = value2;
        guild->category = category;
    }
    if (messageFlags & 1)
        guild->flags |= GUILD_FLAG_MARKED;
    if (messageFlags & 2)
        guild->flags |= GUILD_FLAG_HOST;
    context->guildHash.Add(guild);
    if (guild->flags & GUILD_FLAG_HOST)
        context->hostGuildIndex = index;
    IGuildCliAllianceResolve(context, guild);
    GuildCliUiRecord payload = {index, guild};
    Broadcast(full ? UI_MSG_GUILD_RECORD_FULL : UI_MSG_GUILD_RECORD, &payload);
    return 1;
}

static int OnOwnGuild(const void* record) {
    MsgRecordReader r(record);
    uint32_t index = r.U32();
    const uint8_t* guid = r.Bytes(GUILD_GUID_BYTES);
    uint32_t rank = r.U32();
    GuildCliContext* context = Ctx();
    // Checked before anything changes: without its record the own guild could show nothing.
    GuildCliGuild* guild = index ? IGuildCliGetGuild(context, index) : nullptr;
    if (!guild)
        return MsgModuleDrop("GuildCliOwnGuild", 280, "guild without a record", index);
    context->ownGuildIndex = index;
    memcpy(context->ownGuildGuid, guid, GUILD_GUID_BYTES);
    context->playerRank = rank;
    IGuildCliInvitesDropKind(context, 2, false);
    CopyMissionName(context);
    IGuildCliAllianceRebuildOwn(context);
    GuildCliUiInfo info = {guild->name, guild->tag, {}};
    memcpy(info.cape, guild->cape, sizeof(info.cape));
    Broadcast(UI_MSG_GUILD_INFO, &info);
    return 1;
}

static void LeaveOwnGuild(GuildCliContext* context) {
    memset(context->ownGuildGuid, 0, sizeof(context->ownGuildGuid));
    context->ownGuildIndex = 0;
    context->hallMapId = GUILD_NO_MAP;
    context->motd[0] = 0;
    context->motdAuthor[0] = 0;
    context->playerRank = 0;
    IGuildCliAllianceClear(context);
    IGuildCliEventsClear(context);
    IGuildCliMembersClear(context);
}

static int OnMotd(const void* record) {
    MsgRecordReader r(record);
    const char16_t* text = r.Str(GUILD_MOTD_CHARS);
    const char16_t* author = r.Str(GUILD_PLAYER_CHARS);
    GuildCliContext* context = Ctx();
    StrCopy(context->motd, text, GUILD_MOTD_CHARS);
    StrCopy(context->motdAuthor, author, GUILD_PLAYER_CHARS);
    if (context->motd[0]) {
        TArray<char16_t> coded;
        TextEncodeString(&coded, GUILD_TEXT_MOTD,
                         {{TEXT_PARAM_STR1, context->motdAuthor}, {TEXT_PARAM_STR2, context->motd}});
        CommCliShowText(COMM_CHANNEL_NOTICE, coded.Ptr());
    }
    GuildCliUiText payload = {context->motd, GuildCliGetMotdAuthor()};
    Broadcast(UI_MSG_GUILD_TEXT, &payload);
    return 1;
}

// Map holders

static int OnMapHolder(const void* record) {
    MsgRecordReader r(record);
    GuildMapHolders& holders = Ctx()->mapHolders;
    if (holders.batchComplete) {
        holders.entries.clear();
        holders.sideCount[0] = holders.sideCount[1] = 0;
        holders.batchComplete = 0;
    }
    if (holders.entries.size() >= GUILD_MAP_HOLDERS_MAX)
        return MsgModuleDrop("GuildCliMapHolder", 282, "holders in the batch", (uint32_t)holders.entries.size());
    GuildMapHolder entry = {};
    entry.mapId = r.U32();
    entry.value = r.U32();
    entry.side = r.U32();
    entry.points = r.U32();
    StrCopy(entry.name, r.Str(GUILD_NAME_CHARS), GUILD_NAME_CHARS);
    StrCopy(entry.tag, r.Str(GUILD_WIRE_TAG_CHARS), GUILD_TAG_CHARS);
    ReadCape(&r, entry.cape);
    holders.entries.push_back(entry);
    if (entry.side < 2)
        ++holders.sideCount[entry.side];
    return 1;
}

static int OnMapHolderBatch(const void* record) {
    MsgRecordReader r(record);
    GuildMapHolders& holders = Ctx()->mapHolders;
    holders.batchValue = r.U32();
    holders.batchComplete = 1;
    holders.batchByte = r.U32();
    std::stable_sort(holders.entries.begin(), holders.entries.end(),
                     [](const GuildMapHolder& a, const GuildMapHolder& b) { return a.mapId < b.mapId; });
    Broadcast(UI_MSG_GUILD_MAP_UPDATE);
    return 1;
}

static int Recv(const void* record, void*) {
    unsigned msgId = MsgModuleRecordU32(record, 0);
    GuildCliContext* context = Ctx();
    uint32_t w1 = MsgModuleRecordU32(record, 1);
    switch (msgId) {
        case 278:
            return IGuildCliOnAllianceEntry(record);
        case 279:
            return IGuildCliOnAllianceRemoved(record);
        case 280:
            return OnOwnGuild(record);
        case 281:
            LeaveOwnGuild(context);
            CopyMissionName(context);
            Broadcast(UI_MSG_GUILD_CHANGED);
            return 1;
        case 305:
            LeaveOwnGuild(context);
            context->connectValue = 0;
            IGuildCliInvitesClear(context);
            Broadcast(UI_MSG_GUILD_CHANGED);
            return 1;
        case 282:
            return OnMapHolder(record);
        case 283:
            return OnMapHolderBatch(record);
        case 284: {
            if (!context->connected) {
                uint32_t linkId;
                GcAuthCmdQueryServerError(&linkId);
            }
            context->connected = 1;
            Broadcast(UI_MSG_GUILD_CONNECTED);
            return 1;
        }
        case 285:
            context->playerRank = w1;
            Broadcast1(UI_MSG_GUILD_PLAYER_STATUS, w1);
            return 1;
        case 286:
        case 293:
        case 304: {
            static const char* const s_operation[] = {"GuildCliSetValue3", "GuildCliSetValue1", "GuildCliSetValue2"};
            unsigned which = msgId == 286 ? 0 : msgId == 293 ? 1 : 2;
            GuildCliGuild* guild = Named(s_operation[which], msgId, w1);
            if (!guild)
                return 1;
            uint32_t value = MsgModuleRecordU32(record, 2);
            uint32_t* field[] = {&guild->value3, &guild->value1, &guild->value2};
            *field[which] = value;
            static const uint32_t s_uiMsg[] = {UI_MSG_GUILD_FIELD_D2, UI_MSG_GUILD_FIELD_DD, UI_MSG_GUILD_FIELD_DE};
            if (IsOwn(w1))
                Broadcast1(s_uiMsg[which], value);
            return 1;
        }
        case 287:
            return IGuildCliOnEvent(record);
        case 288:
        case 289:
            return OnRecord(msgId, record);
        case 290: {
            GuildCliGuild* guild = Named("GuildCliSetFaction", msgId, w1);
            if (!guild)
                return 1;
            guild->faction = MsgModuleRecordU32(record, 2);
            guild->factionPoints = MsgModuleRecordU32(record, 3);
            if (IsOwn(w1))
                Broadcast2(UI_MSG_GUILD_FACTION, guild->faction, guild->factionPoints);
            return 1;
        }
        case 291:
            return IGuildCliOnInviteAdd(record);
        case 292:
            return IGuildCliOnInviteRemove(record);
        case 294: {
            GuildCliGuild* guild = Named("GuildCliSetStatus", msgId, w1);
            if (!guild)
                return 1;
            guild->status = MsgModuleRecordU32(record, 2);
            Broadcast2(UI_MSG_GUILD_SETTINGS, w1, guild->status);
            return 1;
        }
        case 295:
            return IGuildCliOnMemberAdd(record);
        case 296:
            return IGuildCliOnMemberRemove(record);
        case 297:
        case 299:
        case 300:
        case 301:
            return IGuildCliOnMemberPart(msgId, record);
        case 298:
            return IGuildCliOnMemberApply(record);
        case 302:
            context->hallMapId = w1;
            Broadcast1(UI_MSG_GUILD_HALL_CHANGED, w1);
            return 1;
        case 303:
            return OnMotd(record);
        case 306:
            Broadcast2(UI_MSG_GUILD_RESULT, w1, MsgModuleRecordU32(record, 2));
            return 1;
        case 307:
            GuildCliOnConnectValue(w1);
            return 1;
        case 308:
            Broadcast(UI_MSG_GUILD_TABARD_CHANGED);
            return 1;
        default:
            return MsgModuleDrop("GuildCliRecv", msgId, "id", msgId);
    }
}

static const MsgField s_sc278[] = {278, F_U16, F_BYTES(16), F_U8, F_U32};
static const MsgField s_sc279[] = {279, F_BYTES(16)};
static const MsgField s_sc280[] = {280, F_U16, F_BYTES(16), F_U8};
static const MsgField s_sc281[] = {281};
static const MsgField s_sc282[] = {282, F_U16, F_U8, F_U8, F_U32, F_WSTR(32), F_WSTR(6), F_CAPE};
static const MsgField s_sc283[] = {283, F_U32, F_U8};
static const MsgField s_sc284[] = {284};
static const MsgField s_sc285[] = {285, F_U8};
static const MsgField s_sc286[] = {286, F_U16, F_U32};
static const MsgField s_sc287[] = {287, F_U32, F_WSTR(64)};
static const MsgField s_sc288[] = {288, F_U16, F_BYTES(16), F_WSTR(32), F_WSTR(6), F_U8, F_CAPE, F_U8, F_U32, F_U8};
static const MsgField s_sc289[] = {289,   F_U16, F_BYTES(16), F_WSTR(32), F_WSTR(6), F_U8,  F_U8, F_CAPE,
                                   F_U8,  F_U32, F_U32,       F_U32,      F_U32,     F_U8};
static const MsgField s_sc290[] = {290, F_U16, F_U8, F_U32};
static const MsgField s_sc291[] = {291, F_BYTES(16), F_WSTR(32), F_WSTR(6), F_WSTR(20), F_U32, F_U32, F_U8};
static const MsgField s_sc292[] = {292, F_BYTES(16), F_U8};
static const MsgField s_sc293[] = {293, F_U16, F_U32};
static const MsgField s_sc294[] = {294, F_U16, F_U8};
static const MsgField s_sc295[] = {295,   F_WSTR(20), F_WSTR(20), F_WSTR(20), F_WSTR(64), F_U32,
                                   F_U32, F_U32,      F_U32,      F_U8};
static const MsgField s_sc296[] = {296, F_WSTR(20)};
static const MsgField s_sc297[] = {297, F_WSTR(20)};
static const MsgField s_sc298[] = {298, F_WSTR(20)};
static const MsgField s_sc299[] = {299, F_U32, F_WSTR(64)};
static const MsgField s_sc300[] = {300, F_U32, F_U32};
static const MsgField s_sc301[] = {301, F_U8};
static const MsgField s_sc302[] = {302, F_U16};
static const MsgField s_sc303[] = {303, F_WSTR(256), F_WSTR(20)};
static const MsgField s_sc304[] = {304, F_U16, F_U32};
static const MsgField s_sc305[] = {305};
static const MsgField s_sc306[] = {306, F_U32, F_U8};
static const MsgField s_sc307[] = {307, F_U32};
static const MsgField s_sc308[] = {308};

static const MsgRecvDef s_recv[] = {
    {DEF(s_sc278), Recv}, {DEF(s_sc279), Recv}, {DEF(s_sc280), Recv}, {DEF(s_sc281), Recv}, {DEF(s_sc282), Recv},
    {DEF(s_sc283), Recv}, {DEF(s_sc284), Recv}, {DEF(s_sc285), Recv}, {DEF(s_sc286), Recv}, {DEF(s_sc287), Recv},
    {DEF(s_sc288), Recv}, {DEF(s_sc289), Recv}, {DEF(s_sc290), Recv}, {DEF(s_sc291), Recv}, {DEF(s_sc292), Recv},
    {DEF(s_sc293), Recv}, {DEF(s_sc294), Recv}, {DEF(s_sc295), Recv}, {DEF(s_sc296), Recv}, {DEF(s_sc297), Recv},
    {DEF(s_sc298), Recv}, {DEF(s_sc299), Recv}, {DEF(s_sc300), Recv}, {DEF(s_sc301), Recv}, {DEF(s_sc302), Recv},
    {DEF(s_sc303), Recv}, {DEF(s_sc304), Recv}, {DEF(s_sc305), Recv}, {DEF(s_sc306), Recv}, {DEF(s_sc307), Recv},
    {DEF(s_sc308), Recv},
};
static_assert(sizeof(s_recv) / sizeof(s_recv[0]) == 31, "one entry per id 278-308");

static const MsgField s_cs179[] = {179, F_U32, F_WSTR(20)};
static const MsgField s_cs180[] = {180, F_U32, F_WSTR(20)};
static const MsgField s_cs181[] = {181, F_U32, F_WSTR(32), F_U8};
static const MsgField s_cs182[] = {182, F_U32, F_BYTES(16), F_U8};
static const MsgField s_cs183[] = {183, F_U32, F_BYTES(16), F_U8};
static const MsgField s_cs184[] = {184, F_U32, F_WSTR(20)};
static const MsgField s_cs185[] = {185, F_U32, F_U16};
static const MsgField s_cs186[] = {186, F_U32, F_WSTR(20)};
static const MsgField s_cs187[] = {187, F_U32};
static const MsgField s_cs188[] = {188, F_U32};
static const MsgField s_cs189[] = {189, F_U32, F_WSTR(20)};
static const MsgField s_cs190[] = {190, F_U32, F_WSTR(256)};
static const MsgField s_cs191[] = {191, F_U32, F_U8, F_WSTR(32)};

static const MsgSendDef s_send[] = {
    {DEF(s_cs179)}, {DEF(s_cs180)}, {DEF(s_cs181)}, {DEF(s_cs182)}, {DEF(s_cs183)}, {DEF(s_cs184)}, {DEF(s_cs185)},
    {DEF(s_cs186)}, {DEF(s_cs187)}, {DEF(s_cs188)}, {DEF(s_cs189)}, {DEF(s_cs190)}, {DEF(s_cs191)},
};
static_assert(sizeof(s_send) / sizeof(s_send[0]) == 13, "one entry per id 179-191");

void GuildCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_GUILD, IGuildCliContextCreate, IGuildCliContextFree);
}

void GuildCliRegisterMessages() {
    MsgModuleRegister(s_send, 13, s_recv, 31);
}

const MsgSendDef* GuildCliGetSendTable(unsigned* count) {
    *count = 13;
    return s_send;
}

const MsgRecvDef* GuildCliGetRecvTable(unsigned* count) {
    *count = 31;
    return s_recv;
}

// The mission client's calls

void GuildCliClearPlayerGuild() {
    GuildCliContext* context = Ctx();
    context->ownGuildIndex = 0;
    context->playerRank = 0;
}

void GuildCliResetOnLeave() {
    GuildCliContext* context = Ctx();
    context->ownGuildIndex = 0;
    context->playerRank = 0;
    IGuildCliAllianceDropIndexes(context);
    IGuildCliFreeGuilds(context);
}

void GuildCliResetAll() {
    IGuildCliResetContext(Ctx());
    Broadcast(UI_MSG_GUILD_CHANGED);
}

uint32_t GuildCliGetConnectValue() {
    return Ctx()->connectValue;
}

void GuildCliOnConnectValue(uint32_t value) {
    GuildCliContext* context = Ctx();
    context->connectValue = value == 0 ? 0 : std::max(context->connectValue, value);
}

// Accessors

uint32_t GuildCliGetPlayerGuildIndex() {
    return Ctx()->ownGuildIndex;
}

const uint8_t* GuildCliGetPlayerGuildGuid() {
    return Ctx()->ownGuildGuid;
}

uint32_t GuildCliGetPlayerRank() {
    return Ctx()->playerRank;
}

const char16_t* GuildCliGetContextName() {
    GuildCliContext* context = Ctx();
    return context->characterName[0] ? context->characterName : nullptr;
}

uint32_t GuildCliIsConnected() {
    return Ctx()->connected;
}

static const GuildCliGuild* Record(uint32_t guild) {
    return IGuildCliGetGuild(Ctx(), guild);
}

const char16_t* GuildCliGetName(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record ? record->name : nullptr;
}

const char16_t* GuildCliGetTag(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record ? record->tag : nullptr;
}

uint32_t GuildCliGetRecordState(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record ? record->status : 0;
}

const uint32_t* GuildCliGetGuild(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record && record->status >= GUILD_STATUS_CAPE ? record->cape : nullptr;
}

void GuildCliGetGuildFaction(uint32_t guild, uint32_t* faction, uint32_t* points) {
    const GuildCliGuild* record = Record(guild);
    *faction = record ? record->faction : GUILD_FACTION_NONE;
    *points = record ? record->factionPoints : 0;
}

uint32_t GuildCliGetValue1(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record ? record->value1 : 0;
}

uint32_t GuildCliGetValue2(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record ? record->value2 : 0;
}

uint32_t GuildCliGetValue3(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record ? record->value3 : 0;
}

uint32_t GuildCliGetCategory(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record ? record->category : GUILD_CATEGORY_NONE;
}

uint32_t GuildCliIsInAlliance(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record ? record->flags & GUILD_FLAG_ALLIANCE : 0;
}

uint32_t GuildCliTestFlag2(uint32_t guild) {
    const GuildCliGuild* record = Record(guild);
    return record && (record->flags & GUILD_FLAG_MARKED) ? 1 : 0;
}

uint32_t GuildCliGetHostGuildIndex() {
    return Ctx()->hostGuildIndex;
}

uint32_t GuildCliGetHallMapId() {
    GuildCliContext* context = Ctx();
    const GuildCliGuild* own = context->ownGuildIndex ? Record(0) : nullptr;
    return own && own->status >= GUILD_STATUS_HALL ? context->hallMapId : GUILD_NO_MAP;
}

const char16_t* GuildCliGetMotd() {
    return Ctx()->motd;
}

const char16_t* GuildCliGetMotdAuthor() {
    GuildCliContext* context = Ctx();
    return context->motd[0] ? context->motdAuthor : context->motd;
}

const GuildMapHolder* GuildCliFindEntry(uint32_t mapId) {
    const GuildMapHolders& holders = Ctx()->mapHolders;
    // A batch still arriving is not sorted yet.
    if (!holders.batchComplete) {
        for (const GuildMapHolder& entry : holders.entries) {
            if (entry.mapId == mapId)
                return &entry;
        }
        return nullptr;
    }
    auto it = std::lower_bound(holders.entries.begin(), holders.entries.end(), mapId,
                               [](const GuildMapHolder& entry, uint32_t id) { return entry.mapId < id; });
    return it != holders.entries.end() && it->mapId == mapId ? &*it : nullptr;
}

uint32_t GuildCliGetMapHolderValue() {
    return Ctx()->mapHolders.batchByte;
}

uint32_t GuildCliGetMapHolderCount(uint32_t side) {
    return side < 2 ? Ctx()->mapHolders.sideCount[side] : 0;
}

// Requests

template <class R>
static void Send(const R& request) {
    MsgModuleSend(sizeof(request), &request);
}

// False, with the refusal broadcast, when the player's rank is below the request's.
static bool RankAtLeast(uint32_t rank, uint32_t cookie) {
    if (Ctx()->playerRank >= rank)
        return true;
    Broadcast2(UI_MSG_GUILD_RESULT, cookie, GUILD_RESULT_RANK);
    return false;
}

static void SendName(uint32_t id, const char16_t* name, uint32_t cookie) {
    struct {
        uint32_t id;
        uint32_t cookie;
        char16_t name[GUILD_PLAYER_CHARS];
    } request = {id, cookie, {}};
    StrCopy(request.name, name ? name : u"", GUILD_PLAYER_CHARS);
    Send(request);
}

static void SendInvite(const char16_t* name, uint32_t kind, uint32_t cookie) {
    if (!RankAtLeast(kind == 0 ? GUILD_RANK_LEADER : 4, cookie))
        return;
    struct {
        uint32_t id;
        uint32_t cookie;
        char16_t name[GUILD_NAME_CHARS];
        uint32_t kind;
    } request = {181, cookie, {}, kind};
    StrCopy(request.name, name ? name : u"", GUILD_NAME_CHARS);
    Send(request);
}

static void SendAnswer(uint32_t id, uint32_t slot, uint32_t cookie) {
    const GuildInvite* invite = GuildCliGetInvite(slot);
    if (!invite) {
        Broadcast2(UI_MSG_GUILD_RESULT, cookie, GUILD_RESULT_NO_INVITE);
        return;
    }
    struct {
        uint32_t id;
        uint32_t cookie;
        uint8_t guid[GUILD_GUID_BYTES];
        uint32_t kind;
    } request = {id, cookie, {}, invite->kind};
    memcpy(request.guid, invite->guid, GUILD_GUID_BYTES);
    Send(request);
}

static void SendText191(uint32_t kind, const char16_t* text, uint32_t cookie) {
    if (!RankAtLeast(4, cookie))
        return;
    struct {
        uint32_t id;
        uint32_t cookie;
        uint32_t kind;
        char16_t text[GUILD_NAME_CHARS];
    } request = {191, cookie, kind, {}};
    StrCopy(request.text, text ? text : u"", GUILD_NAME_CHARS);
    Send(request);
}

void GuildCliRequest179(const char16_t* name, uint32_t cookie) {
    if (RankAtLeast(GUILD_RANK_LEADER, cookie))
        SendName(179, name, cookie);
}

void GuildCliRequest180(const char16_t* name, uint32_t cookie) {
    if (Ctx()->playerRank != GUILD_RANK_LEADER) {
        Broadcast2(UI_MSG_GUILD_RESULT, cookie, GUILD_RESULT_RANK);
        return;
    }
    SendName(180, name, cookie);
}

void GuildCliInviteGuild(const char16_t* name, uint32_t cookie) {
    SendInvite(name, 0, cookie);
}

void GuildCliInviteMember(const char16_t* name, uint32_t cookie) {
    SendInvite(name, 1, cookie);
}

void GuildCliInviteGuest(const char16_t* name, uint32_t cookie) {
    SendInvite(name, 2, cookie);
}

void GuildCliAcceptInvite(uint32_t slot, uint32_t cookie) {
    SendAnswer(182, slot, cookie);
}

void GuildCliDeclineInvite(uint32_t slot, uint32_t cookie) {
    SendAnswer(183, slot, cookie);
}

void GuildCliRequest184(const char16_t* name, uint32_t cookie) {
    if (RankAtLeast(4, cookie))
        SendName(184, name, cookie);
}

void GuildCliRequest185(uint32_t value, uint32_t cookie) {
    if (!RankAtLeast(GUILD_RANK_LEADER, cookie))
        return;
    uint32_t request[3] = {185, cookie, value & 0xffff};
    Send(request);
}

void GuildCliRequest186(const char16_t* name, uint32_t cookie) {
    if (RankAtLeast(4, cookie))
        SendName(186, name, cookie);
}

void GuildCliRequest187(uint32_t cookie) {
    uint32_t request[2] = {187, cookie};
    Send(request);
}

void GuildCliRequest188(uint32_t cookie) {
    if (GuildCliGetAllyGuildIndex() == Ctx()->ownGuildIndex)
        return;
    uint32_t request[2] = {188, cookie};
    Send(request);
}

void GuildCliRequest189(const char16_t* name, uint32_t cookie) {
    if (RankAtLeast(4, cookie))
        SendName(189, name, cookie);
}

void GuildCliSetMotd(const char16_t* text, uint32_t cookie) {
    if (!RankAtLeast(4, cookie))
        return;
    struct {
        uint32_t id;
        uint32_t cookie;
        char16_t text[GUILD_MOTD_CHARS];
    } request = {190, cookie, {}};
    StrCopy(request.text, text ? text : u"", GUILD_MOTD_CHARS);
    Send(request);
}

void GuildCliRequest191Kind0(const char16_t* text, uint32_t cookie) {
    SendText191(0, text, cookie);
}

void GuildCliRequest191Kind2(const char16_t* text, uint32_t cookie) {
    SendText191(2, text, cookie);
}

static const GuildCliTransaction s_transactions[] = {
    {0, 0},   {179, 0}, {180, 0}, {187, 0}, {182, 0}, {182, 0}, {181, 0}, {183, 0}, {183, 0}, {181, 1},
    {181, 2}, {184, 0}, {185, 0}, {186, 0}, {188, 0}, {187, 0}, {189, 0}, {191, 0}, {191, 2},
};
static_assert(sizeof(s_transactions) / sizeof(s_transactions[0]) == 19, "one row per type 0-18");

GuildCliTransaction GuildCliGetTransaction(uint32_t type) {
    return type < 19 ? s_transactions[type] : GuildCliTransaction{0, 0};
}

bool GuildCliSendTransaction(uint32_t type, uint32_t cookie, const GuildCliTransactionArgs& args) {
    GuildCliTransaction transaction = GuildCliGetTransaction(type);
    switch (transaction.requestId) {
        case 179:
            GuildCliRequest179(args.text, cookie);
            return true;
        case 180:
            GuildCliRequest180(args.text, cookie);
            return true;
        case 181:
            SendInvite(args.text, transaction.kind, cookie);
            return true;
        case 182:
        case 183:
            SendAnswer(transaction.requestId, args.slot, cookie);
            return true;
        case 184:
            GuildCliRequest184(args.text, cookie);
            return true;
        case 185:
            GuildCliRequest185(args.value, cookie);
            return true;
        case 186:
            GuildCliRequest186(args.text, cookie);
            return true;
        case 187:
            GuildCliRequest187(cookie);
            return true;
        case 188:
            GuildCliRequest188(cookie);
            return true;
        case 189:
            GuildCliRequest189(args.text, cookie);
            return true;
        case 191:
            SendText191(transaction.kind, args.text, cookie);
            return true;
        default:
            LogWrite(LOG_TYPE_ERROR, "GuildCliSendTransaction: type %u names no request", type);
            return false;
    }
}
