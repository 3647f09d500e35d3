#pragma once
// The fading labels over the game view; the map name is shown once the view lets it.

void GmLabelShowMapName();
void GmLabelClearAll();
// How often the map name was shown since the last clear.
unsigned GmLabelGetMapNameShows();
