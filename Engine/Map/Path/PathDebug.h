#pragma once
// The path maps' debug display: the ground plane's walls as upright quads and the obstacles
// as cylinders, in one model of one colour.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Path/PathData.h"

typedef HandleRec* HGrModel;

// The ground's altitude at a point of the ground plane, from the map's altitude query.
typedef float (*PathDebugAltitudeProc)(const PathPosition& position);

// Switches the display off when it is on; else builds it (not without planes). A null
// altitude puts everything at altitude 0.
void PathToggleDebug(PathState* path, uint32_t color, PathDebugAltitudeProc altitude);
// Appends the display's model when it is on.
void PathRenderDebug(const PathState* path, TArray<HGrModel>* models);
// Releases the display's model.
void PathDebugRelease(PathState* path);

// The ground plane's visible outline as segments, pairs of points.
void PathDebugOutline(const PathState* path, TArray<Vec2>* segments);
