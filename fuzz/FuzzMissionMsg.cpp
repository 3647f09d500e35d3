// The mission client's server messages of any shape, mixed with the windows' questions: the map
// stays a real map or none, the assembled text and the configuration tables keep their bounds,
// every team sits under its own party id, the tournaments, boards, bars and games stay within
// their caps, and nothing stops the program.

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Download/DnApi.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/MsnScore.h"
#include "Client/Mission/MsnTeam.h"
#include "Client/Party/Cli/PtyCliMission.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "fuzz/FuzzStateModule.h"

static void Register() {
    MissionCliRegisterSlot();
    MissionCliRegisterMessages();
    // The modules the mission client's messages reach.
    CinematicCliRegisterSlot();
    CharCliRegisterSlot();
    ItemCliRegisterSlot();
    TradeCliRegisterSlot();
    GuildCliRegisterSlot();
    // Manifest downloads ask for nothing and complete at once.
    DownloadSetMode(false);
}

// Selector: bits 0-2 the question, the rest its argument.
static void Between(uint8_t selector) {
    uint32_t argument = selector >> 3;
    MissionCliContext* context = IMissionCliGetContext();
    switch (selector & 7) {
        case 0:
            if (context->map == MISSION_MAP_GAME) {
                MissionCliGetTeamInfo(argument);
                MissionCliGetTeamInfoExtra(argument);
                MissionCliGetTeamEmblem(argument);
                MissionCliFindTeamEntry(argument, argument & 1);
            }
            break;
        case 1:
            MissionCliGetScoreClock(argument);
            break;
        case 2:
            MissionCliValidateTeam(argument);
            break;
        case 3:
            MissionCliConfigGetBool("MsgQueueFlushMs", argument);
            break;
        case 4:
            MissionCliGetGameType(argument * 29, argument & 1);
            break;
        case 5:
            MissionCliTournRequestRound(argument, argument & 3);
            MissionCliRequestFeatBoard(argument, argument & 1);
            MissionCliObserveRequestList();
            break;
        case 6: {
            uint32_t ms;
            MissionCliGetClockTime(&ms);
            MissionCliProgressAdvance((float)argument / 8);
            MissionProgressInfo info;
            MissionCliGetProgress(argument, &info);
            break;
        }
        default:
            if (argument == 31)
                MissionCliContextReset();
            // The party's values behind the team and tournament notices.
            PartyCliSetPlayerPartyId(argument & 7);
            PartyCliSetBattleState(argument & 3);
            PartyCliSetPlayerLeader(argument & 8);
            MissionCliTournUpdateStatus();
            break;
    }
}

static void Check() {
    MissionCliContext* context = IMissionCliGetContext();
    FuzzModuleCheck(context->map >= MISSION_MAP_OUTPOST && context->map <= MISSION_MAPS);
    FuzzModuleCheck(context->mapId <= MISSION_NO_MAP_ID);
    FuzzModuleCheck((context->map == MISSION_MAPS) == (context->mapId == MISSION_NO_MAP_ID));
    FuzzModuleCheck(context->textBuffer.size() <= MISSION_TEXT_BUFFER_MAX);
    for (const MissionCliConfigTable* table : {&context->firstNumbers, &context->numbers, &context->texts})
        FuzzModuleCheck(table->count <= MISSION_CONFIG_MAX_NAMES);
    const MissionTournState& tourn = context->tourn;
    FuzzModuleCheck(tourn.front <= 1 && tourn.back <= 1);
    FuzzModuleCheck(tourn.pending.size() <= MISSION_TOURN_MAX_PENDING);
    FuzzModuleCheck(tourn.entries.size() <= MISSION_TOURN_MAX_ENTRIES);
    for (const TournamentTable& table : tourn.tables) {
        FuzzModuleCheck(table.byId.size() <= MISSION_TOURN_MAX_ID + 1);
        for (const auto& record : table.byId)
            FuzzModuleCheck(!record || (record->ticketType < MISSION_TOURN_TICKET_TYPES &&
                                        record->rounds.size() <= MISSION_TOURN_MAX_ROUND + 1));
    }
    FuzzModuleCheck(context->feats.size() <= MISSION_FEAT_MAX_BOARDS);
    FuzzModuleCheck(context->observe.incoming.size() <= MISSION_OBSERVE_MAX_GAMES);
    const MissionProgressTable& progress = context->progress;
    for (uint32_t id : progress.order)
        FuzzModuleCheck(id < MISSION_PROGRESS_BARS && progress.bars[id] && progress.bars[id]->fill >= 0 &&
                        progress.bars[id]->fill <= 1);
    FuzzModuleCheck(context->download.phase <= MANIFEST_PHASE_NONE);
    FuzzModuleCheck(context->download.type <= MANIFEST_TYPES);
    FuzzModuleCheck((context->download.type == MANIFEST_TYPES) == (context->download.mapId == MISSION_NO_MAP_ID));
    for (const MsnTeamRecord* team : context->teams.all) {
        FuzzModuleCheck(MsnTeamFind(&context->teams, team->partyId) == team);
        FuzzModuleCheck(!team->accountInfo || (team->flags & TEAM_PARTY_FLAG_ACCOUNT));
        FuzzModuleCheck(!team->guildInfo || (team->flags & TEAM_PARTY_FLAG_GUILD));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check};
    return FuzzModuleRun(module, data, size);
}
