#include "Client/Mission/MsnTeam.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

// Party ids arrive as 16-bit values.
constexpr uint32_t TEAM_MAX_PARTY_ID = 0xffff;
constexpr uint32_t TEAM_COLOUR_LAST = 7;

static void CopyText(char16_t* dest, const char16_t* src, unsigned chars) {
    unsigned i = 0;
    for (; i + 1 < chars && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
}

void MsnTeamClear(MsnTeamTable* table) {
    for (MsnTeamRecord* team : table->all) {
        delete team->accountInfo;
        delete team->guildInfo;
        delete team;
    }
    table->all.clear();
    table->byPartyId.clear();
}

MsnTeamRecord* MsnTeamFind(const MsnTeamTable* table, uint32_t partyId) {
    return partyId < table->byPartyId.size() ? table->byPartyId[partyId] : nullptr;
}

MsnTeamRecord* MsnTeamFindByKey(const MsnTeamTable* table, uint32_t key, unsigned n) {
    for (MsnTeamRecord* team : table->all) {
        if (team->key == key && n-- == 0)
            return team;
    }
    return nullptr;
}

static MsnTeamTable* Table() {
    return &IMissionCliGetContext()->teams;
}

int MsnTeamOnAdded(uint32_t partyId, uint32_t key, uint32_t flags, uint32_t colour, uint32_t value,
                   const char16_t* name) {
    MsnTeamTable* table = Table();
    if (partyId > TEAM_MAX_PARTY_ID)
        return MsgModuleDrop("MsnTeamOnAdded", MISSION_SC_TEAM_ADDED, "partyId", partyId);
    // Colour ids name rows of the colour table, 0 for none.
    if (colour > TEAM_COLOUR_LAST)
        return MsgModuleDrop("MsnTeamOnAdded", MISSION_SC_TEAM_ADDED, "colour", colour);
    if (MsnTeamFind(table, partyId))
        return MsgModuleDrop("MsnTeamOnAdded", MISSION_SC_TEAM_ADDED, "partyId already in use", partyId);
    MsnTeamRecord* team = new MsnTeamRecord{};
    team->key = key;
    team->partyId = partyId;
    team->flags = flags;
    team->colour = colour;
    team->value = value;
    CopyText(team->name, name, TEAM_NAME_CHARS);
    if (partyId >= table->byPartyId.size())
        table->byPartyId.resize(partyId + 1);
    table->byPartyId[partyId] = team;
    table->all.push_back(team);
    return 1;
}

int MsnTeamOnAccount(uint32_t partyId, uint32_t value1, uint32_t value2, const char16_t* name) {
    MsnTeamRecord* team = MsnTeamFind(Table(), partyId);
    if (!team)
        return MsgModuleDrop("MsnTeamOnAccount", MISSION_SC_TEAM_ACCOUNT, "unknown partyId", partyId);
    if (!(team->flags & TEAM_PARTY_FLAG_ACCOUNT))
        return MsgModuleDrop("MsnTeamOnAccount", MISSION_SC_TEAM_ACCOUNT, "partyId of no account team", partyId);
    if (!team->accountInfo)
        team->accountInfo = new MsnTeamAccount{};
    team->accountInfo->value1 = value1;
    team->accountInfo->value2 = value2;
    CopyText(team->accountInfo->name, name, TEAM_NAME_CHARS);
    return 1;
}

int MsnTeamOnGuild(uint32_t partyId, const uint32_t emblem[7], uint32_t value1, uint32_t value2,
                   const char16_t* name, const char16_t* tag) {
    MsnTeamRecord* team = MsnTeamFind(Table(), partyId);
    if (!team)
        return MsgModuleDrop("MsnTeamOnGuild", MISSION_SC_TEAM_GUILD, "unknown partyId", partyId);
    if (!(team->flags & TEAM_PARTY_FLAG_GUILD))
        return MsgModuleDrop("MsnTeamOnGuild", MISSION_SC_TEAM_GUILD, "partyId of no guild team", partyId);
    if (!team->guildInfo)
        team->guildInfo = new MsnTeamGuild{};
    MsnTeamGuild* guild = team->guildInfo;
    guild->value1 = value1;
    guild->value2 = value2;
    memcpy(guild->emblem, emblem, sizeof(guild->emblem));
    CopyText(guild->name, name, TEAM_GUILD_NAME_CHARS);
    CopyText(guild->tag, tag, TEAM_GUILD_TAG_CHARS + 1);
    return 1;
}

static const MsnTeamTable* GameTable() {
    MissionCliContext* context = IMissionCliGetContext();
    ASSERT(context->map == MISSION_MAP_GAME);
    return &context->teams;
}

unsigned MissionCliGetTeamCount() {
    return (unsigned)GameTable()->all.size();
}

uint32_t MissionCliGetTeamColor(uint32_t partyId) {
    const MsnTeamRecord* team = MsnTeamFind(GameTable(), partyId);
    return team ? team->colour : 0;
}

// An account or guild team whose record has not come yet answers 0 like any other team.
uint32_t MissionCliGetTeamInfo(uint32_t partyId) {
    const MsnTeamRecord* team = MsnTeamFind(GameTable(), partyId);
    if (!team)
        return 0;
    if (team->flags & TEAM_PARTY_FLAG_ACCOUNT)
        return team->accountInfo ? team->accountInfo->value1 : 0;
    if (team->flags & TEAM_PARTY_FLAG_GUILD)
        return team->guildInfo ? team->guildInfo->value1 : 0;
    return 0;
}

uint32_t MissionCliGetTeamInfoExtra(uint32_t partyId) {
    const MsnTeamRecord* team = MsnTeamFind(GameTable(), partyId);
    if (!team)
        return 0;
    if (team->flags & TEAM_PARTY_FLAG_ACCOUNT)
        return team->accountInfo ? team->accountInfo->value2 : 0;
    if (team->flags & TEAM_PARTY_FLAG_GUILD)
        return team->guildInfo ? team->guildInfo->value2 : 0;
    return 0;
}

const uint32_t* MissionCliGetTeamEmblem(uint32_t partyId) {
    const MsnTeamRecord* team = MsnTeamFind(GameTable(), partyId);
    if (!team || !(team->flags & TEAM_PARTY_FLAG_EMBLEM) || !team->guildInfo)
        return nullptr;
    return team->guildInfo->emblem;
}

uint32_t MissionCliGetTeamValue(uint32_t partyId) {
    const MsnTeamRecord* team = MsnTeamFind(GameTable(), partyId);
    return team ? team->value : TEAM_VALUE_NONE;
}

uint32_t MissionCliFindTeamEntry(uint32_t key, unsigned n) {
    const MsnTeamRecord* team = MsnTeamFindByKey(GameTable(), key, n);
    return team ? team->partyId : 0;
}

void MissionCliGetTeams(std::vector<uint32_t>* keys) {
    for (const MsnTeamRecord* team : GameTable()->all)
        keys->push_back(team->key);
}

bool MissionCliValidateTeam(uint32_t key) {
    return MsnTeamFindByKey(&IMissionCliGetContext()->teams, key, 0) != nullptr;
}
