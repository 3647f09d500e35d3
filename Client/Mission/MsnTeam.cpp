#include "Client/Mission/MsnTeam.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Party/Cli/PtyCliMission.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/TextCoded.h"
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

// Team notices: one row per notice number, one cell each for an observer, the own team and
// another team.

namespace {
enum NoticeColour : uint8_t {
    NOTICE_DEFAULT,
    NOTICE_RED,
    NOTICE_GREEN,
    NOTICE_WHITE,
    NOTICE_RED_IF_OWN_ELSE_WHITE,
};

enum : uint8_t {
    NOTICE_WITH_TEAM = 0x1,    // the team's colour name is the text's one argument
    NOTICE_STATUS = 0x2,       // the status text is the second text
    NOTICE_SECOND_2653 = 0x4,  // text 2653 is the second text
    NOTICE_OWN_AS_OWN = 0x8,   // an observer of the own team reads the own team's cell
};

struct NoticeCell {
    uint32_t textId;  // 0: nothing is shown
    uint8_t flags;
    NoticeColour colour;
};

struct NoticeRow {
    NoticeCell observer, own, other;
};
}  // namespace

constexpr uint32_t TEXT_NO_TEAM = 3;
constexpr uint32_t TEXT_STATUS_NUMBER = 2652;
constexpr uint32_t TEXT_SECOND_2653 = 2653;
constexpr uint32_t NOTICE_ARGB_RED = 0xffff0000;
constexpr uint32_t NOTICE_ARGB_GREEN = 0xff00ff00;
constexpr uint32_t NOTICE_ARGB_WHITE = 0xffffffff;

static const NoticeCell NONE = {0, 0, NOTICE_DEFAULT};

static NoticeCell Cell(uint32_t textId, uint8_t flags = 0, NoticeColour colour = NOTICE_DEFAULT) {
    return {textId, flags, colour};
}

static NoticeRow Same(NoticeCell cell) {
    return {cell, cell, cell};
}

static const NoticeRow s_notices[] = {
    {NONE, Cell(2628, 0, NOTICE_RED), NONE},
    {NONE, Cell(2629, 0, NOTICE_RED), NONE},
    {Cell(2632, NOTICE_WITH_TEAM), Cell(2630), Cell(2631)},
    {Cell(54520, NOTICE_WITH_TEAM), Cell(37712), Cell(54519)},
    {Cell(2638, NOTICE_WITH_TEAM | NOTICE_OWN_AS_OWN), Cell(2636), Cell(2638, NOTICE_WITH_TEAM)},
    {Cell(2635, NOTICE_WITH_TEAM), Cell(2633), Cell(2634)},
    {Cell(2640, NOTICE_WITH_TEAM), Cell(2639, 0, NOTICE_RED), NONE},
    Same(Cell(2641, 0, NOTICE_WHITE)),
    Same(Cell(2642, 0, NOTICE_WHITE)),
    {Cell(2645, NOTICE_WITH_TEAM), Cell(2643), Cell(2644)},
    Same(Cell(28139)),
    {Cell(54747, NOTICE_WITH_TEAM, NOTICE_RED_IF_OWN_ELSE_WHITE), Cell(54746, 0, NOTICE_RED),
     Cell(54745, 0, NOTICE_GREEN)},
    {Cell(58608, 0, NOTICE_RED_IF_OWN_ELSE_WHITE), Cell(58608, 0, NOTICE_RED), Cell(58608, 0, NOTICE_GREEN)},
    Same(NONE),
    Same(Cell(2646, NOTICE_SECOND_2653, NOTICE_WHITE)),
    Same(Cell(2647, 0, NOTICE_WHITE)),
    {Cell(2649, NOTICE_WITH_TEAM), Cell(2648, NOTICE_STATUS), NONE},
    {Cell(2651, NOTICE_WITH_TEAM), Cell(2650, NOTICE_STATUS), NONE},
};

// The status number goes with notices 16 and 17 except on maps of regions 0, 3 and 16.
static bool StatusTextShown() {
    MissionCliContext* context = IMissionCliGetContext();
    if (context->mapId >= MISSION_NO_MAP_ID)
        return true;
    uint32_t region = MissionCliGetMapRegion();
    return region != 0 && region != 3 && region != 16;
}

int MsnTeamOnNotice(uint32_t notice, uint32_t key) {
    const MsnTeamRecord* team = nullptr;
    if (key) {
        team = MsnTeamFindByKey(Table(), key, 0);
        if (!team)
            return 1;
    }
    if (notice >= sizeof(s_notices) / sizeof(s_notices[0]))
        return 1;
    uint32_t ownPartyId = PartyCliGetPlayerPartyId();
    const MsnTeamRecord* ownParty = ownPartyId ? MsnTeamFind(Table(), ownPartyId) : nullptr;
    bool own = team && ownParty && ownParty->key == team->key;
    bool observer = MissionCliIsObserver();

    const NoticeRow& row = s_notices[notice];
    NoticeCell cell = observer ? row.observer : own ? row.own : row.other;
    if (observer && own && (cell.flags & NOTICE_OWN_AS_OWN))
        cell = row.own;
    if (!cell.textId)
        return 1;

    uint32_t colour = NOTICE_ARGB_RED;
    if (observer && team && team->colour)
        ConstColorGetArgbLight(&colour, team->colour);
    else if (own || observer)
        colour = NOTICE_ARGB_GREEN;
    switch (cell.colour) {
    case NOTICE_DEFAULT: break;
    case NOTICE_RED: colour = NOTICE_ARGB_RED; break;
    case NOTICE_GREEN: colour = NOTICE_ARGB_GREEN; break;
    case NOTICE_WHITE: colour = NOTICE_ARGB_WHITE; break;
    case NOTICE_RED_IF_OWN_ELSE_WHITE: colour = own ? NOTICE_ARGB_RED : NOTICE_ARGB_WHITE; break;
    }

    TArray<char16_t> text;
    if (cell.flags & NOTICE_WITH_TEAM) {
        TArray<char16_t> teamText;
        TextEncodeString(&teamText, team && team->colour ? ConstColorGetTextId(team->colour) : TEXT_NO_TEAM);
        TextEncodeString(&text, cell.textId, {{TEXT_PARAM_CODED1, teamText.Ptr()}});
    } else {
        TextEncodeString(&text, cell.textId);
    }
    TArray<char16_t> second;
    if (cell.flags & NOTICE_STATUS) {
        if (StatusTextShown())
            TextEncodeString(&second, TEXT_STATUS_NUMBER,
                             {{TEXT_PARAM_NUM1, IMissionCliGetContext()->statusNumber}});
    } else if (cell.flags & NOTICE_SECOND_2653) {
        TextEncodeString(&second, TEXT_SECOND_2653);
    }
    MissionUiAgentLabel label = {text.Ptr(), second.Count() ? second.Ptr() : nullptr, 0, -1.0f, colour};
    FrameBroadcastMessage(UI_MSG_AGENT_LABEL, (uintptr_t)&label, 0);
    return 1;
}
