#include "Client/AgentView/AvMusic.h"

void AvMusicStartup() {}

void AvMusicShutdown() {}

void AvMusicUpdate(float) {}
