#include "Client/Guild/Cli/GuCliAlliance.h"

#include "Base/Rtl/Log.h"
#include "Client/Guild/Cli/GuCliInvite.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"
#include "Net/Msg/MsgRecord.h"

static void BroadcastAdded(const GuildAllianceEntry* entry) {
    FrameBroadcastMessage(UI_MSG_GUILD_ALLIANCE_ADDED, (uintptr_t)entry, 0);
}

static void BroadcastRemoved(uint32_t guildIndex) {
    uint32_t payload[1] = {guildIndex};
    FrameBroadcastMessage(UI_MSG_GUILD_ALLIANCE_REMOVED, (uintptr_t)payload, 0);
}

static void RemoveEntry(GuildCliContext* context, GuildAllianceEntry* entry) {
    context->allianceList.Unlink(entry);
    context->allianceHash.Unlink(entry);
    --context->allianceCount;
    BroadcastRemoved(entry->guildIndex);
    if (entry->rank == GUILD_ALLIANCE_RANK_LEADER && context->ownAllianceEntry)
        BroadcastAdded(context->ownAllianceEntry);
    delete entry;
}

static void FreeList(GuildCliContext* context) {
    while (GuildAllianceEntry* entry = context->allianceList.Head()) {
        context->allianceList.Unlink(entry);
        context->allianceHash.Unlink(entry);
        delete entry;
    }
    context->allianceCount = 0;
}

static uint32_t OwnIndex(GuildCliContext* context, uint32_t guildIndex) {
    return guildIndex ? guildIndex : context->ownGuildIndex;
}

static const GuildAllianceEntry* FindByIndex(GuildCliContext* context, uint32_t guildIndex) {
    guildIndex = OwnIndex(context, guildIndex);
    if (!guildIndex)
        return nullptr;
    for (GuildAllianceEntry* entry = context->allianceList.Head(); entry; entry = context->allianceList.Next(entry)) {
        if (entry->guildIndex == guildIndex)
            return entry;
    }
    GuildAllianceEntry* own = context->ownAllianceEntry;
    return own && own->guildIndex == guildIndex ? own : nullptr;
}

uint32_t GuildCliGetAllyGuildIndex() {
    GuildCliContext* context = IGuildCliGetContext();
    GuildAllianceEntry* first = context->allianceList.Head();
    if (first && first->rank == GUILD_ALLIANCE_RANK_LEADER)
        return first->guildIndex;
    return context->ownAllianceEntry ? context->ownAllianceEntry->guildIndex : 0;
}

bool GuildCliIsAllianceLeader() {
    GuildCliContext* context = IGuildCliGetContext();
    return context->ownGuildIndex && context->playerRank == GUILD_RANK_LEADER &&
           GuildCliGetAllyGuildIndex() == context->ownGuildIndex;
}

const GuildAllianceEntry* GuildCliEnumGuilds(const GuildAllianceEntry* cookie) {
    GuildCliContext* context = IGuildCliGetContext();
    GuildAllianceEntry* first = context->allianceList.Head();
    if (!cookie)
        return first ? first : context->ownAllianceEntry;
    if (cookie == context->ownAllianceEntry)
        return nullptr;
    return context->allianceList.Next(cookie);
}

uint32_t GuildCliGetAllianceRank(uint32_t guildIndex) {
    const GuildAllianceEntry* entry = FindByIndex(IGuildCliGetContext(), guildIndex);
    return entry ? entry->rank : 0;
}

const uint8_t* GuildCliGetAllianceGuid(uint32_t guildIndex) {
    const GuildAllianceEntry* entry = FindByIndex(IGuildCliGetContext(), guildIndex);
    return entry ? entry->guid : nullptr;
}

void GuildCliGetFaction(uint32_t* faction, uint32_t* points) {
    GuildCliContext* context = IGuildCliGetContext();
    *faction = GUILD_FACTION_NONE;
    *points = 0;
    GuildAllianceEntry* first = context->allianceList.Head();
    if (!first) {
        const GuildAllianceEntry* own = context->ownAllianceEntry;
        // An index of 0 (not yet resolved) would read the own guild's record: no record yet.
        const GuildCliGuild* guild = own && own->guildIndex ? IGuildCliGetGuild(context, own->guildIndex) : nullptr;
        if (guild) {
            *faction = guild->faction;
            *points = guild->factionPoints;
        }
        return;
    }
    const GuildCliGuild* leader = first->guildIndex ? IGuildCliGetGuild(context, first->guildIndex) : nullptr;
    if (leader)
        *faction = leader->faction;
    for (GuildAllianceEntry* entry = first; entry; entry = context->allianceList.Next(entry)) {
        if (entry->rank < GUILD_ALLIANCE_RANK_MEMBER || !entry->guildIndex)
            continue;
        const GuildCliGuild* guild = IGuildCliGetGuild(context, entry->guildIndex);
        if (guild && guild->faction == *faction)
            *points += guild->factionPoints;
    }
}

