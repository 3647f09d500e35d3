#pragma once
// The two image controls. The image-list image (CtlImageListProc) shows one image of a
// frame image list over its client area; the image control (CtlImgProc) shows a region of
// a texture material stretched, fitted or cropped to its client area by its style, with
// optional texture transforms. Both draw into content layer 5. They start transparent to
// the mouse; once a window sets mouse flags on one (FrameSetMouseFlags), it tells its
// parent about presses, hovers and drag ends.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

// Notify codes of both controls; after them the message goes on down the class stack.
enum : uint32_t {
    CTL_IMG_NOTIFY_HOVER = 7,       // data: 1 entered, 0 left
    CTL_IMG_NOTIFY_MOUSE_DOWN = 8,  // data: the FrameMouseMsg
    CTL_IMG_NOTIFY_DRAG_END = 9,    // data: the FrameDragMsg
};

// ---- Image-list image

// Also its create param (optional; the list must not be null there).
struct CtlImageListImage {
    HFrameImageList imageList;
    int32_t imageIndex;  // -1: none
};

enum : uint32_t {
    CTL_IMAGE_LIST_MSG_GET_IMAGE = 85,  // lp: CtlImageListImage*; the list a new reference for the caller
    CTL_IMAGE_LIST_MSG_GET_INDEX = 86,  // lp: out int32_t
    CTL_IMAGE_LIST_MSG_SET_INDEX = 87,  // wp: index, -1 none; needs a list
    CTL_IMAGE_LIST_MSG_SET_IMAGE = 88,  // wp: const CtlImageListImage*; the control keeps a duplicate
};

uint32_t CtlImageListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Either out may be null; the caller closes the list it receives (null when none).
void CtlImageListGetImage(uint32_t frameId, HFrameImageList* imageList, int32_t* imageIndex);
int32_t CtlImageListGetIndex(uint32_t frameId);

// ---- Image control

enum : uint32_t {
    // No style bit: the texture region fills the client rect.
    CTL_IMG_STYLE_COVER = 0x2000,          // aspect kept, fills the client, cropped equally on both sides
    CTL_IMG_STYLE_COVER_TOPLEFT = 0x4000,  // likewise, the picture's top-left corner kept
    CTL_IMG_STYLE_FIT = 0x8000,            // without the covers: aspect kept, wholly inside, centred
};

// Also its create param (optional). The texture region starts at texturePosition (the
// picture's top-left, in texture coordinates) and spans textureSize; shownSize is the
// picture's natural size in frame units.
struct CtlImgTexture {
    HGrMaterial material;  // null: nothing drawn; the control keeps a duplicate
    Vec2 textureSize;
    Vec2 texturePosition;
    Vec2 shownSize;
};

// Applied to the built model as its texture transform number.
struct CtlImgTextureTransform {
    uint32_t number;
    GrVec4 rows[3];
};

struct CtlImgTextureTransforms {
    uint32_t count;
    const CtlImgTextureTransform* records;
};

enum : uint32_t {
    // wp: Vec2*, in: {u, v} fractions of the picture from its top-left; out: the client point.
    CTL_IMG_MSG_PICTURE_TO_CLIENT = 85,
    // wp: Vec2*, in: a client point; out: its picture fractions, (0, 0) for an empty picture.
    CTL_IMG_MSG_CLIENT_TO_PICTURE = 86,
    CTL_IMG_MSG_SET_TEXTURE = 87,             // wp: const CtlImgTexture*
    CTL_IMG_MSG_SET_TEXTURE_TRANSFORMS = 88,  // wp: const CtlImgTextureTransforms*; replaces them all
};

uint32_t CtlImgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
void CtlImgSetTexture(uint32_t frameId, HGrMaterial material, Vec2 shownSize, Vec2 textureSize,
                      Vec2 texturePosition);
void CtlImgSetTextureTransforms(uint32_t frameId, uint32_t count, const CtlImgTextureTransform* records);
// The mappings go through the picture's rect as the last build drew it (in the top-left
// cover the picture's top-left corner on the client's).
Vec2 CtlImgPictureToClient(uint32_t frameId, Vec2 fraction);
Vec2 CtlImgClientToPicture(uint32_t frameId, Vec2 point);
