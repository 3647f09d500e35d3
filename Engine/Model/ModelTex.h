#pragma once
// Model textures: the base textures that a geometry's texture file names give, loaded on
// first need; the blit sources of a geometry and the instances' own copies of them; the
// mip-tinted textures of the mip-level view; the art root of the material effects; and the
// one-colour textures and materials that the material and debug code share.

#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

class CModel;
class ModelGeometry;
typedef HandleRec* HModel;

constexpr uint32_t MODEL_TEX_MISSING_COLOR = 0xFF300000;
constexpr uint32_t MODEL_TEX_PATH_INDEX = 0x7F;
constexpr uint32_t MODEL_TEX_PATH_CUBE = 0x80;
constexpr uint32_t MODEL_TEX_SLOT = 0x1F;
constexpr uint32_t MODEL_TEX_SLOT_SECOND_SOURCE = 0x20;

// The name as a file path: as it stands for a model of an archive file id or without a
// folder, or when absolute; else joined to the model file's folder, made full and folded to
// lower case.
void ModelTexResolveName(char16_t* out, unsigned outChars, const char16_t* modelFile, const char16_t* name);
// Loads every texture the geometry's layers and binary texture entries name for an instance
// with these flags, and gives the instance a copy of the blit source of each slot it has no
// blit texture in.
void ModelTexturesAcquire(ModelGeometry* geometry, bool blitMaterials, HGrTexture* blitTexs, uint32_t flags);
// The base texture of a texture file name (the geometry keeps it; no reference for the
// caller); a path index beyond the names gives the missing texture.
HGrTexture ModelTexGetBase(ModelGeometry* geometry, uint32_t pathIndex);
// The blit sources of a slot (none: null); no reference for the caller.
HGrTexture ModelTexGetBlitSource(const ModelGeometry* geometry, uint32_t slot, bool second);
// The mip-tinted texture of a texture file name, loaded on first need; the missing texture
// beyond the names.
HGrTexture ModelTexGetMipTinted(ModelGeometry* geometry, uint32_t pathIndex);
// Closes the textures kept with the geometry.
void ModelTexReleaseGeometry(ModelGeometry* geometry);

// Reads a mip-tinted texture of the image file (new reference); the white texture for an
// empty name, an image that cannot be read, sides that are not powers of two, or a format
// that is not DXT1, DXT3 or DXT5.
HGrTexture ModelTexLoadMipTinted(const char16_t* modelFile, const char16_t* name);
// Tints the levels after the first of DXT1 (blockBytes 8) or DXT3/DXT5 (16) images in place;
// the count of levels walked.
uint32_t ModelTexTintLevels(void** levels, uint32_t levelCount, uint32_t width, uint32_t height, uint32_t blockBytes);

// The art root: "ArtRoot" of the environment, else "C:\art\". Read again by every effects
// load.
void ModelTexReadArtRoot();
const char16_t* ModelTexGetArtRoot();

// The shared one-colour textures and materials (no reference for the caller), made together
// on first need under the material mode then in force and released at shutdown.
struct ModelTexDefaults {
    HGrTexture clear, missing, white, translucentRed, translucentGreen, translucentBlue, red, green;
    HGrMaterial solidRed, solidGreen, solidWhite, solidWhiteFlagged, error;
    HGrMaterial translucentRedMtl, translucentGreenMtl, translucentBlueMtl, debugWhite;
};
const ModelTexDefaults& ModelTexGetDefaults();
bool ModelTexIsInitialized();
HGrTexture ModelTexGetWhite();
HGrTexture ModelTexGetMissing();
// The glow program of the program path (no reference for the caller), made with the defaults.
HGrMaterialProgram ModelTexGetGlowProgram();
// Releases the defaults, clears both effect tables and frees every idle material set.
void ModelTexShutdown();

// Replaces the instance's blit texture of the slot (null: none) and rebuilds its material
// sets; a slot of MODEL_NUM_TEX_BLITIDS or more stops.
void ModelSetBlitTexture(HModel model, uint32_t blitTexId, HGrTexture texture);
void IModelSetBlitTexture(CModel* model, uint32_t blitTexId, HGrTexture texture);

// A nesting counter that loads every texture at full size (previews); each true is paired
// with a false.
void ModelForceFullTextures(bool on);
int ModelGetFullTexturesCount();
