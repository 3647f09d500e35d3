#pragma once
// Agent sounds.

void AvSoundStartup();
void AvSoundShutdown();
