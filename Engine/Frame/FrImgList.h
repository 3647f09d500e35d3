#pragma once
// Frame image lists: many equally sized images (icons) in a few page textures, so that
// hundreds of icons draw with a handful of materials. An index maps to a page and a cell;
// each page has one texture per layer and one material drawing its layers together. Lists
// are loaded from one art file holding a grid of images, or created empty and filled by
// copies from textures and other lists.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

typedef HandleRec* HFrameImageList;
constexpr uint32_t FRAME_IMAGE_LIST_ACCESS_KEY = HandleKey("frim");

// Page dims of a created list: one image per page, each side a power of two up to this.
constexpr uint32_t FRAME_IMAGE_LIST_PAGE_MAX = 512;

HFrameImageList FrameImageListCreate(uint32_t format, uint32_t texOp, uint32_t texFlags, Coord2u imgDims);
// Page 0 of layer 0 is the art file's texture; indices 0 to imageCount - 1 are in use. Null
// when the arguments cannot describe a list.
HFrameImageList FrameImageListLoad(uint32_t format, uint32_t texOp, uint32_t texFlags, Coord2u imgDims,
                                   Coord2u artDims, const char16_t* artFilename, uint32_t imageCount);
// The second layer.
void FrameImageListAddImage(HFrameImageList list, uint32_t format, uint32_t texOp, uint32_t texFlags);
// For the page materials built from now on.
void FrameImageListSetMaterialParams(HFrameImageList list, uint32_t materialFlags, uint32_t sortOrder);
Vec2 FrameImageListGetDims(HFrameImageList list);

// The last freed index, else a new one.
uint32_t FrameImageListAllocIndex(HFrameImageList list);
void FrameImageListFreeIndex(HFrameImageList list, uint32_t index);

// The page material, with a reference for the caller; texPos is the image's texel-centre
// corner and texDims its extent, both in texture coordinates (half a texel inset each side).
HGrMaterial FrameImageListGetImage(HFrameImageList list, uint32_t index, Vec2* texDims, Vec2* texPos);
// A new ARGB 8888 texture (sides rounded up to powers of two) holding the image with its
// layers composed; the caller owns it.
HGrTexture FrameImageListCreateImage(HFrameImageList list, uint32_t index, Vec2* texDims, Vec2* texPos);

// Copies into the image's cell. Bit 1 of flags picks the layer; bit 0 goes to the blit (it
// counts against the frame's budget); mode is the source level.
void FrameImageListCopyTextureRect(HFrameImageList list, uint32_t index, const int32_t offset[2], HGrTexture source,
                                   const uint32_t sourceRect[4], uint32_t mode, uint32_t flags);
void FrameImageListCopyTexture(HFrameImageList list, uint32_t index, HGrTexture source, const Coord2u& sourcePos,
                               uint32_t mode, uint32_t flags);
// Layer 0 of the source image; both lists have the same image dims.
void FrameImageListCopyImage(HFrameImageList dstList, uint32_t dstIndex, HFrameImageList srcList, uint32_t srcIndex,
                             uint32_t flags);

// Internal, for tests: the cell of an index, and a page's texture of a layer (null while
// not created; no reference).
void IFrameImageListGetCell(HFrameImageList list, uint32_t index, uint32_t* page, Coord2u* pos);
HGrTexture IFrameImageListGetPage(HFrameImageList list, uint32_t layer, uint32_t page);
Coord2u IFrameImageListGetPageDims(HFrameImageList list);
