#pragma once
// Ready-made geometry and one-colour surfaces: a box, a flat disc, a closed cylinder and a
// rectangle as geosets or one-submodel models, and one-colour textures, cube textures and
// materials. Every shape has vertices of GR_BUILD_FVF (position, normal, one texture
// coordinate pair) and 16-bit triangle-list indices. The arguments are the program's own:
// a box with a negative extent, fewer than 3 rings, more rings than 16-bit indices reach or
// an empty material stop the program.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Services/Rect.h"

#include <stdint.h>

constexpr uint32_t GR_BUILD_FVF = 0x105;  // GR_FVF_POSITION | GR_FVF_NORMAL | one texture set

// The layout of one vertex of GR_BUILD_FVF, 32 bytes.
struct GrBuildVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

constexpr uint32_t GR_BUILD_BOX_VERTICES = 26;
constexpr uint32_t GR_BUILD_BOX_INDICES = 48;
// The most rings whose vertices 16-bit indices still reach.
constexpr uint32_t GR_BUILD_DISC_MAX_RINGS = 65535;      // rings + 1 vertices
constexpr uint32_t GR_BUILD_CYLINDER_MAX_RINGS = 16382;  // 4 x rings + 6 vertices

// Six faces, each of its own vertices: the bottom (z min) and top fans around their centres,
// then the four sides. maxPoint must not be below minPoint on any axis.
HGrGeoset GrBuildBox(const Vec3& minPoint, const Vec3& maxPoint);
// A fan of rings triangles in the plane z = centre.z, facing -z. uvMode 1 maps the disc
// onto the unit square; any other value gives the unit circle's cosine and sine.
HGrModel GrBuildDiscModel(const Vec3& centre, float radius, uint32_t rings, uint32_t uvMode, HGrMaterial material);
// Top cap at zRange.y, bottom cap at zRange.x, and the side, whose seam repeats the first
// column at u = 1. v runs from the bottom centre (0) to the top centre (1).
HGrGeoset GrBuildCylinder(const Vec2& centre, float radius, const Vec2& zRange, uint32_t rings);
HGrModel GrBuildCylinderModel(const Vec2& centre, float radius, const Vec2& zRange, uint32_t rings,
                              HGrMaterial material);
// Two triangles in the plane z = depth, facing -z. uvSet 1 maps the unit square with v = 0 at
// the top (y1); any other value gives -1 to 1 on both axes.
HGrGeoset GrBuildQuadGeoset(const RectF& rect, float depth, uint32_t uvSet);
HGrModel GrBuildQuad(const RectF& rect, float depth, uint32_t uvSet, HGrMaterial material);

// 4 x 4 textures of one colour (ARGB) in one compressed block: DXT1 for alpha 255 and 0 (then
// transparent), DXT5 for any other alpha. The plain form has texture flags 0.
HGrTexture GrBuildColorTexture(uint32_t color);
HGrTexture GrBuildColorTextureEx(uint32_t color, uint32_t textureFlags);
HGrTextureCube GrBuildColorTextureCube(uint32_t color, uint32_t textureFlags);
// One layer on such a texture: loaded when the colour is opaque, blended otherwise. The
// plain form has material and texture flags 0.
HGrMaterial GrBuildColorMaterial(uint32_t color);
HGrMaterial GrBuildColorMaterialEx(uint32_t color, uint32_t materialFlags, uint32_t textureFlags);

// The geoset of GrBuildDiscModel.
HGrGeoset IGrBuildDisc(const Vec3& centre, float radius, uint32_t rings, uint32_t uvMode);
// The block of a one-colour texture: writes 8 (DXT1) or 16 (DXT5) bytes and returns the
// pixel format.
uint32_t IGrBuildEncodeColorBlock(uint32_t color, uint8_t block[16]);
