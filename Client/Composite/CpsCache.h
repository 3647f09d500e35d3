#pragma once
// The composite parts' shared textures: one texture per file and size, handed out as new
// handles; a blurred placeholder from the low-resolution variant (file id + 1) stands in for
// a full texture still downloading until the first request after it arrives. A second cache
// keeps each monster class's coloured skin, so the colour adjustment runs once per class.
// Both are emptied with the last composite and at shutdown.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

// Request modes.
enum : unsigned {
    COMPOSITE_CACHE_FULL = 0,         // the file
    COMPOSITE_CACHE_LOW = 1,          // the low-resolution variant, keyed as half size
    COMPOSITE_CACHE_FULL_OR_STAND_IN = 2,  // the file, a placeholder while it is missing
    COMPOSITE_CACHE_HALF = 3,         // the file without its largest level, keyed as half size
};
constexpr uint32_t COMPOSITE_CACHE_HALF_KEY = 0x80000000;
constexpr uint32_t COMPOSITE_MONSTER_GEOMETRY_MAX = 8;

// A new handle of the texture of the file (non-zero) in the mode; *pending (optional) is set
// when it is a placeholder.
HGrTexture CompositeCacheGetTexture(uint32_t fileId, unsigned mode, bool* pending);
// The model of a monster agent of the character class, its skin hue-shifted by the agent's
// appearance word; an empty model, logged, when the class names no model file.
HModel CompositeCacheCreateMonsterModel(uint32_t agent, uint32_t classId, const Vec3& position);
// The model file as a whole, or as a skeleton given the one geometry file (0: none); an empty
// model, logged, for a file id that names no archive file.
HModel CompositeCreateModelFromFile(uint32_t modelFileId, uint32_t geometryFileId, const Vec3& position);
void CompositeCacheClear();
// The geometry ids the agent's class lists, at most COMPOSITE_MONSTER_GEOMETRY_MAX (the rest
// cut with one log line); their count.
uint32_t ICompositeEnumAgentGeometry(uint32_t agent, uint32_t ids[COMPOSITE_MONSTER_GEOMETRY_MAX]);

// Gives a skeleton model the geometry files; false (logged) when there are none or the
// model's skeleton is not one that takes them, which the server's class records may name.
bool ICompositeSetModelGeometry(HModel model, uint32_t count, const uint32_t* ids);

// For tests and diagnostics: the entries of the texture and the monster skin cache.
unsigned ICompositeCacheGetTextureCount();
unsigned ICompositeCacheGetSkinCount();
// The monster skin of the class (no reference for the caller), null without one.
HGrTexture ICompositeCacheGetSkin(uint32_t classId);
