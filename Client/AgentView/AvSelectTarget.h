#pragma once
// The agent the player has selected as the target: the selection module's manual target.

#include "Client/AgentView/AvSelect.h"
