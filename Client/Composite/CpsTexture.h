#pragma once
// A team colour or a guild tabard painted into a texture, for gadgets and composites
// (Client/Composite/CpsTex.h does the painting).

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HGrTexture;

// tabard: the server's seven words (Client/Composite/CpsTex.h CompositeTabard) or null;
// colour: a numbered colour 1 to 7 or 0. Nothing happens with neither.
void CompositeMakeTexture(HGrTexture texture, uint32_t resolution, const uint32_t* tabard, uint32_t colour);
