// The guild client's server messages of any shape, mixed with the windows' requests and the
// mission client's resets: every table keeps its cap and its counts match what it holds, no
// slot 0 is handed out, the alliance list matches its hash, and nothing stops the program.

#include "Client/Guild/Cli/GuCliAlliance.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Guild/Cli/GuCliEvent.h"
#include "Client/Guild/Cli/GuCliInvite.h"
#include "Client/Guild/Cli/GuCliMember.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "fuzz/FuzzStateModule.h"

static void Register() {
    MissionCliRegisterSlot();
    GuildCliRegisterSlot();
    GuildCliRegisterMessages();
}

// Selector: bits 0-2 the call, the rest its argument.
static void Between(uint8_t selector) {
    const uint32_t argument = selector >> 3;
    switch (selector & 7) {
        case 0:
            GuildCliInviteMember(u"fuzz", argument);
            GuildCliRequest180(u"fuzz", argument);
            break;
        case 1:
            GuildCliAcceptInvite(argument & 7, argument);
            GuildCliDeclineInvite(argument & 3, argument);
            break;
        case 2:
            GuildCliRequest188(argument);
            GuildCliSetMotd(u"motd", argument);
            break;
        case 3: {
            GuildCliTransactionArgs args = {u"name", argument & 7, argument};
            GuildCliSendTransaction(argument % 20, argument, args);
            break;
        }
        case 4: {
            uint32_t faction, points;
            GuildCliGetFaction(&faction, &points);
            GuildCliIsAllianceLeader();
            GuildCliGetHallMapId();
            GuildCliFindEntry(argument);
            break;
        }
        case 5:
            if (argument == 31)
                GuildCliResetOnLeave();
            else if (argument == 30)
                GuildCliClearPlayerGuild();
            break;
        case 6:
            if (argument == 31)
                GuildCliResetAll();
            break;
        default:
            break;
    }
}

static void Check() {
    GuildCliContext* context = IGuildCliGetContext();
    FuzzModuleCheck(!context->members.slots.empty() && !context->members.slots[0]);
    FuzzModuleCheck(!context->invites.slots.empty() && !context->invites.slots[0]);
    uint32_t members = 0, ranks[GUILD_RANKS] = {};
    for (const GuildMemberRec* member : context->members.slots) {
        if (!member)
            continue;
        ++members;
        FuzzModuleCheck(member->rank < GUILD_RANKS && context->members.slots[member->slot] == member);
        FuzzModuleCheck(GuildCliFindMemberByName(member->name) == member);
        ++ranks[member->rank];
    }
    FuzzModuleCheck(members == context->memberCount && members <= GUILD_MEMBERS_MAX);
    for (uint32_t rank = 0; rank < GUILD_RANKS; ++rank)
        FuzzModuleCheck(ranks[rank] == context->rankCounts[rank]);
    uint32_t kinds[GUILD_INVITE_KINDS] = {}, invites = 0;
    for (const GuildInvite* invite : context->invites.slots) {
        if (!invite)
            continue;
        ++invites;
        FuzzModuleCheck(invite->kind < GUILD_INVITE_KINDS && context->invites.slots[invite->slot] == invite);
        ++kinds[invite->kind];
    }
    FuzzModuleCheck(invites <= GUILD_INVITES_MAX);
    for (uint32_t kind = 0; kind < GUILD_INVITE_KINDS; ++kind)
        FuzzModuleCheck(kinds[kind] == context->inviteCounts[kind]);
    FuzzModuleCheck(context->events.size() <= GUILD_EVENTS_MAX);
    for (size_t i = 0; i < context->events.size(); ++i)
        FuzzModuleCheck(context->events[i]->index == i);
    FuzzModuleCheck(context->mapHolders.entries.size() <= GUILD_MAP_HOLDERS_MAX);
    uint32_t entries = 0;
    for (const GuildAllianceEntry* e = context->allianceList.Head(); e; e = context->allianceList.Next(e)) {
        ++entries;
        FuzzModuleCheck(context->allianceHash.Find(*e) != nullptr);
    }
    FuzzModuleCheck(entries == context->allianceCount && entries <= GUILD_ALLIANCE_MAX);
    for (size_t index = 0; index < context->guilds.size(); ++index) {
        const GuildCliGuild* guild = context->guilds[index];
        FuzzModuleCheck(!guild || (guild->index == index && index != 0));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check};
    return FuzzModuleRun(module, data, size);
}
