// The mission client's server messages of any shape, mixed with the windows' questions: the map
// stays a real map or none, the assembled text and the configuration tables keep their bounds,
// every team sits under its own party id, and nothing stops the program.

#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliConfig.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/MsnScore.h"
#include "Client/Mission/MsnTeam.h"
#include "fuzz/FuzzStateModule.h"

static void Register() {
    MissionCliRegisterSlot();
    MissionCliRegisterMessages();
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
        default:
            if (argument == 31)
                MissionCliContextReset();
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
