#pragma once
// The four chapter scenes behind the pre-game screens, and the few of their choices that can
// be checked on their own.

#include "Client/Ui/Pregame/PreEnvironment.h"

#include <stdint.h>

PreEnvironment* PreChapter1Create();
PreEnvironment* PreChapter2Create();
PreEnvironment* PreChapter3Create();
PreEnvironment* PreChapter4Create();

// The first chapter's marker: the fourth point read after 100 seconds; with fewer points the
// previews stand at the origin facing +y. False when the marker lacked the point.
bool PreChapter1Placement(const TArray<Vec3>& points, const TArray<Vec3>& directions, Vec3* position, Vec3* facing);
// The fourth chapter's high-detail model needs capability bit 0x10000 (device metric 19) and a
// shader quality (metric 9) of 2 or more.
bool PreChapter4WantsHighDetail(uint32_t capabilities, uint32_t shaderQuality);
// Where the fourth chapter's head model stands on the preview's model: its first head point
// (key 0x9A20), facing its first direction flattened; (0, 0, -60) facing +y without one (a
// model not built yet, or null).
void PreChapter4HeadPlacement(HModel preview, Vec3* position, Vec3* facing);
