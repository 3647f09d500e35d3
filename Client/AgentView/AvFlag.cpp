#include "Client/AgentView/AvFlag.h"

void AvFlagShutdown() {}
