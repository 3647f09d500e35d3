#pragma once
// The current map's calls that server messages make on props by key, and the cut-scene's
// environment and terrain calls. A key no prop has, or no map, changes nothing.

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HGrTexture;

// flags: 3 loop, 4 the sequence's other play mode, as the props take them.
void MapPlayPropSequence(uint32_t propKey, uint32_t sequenceId, uint32_t flags);
// colour: five floats (brightness, contrast, hue, saturation, lightness) the prop is tinted with.
void MapSetPropModelFile(uint32_t propKey, const float colour[5]);
// Copies the prop model's blit texture of slot 1 or 2 again (its own texture).
void MapUpdatePropBlitTexture(uint32_t propKey, unsigned slot);
// Binds the prop's colouring to a team token: callback(texture, token, use emblem) fills its
// texture. A null callback with token 0 removes the binding.
typedef void (*MapPropColorCallback)(HGrTexture texture, uint32_t teamToken, bool useEmblem);
void MapSetPropColorCallback(uint32_t propKey, uint32_t teamToken, MapPropColorCallback callback);
void MapSetTerrainHold(bool hold);
// The terrain's altitude at the point: false (altitude 0) without a map or off its terrain,
// where MapQueryTerrainAltitude would stop; for points that outside input names.
bool MapFindTerrainAltitude(float x, float y, float* altitude);
void MapFadeEnvironment(uint32_t fromTag, uint32_t toTag, float seconds);
