#include "Engine/Map/Overlay/MapOverlay.h"

void MapOverlaysMarkForReplace(MapOverlayList* list) {
    ++list->replaceMarks;
}
