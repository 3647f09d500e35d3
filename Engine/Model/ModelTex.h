#pragma once
// Model textures: the base textures that a geometry's texture file names give, loaded on
// first need, a name that cannot be loaded standing in as the missing texture.

#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

class ModelGeometry;

constexpr uint32_t MODEL_TEX_MISSING_COLOR = 0xFF300000;

// Makes the geometry's textures ready for an instance with these blit textures.
void ModelTexturesAcquire(ModelGeometry* geometry, bool blitMaterials, const HGrTexture* blitTexs, uint32_t flags);
// The base texture of a texture file name (the geometry keeps it; no reference for the
// caller); a path index beyond the names gives the missing texture.
HGrTexture ModelTexGetBase(ModelGeometry* geometry, uint32_t pathIndex);
// Closes the base textures of the geometry.
void ModelTexReleaseGeometry(ModelGeometry* geometry);
// The shared one-colour textures, released at shutdown.
HGrTexture ModelTexGetWhite();
HGrTexture ModelTexGetMissing();
void ModelTexShutdown();

// A nesting counter that loads every texture at full size (previews); each true is paired
// with a false.
void ModelForceFullTextures(bool on);
int ModelGetFullTexturesCount();