int IGuildCliOnAllianceEntry(const void* record) {
    MsgRecordReader r(record);
    uint32_t guildIndex = r.U32();
    const uint8_t* guid = r.Bytes(GUILD_GUID_BYTES);
    uint32_t rank = r.U32(), value = r.U32();
    GuildCliContext* context = IGuildCliGetContext();
    GuildCliGuild* guild = IGuildCliGetGuild(context, guildIndex);
    if (!guild) {
        LogWrite(LOG_TYPE_ERROR, "Guild: %d Rank: %d", (int)guildIndex, (int)rank);
        return 1;
    }
    GuildAllianceEntry* old = context->allianceHash.Find(GuildGuidKey(guid));
    if (!old && context->allianceCount >= GUILD_ALLIANCE_MAX)
        return MsgModuleDrop("GuildCliAllianceEntry", 278, "entries", context->allianceCount);
    if (rank == GUILD_ALLIANCE_RANK_MEMBER)
        IGuildCliInvitesDropKind(context, 0, true);
    if (old)
        RemoveEntry(context, old);
    GuildAllianceEntry* entry = new GuildAllianceEntry;
    memcpy(entry->guid, guid, GUILD_GUID_BYTES);
    entry->guildIndex = guild->index;
    entry->value = value;
    entry->rank = rank;
    if (rank == GUILD_ALLIANCE_RANK_LEADER) {
        if (context->ownAllianceEntry)
            BroadcastRemoved(context->ownGuildIndex);
        context->allianceList.Link(entry, LIST_LINK_AFTER, nullptr);
    } else {
        context->allianceList.Link(entry, LIST_LINK_BEFORE, nullptr);
    }
    context->allianceHash.Add(entry);
    ++context->allianceCount;
    guild->flags |= GUILD_FLAG_ALLIANCE;
    BroadcastAdded(entry);
    return 1;
}

int IGuildCliOnAllianceRemoved(const void* record) {
    MsgRecordReader r(record);
    const uint8_t* guid = r.Bytes(GUILD_GUID_BYTES);
    GuildCliContext* context = IGuildCliGetContext();
    if (GuildCliGuild* guild = IGuildCliFindGuildByGuid(context, guid))
        guild->flags &= ~GUILD_FLAG_ALLIANCE;
    GuildGuidKey key(guid);
    GuildAllianceEntry* entry = context->allianceHash.Find(key);
    GuildAllianceEntry* own = context->ownAllianceEntry;
    if (!entry && own && *own == key)
        entry = own;
    if (!entry)
        return 1;
    if (entry == own || (entry->guildIndex && entry->guildIndex == context->ownGuildIndex)) {
        // The own guild has left its alliance.
        FreeList(context);
        FrameBroadcastMessage(UI_MSG_GUILD_ALLIANCE_CLEARED, 0, 0);
        if (own)
            BroadcastAdded(own);
        return 1;
    }
    RemoveEntry(context, entry);
    return 1;
}

void IGuildCliAllianceRebuildOwn(GuildCliContext* context) {
    delete context->ownAllianceEntry;
    context->ownAllianceEntry = nullptr;
    GuildCliGuild* guild = IGuildCliGetGuild(context, context->ownGuildIndex);
    if (!context->ownGuildIndex || !guild)
        return;
    GuildAllianceEntry* own = new GuildAllianceEntry;
    memcpy(own->guid, guild->guid, GUILD_GUID_BYTES);
    own->guildIndex = context->ownGuildIndex;
    own->rank = GUILD_ALLIANCE_RANK_LEADER;
    context->ownAllianceEntry = own;
}

void IGuildCliAllianceResolve(GuildCliContext* context, GuildCliGuild* guild) {
    GuildGuidKey key(guild->guid);
    if (GuildAllianceEntry* entry = context->allianceHash.Find(key)) {
        entry->guildIndex = guild->index;
        guild->flags |= GUILD_FLAG_ALLIANCE;
    }
    if (context->ownAllianceEntry && *context->ownAllianceEntry == key)
        context->ownAllianceEntry->guildIndex = guild->index;
}

void IGuildCliAllianceDropIndexes(GuildCliContext* context) {
    if (context->ownAllianceEntry)
        context->ownAllianceEntry->guildIndex = 0;
    for (GuildAllianceEntry* entry = context->allianceList.Head(); entry; entry = context->allianceList.Next(entry))
        entry->guildIndex = 0;
}

void IGuildCliAllianceClear(GuildCliContext* context) {
    FreeList(context);
    delete context->ownAllianceEntry;
    context->ownAllianceEntry = nullptr;
    FrameBroadcastMessage(UI_MSG_GUILD_ALLIANCE_CLEARED, 0, 0);
}
