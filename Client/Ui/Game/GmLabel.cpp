#include "Client/Ui/Game/GmLabel.h"

static unsigned s_mapNameShows;

void GmLabelShowMapName() { ++s_mapNameShows; }

void GmLabelClearAll() { s_mapNameShows = 0; }

unsigned GmLabelGetMapNameShows() { return s_mapNameShows; }
