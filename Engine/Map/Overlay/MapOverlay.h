#pragma once
// The map's ground overlays. Until overlays are built a map holds none; the list counts the
// times the camera moved so that the overlays are placed again.

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <stdint.h>

struct MapOverlayList {
    unsigned count = 0;
    uint32_t replaceMarks = 0;  // camera moves seen

    MapOverlayList() = default;
    MapOverlayList(const MapOverlayList&) = delete;
    MapOverlayList& operator=(const MapOverlayList&) = delete;
    ~MapOverlayList() { ASSERT_MSG(!count, "!m_list.Head()"); }
};

// The camera moved: every overlay is placed again at its next draw.
void MapOverlaysMarkForReplace(MapOverlayList* list);
