#pragma once
// Team colours drawn into a texture. At its start here: the texture is tinted with the
// colour; drawing the emblem's shapes comes with the composite models' emblem art.

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HGrTexture;

// colour: a numbered colour 1 to 7; any other changes nothing.
void CompositeMakeTexture(HGrTexture texture, uint32_t flags, const uint32_t* emblem, uint32_t colour);
