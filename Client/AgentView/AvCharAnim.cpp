#include "Client/AgentView/AvCharAnim.h"

void AvCharAnimShutdown() {}
