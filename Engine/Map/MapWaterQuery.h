#pragma once
// Whether the current map has water at all: the agents' water state asks before it compares
// heights, since a map made without a file (the default map) carries a water object whose
// height means nothing.

// True when there is a current map whose environment drives its sheet of water.
bool MapHasWater();
