#include "Client/AgentView/AvSound.h"

void AvSoundStartup() {}

void AvSoundShutdown() {}
