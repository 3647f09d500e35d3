// The character client's reset of the player's own agent.

#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliQuest.h"

#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <math.h>

void CharCliOnPlayerAgentReset() {
    // The next position report goes out whatever it says.
    ICharCliGetContext()->lastReported = {INFINITY, INFINITY, 0, 0};
    CharCliQuestMissionListsClear();
    FrameBroadcastMessage(UI_MSG_PLAYER_AGENT_RESET, 0, 0);
}
