#pragma once
// Fight music.

void AvMusicStartup();
void AvMusicShutdown();
void AvMusicUpdate(float dt);
