#pragma once
// The composite models' module: started when the game starts, emptied when it quits. The
// models themselves (parts combined onto one skeleton, their texture caches) come with the
// agent views.

// Reads the composite data file (Client/Composite/CpsData.h).
void CompositeInit();
// Empties the texture caches and lets go of the controlled player's composite.
void CompositeShutdown();
// Once per drawn frame: the composites with pending work are brought up to date.
void CompositeUpdate();
