#pragma once
// Frame quad models: textured quads, art quads cut from an art file, nine-part grids that
// stretch an art over any rectangle without distorting its corners, and dashed outlines.
// Every model is one submodel of one geoset in the frame's client coordinates (z 0) with
// one texture set; v grows downwards in the image, so the image's top row lies on the
// rectangle's high-y edge. Art textures are cached by file name until flushed.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

constexpr uint32_t FRAME_MODEL_DEBUG_ID = 0x66726d65;
constexpr uint32_t FRAME_MODEL_CATEGORY = 6;

struct FrameModelVertex {
    float x, y, z;
    float u, v;
};

// rect: x0, y0, x1, y1. The material gets a reference of the model's own.
HGrModel FrameBuildQuad(const float rect[4], Vec2 texPos, Vec2 texEnd, HGrMaterial material);
// The region of artSize texels at artPos in the art, inset by half a texel on each side.
HGrModel FrameBuildArtQuad(const float rect[4], const char16_t* artFilename, Coord2u artSize, Coord2u artPos,
                           Coord2u regionSize, uint32_t texOp, uint32_t materialFlags);
// margins: left, bottom, right, top, in frame units equal to texels of the art.
HGrModel FrameBuildArtGrid(const float rect[4], const float margins[4], const char16_t* artFilename,
                           Coord2u artSize, uint32_t texOp, uint32_t materialFlags);
// Bit i of dashMask lights texel i of a 32-texel pattern that repeats every 32 units along
// each edge from its low corner.
HGrModel FrameBuildOutline(const float rect[4], uint32_t color, uint32_t dashMask);

void FrameFlushArtCache();

// The 3-D view of a frame's client area, from its FRAME_MSG_RENDER_3D handler: a perspective
// of fov (radians; with a non-zero EGrPerspectiveType converted from the diagonal of a 4:3
// window) out to zFar, of the clip rect's aspect. A frame without a visible area leaves the
// identity projection.
void FrameSetProjection(uint32_t frameId, float fov, float zFar, uint32_t perspectiveType);

struct Frame;

// The projection and view that draw a frame's models, built in its client coordinates, onto
// whole pixels of the viewport of its own clip rect (client) or of its parent clip (frame):
// the area snapped outwards to pixels fills the viewport and the client corner is moved to
// the nearest pixel. A frame without a visible area leaves both stacks at the identity.
void FrameSetupClientProjection(const Frame* frame);
void FrameSetupFrameProjection(const Frame* frame);

// Internal: the 16 vertices (4 x 4 crossings, rows from the rect's low y) and 54 indices of a
// nine-part grid, and the art material's settings.
void IFrameBuildGridVertices(const float rect[4], const float margins[4], Coord2u artSize,
                             FrameModelVertex vertices[16], uint16_t indices[54]);
HGrTexture IFrameArtCacheFind(const char16_t* artFilename);  // no reference; null when absent
unsigned IFrameArtCacheCount();
