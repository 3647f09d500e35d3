#include "Engine/Controls/CtlImg.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"

namespace {

constexpr uint32_t IMAGE_LAYER = 5;
constexpr uint32_t IMAGE_LAYER_MASK = 1u << IMAGE_LAYER;
constexpr unsigned TRANSFORM_GROWTH_STEP = 4;

struct CtlImageListState {
    HFrameImageList m_imageList = nullptr;
    int32_t m_imageIndex = -1;
};

struct CtlImgState {
    Vec2 m_shownSize = {0, 0};
    float m_imageRect[4] = {0, 0, 0, 0};  // where the whole picture lies, as last drawn
    HGrMaterial m_material = nullptr;
    Vec2 m_textureSize = {0, 0};
    Vec2 m_texturePosition = {0, 0};
    TArray<CtlImgTextureTransform> m_transforms{TRANSFORM_GROWTH_STEP};
};

// The control starts transparent to hit tests; a window that wants its mouse input sets
// flags on it again.
void ClearMouseFlags(uint32_t frameId) {
    FrameSetMouseFlags(frameId, 0, FRAME_MOUSE_FLAGS_ALL);
}

// The mouse messages both controls tell their parent about; false when the notification
// destroyed the frame.
bool NotifyMouse(const FrameMsgHdr& hdr, uintptr_t wparam) {
    uint32_t code;
    switch (hdr.msgId) {
    case FRAME_MSG_MOUSE_HOVER:
        code = CTL_IMG_NOTIFY_HOVER;
        break;
    case FRAME_MSG_MOUSE_DOWN:
        code = CTL_IMG_NOTIFY_MOUSE_DOWN;
        break;
    case FRAME_MSG_DRAG_END:
        code = CTL_IMG_NOTIFY_DRAG_END;
        break;
    default:
        return true;
    }
    FrameNotify(hdr.frameId, code, wparam, 0);
    return FrameIsValid(hdr.frameId);
}

// ---- Image-list image

void SetImage(CtlImageListState* state, const CtlImageListImage& image) {
    CTL_CHECK(image.imageList, "image.imageList");
    HFrameImageList old = state->m_imageList;
    state->m_imageList = (HFrameImageList)HandleDuplicate(image.imageList);
    state->m_imageIndex = image.imageIndex;
    HandleCloseOptional(old);
}

bool HasImage(const CtlImageListState& state) {
    return state.m_imageList && state.m_imageIndex != -1;
}

// ---- Image control

void SetTexture(uint32_t frameId, CtlImgState* state, const CtlImgTexture& texture) {
    HGrMaterial old = state->m_material;
    state->m_material = texture.material ? (HGrMaterial)HandleDuplicate(texture.material) : nullptr;
    HandleCloseOptional(old);
    state->m_textureSize = texture.textureSize;
    state->m_texturePosition = texture.texturePosition;
    state->m_shownSize = texture.shownSize;
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

// The natural size, shrunk without distortion to fit the available size.
Vec2 MeasureImage(Vec2 shown, float availableWidth, float availableHeight) {
    float w = shown.x, h = shown.y;
    if (availableWidth < w) {
        h = h * availableWidth / w;
        w = availableWidth;
    }
    if (availableHeight < h) {
        w = w * availableHeight / h;
        h = availableHeight;
    }
    return {w, h};
}

void SetRect(float rect[4], float x0, float y0, float width, float height) {
    rect[0] = x0, rect[1] = y0, rect[2] = x0 + width, rect[3] = y0 + height;
}

void BuildImage(const FrameMsgHdr& hdr, CtlImgState* state, const FrameBuildContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const uint32_t style = FrameTestStyles(frameId, 0xFFFFFFFF);
    FrameUpdateLayout(frameId);
    if (!FrameIsValid(frameId))
        return;
    const float cw = msg.width, ch = msg.height;
    const float iw = state->m_shownSize.x, ih = state->m_shownSize.y;
    const Vec2 S = state->m_textureSize;
    Vec2 texPos = state->m_texturePosition;
    Vec2 texSize = S;
    float quad[4] = {0, 0, cw, ch};
    float* image = state->m_imageRect;
    SetRect(image, 0, 0, cw, ch);
    // The aspects need a picture and a client with area; without one the region is stretched.
    const bool keepsAspect = style & (CTL_IMG_STYLE_COVER | CTL_IMG_STYLE_COVER_TOPLEFT | CTL_IMG_STYLE_FIT);
    if (keepsAspect && cw > 0 && ch > 0 && iw > 0 && ih > 0) {
        const float ca = cw / ch, ia = iw / ih;
        if (style & (CTL_IMG_STYLE_COVER | CTL_IMG_STYLE_COVER_TOPLEFT)) {
            // The part (a, b) of the picture that shows; the quad covers the client.
            const float a = ca <= ia ? ca / ia : 1, b = ca <= ia ? 1 : ia / ca;
            const float width = cw / a, height = ch / b;
            texSize = {S.x * a, S.y * b};
            if (style & CTL_IMG_STYLE_COVER) {
                texPos = {texPos.x + S.x / 2 * (1 - a), texPos.y + S.y / 2 * (1 - b)};
                SetRect(image, (cw - width) / 2, (ch - height) / 2, width, height);
            } else {
                // The picture's top-left corner on the client's: y grows upwards, so the
                // overflow lies below the client.
                SetRect(image, 0, ch - height, width, height);
            }
        } else {
            const float sx = ca <= ia ? 1 : ia / ca, sy = ca <= ia ? ca / ia : 1;
            SetRect(image, cw / 2 * (1 - sx), ch / 2 * (1 - sy), cw * sx, ch * sy);
            for (int i = 0; i < 4; ++i)
                quad[i] = image[i];
        }
    }

    HGrModel model = nullptr;
    FrameSetContentTexture(frameId, quad, state->m_material, texSize, texPos, IMAGE_LAYER, &model);
    for (unsigned i = 0; i < state->m_transforms.Count(); ++i) {
        const CtlImgTextureTransform& transform = state->m_transforms[i];
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformMultiplyRows(GR_TRANSFORM_TEXTURE, transform.rows[0], transform.rows[1], transform.rows[2]);
        GrModelSetTextureTransform(model, transform.number);
    }
    // The layer keeps its own reference.
    HandleClose(model);
}

void PictureToClient(const CtlImgState& state, Vec2* point) {
    const float* r = state.m_imageRect;
    *point = {r[0] + point->x * (r[2] - r[0]), r[1] + (1 - point->y) * (r[3] - r[1])};
}

void ClientToPicture(const CtlImgState& state, Vec2* point) {
    const float* r = state.m_imageRect;
    const float width = r[2] - r[0], height = r[3] - r[1];
    if (width == 0 || height == 0) {
        *point = {0, 0};
        return;
    }
    *point = {(point->x - r[0]) / width, 1 - (point->y - r[1]) / height};
}

}  // namespace

uint32_t CtlImageListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!obj");
        CtlImageListState* state = new CtlImageListState;
        *hdr.param = (uintptr_t)state;
        if (const CtlImageListImage* image = (const CtlImageListImage*)*(const uintptr_t*)wparam)
            SetImage(state, *image);
        ClearMouseFlags(frameId);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        CtlImageListState* state = (CtlImageListState*)*hdr.param;
        CTL_CHECK(state, "obj");
        HandleCloseOptional(state->m_imageList);
        delete state;
        *hdr.param = 0;
        return 0;
    }
    default: {
        // The class-wide messages carry no param word.
        CtlImageListState* state = hdr.param ? (CtlImageListState*)*hdr.param : nullptr;
        if (!state)
            break;
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if (msg.layers & IMAGE_LAYER_MASK && HasImage(*state)) {
                const float rect[4] = {0, 0, msg.width, msg.height};
                FrameSetContentImage(frameId, rect, state->m_imageList, (uint32_t)state->m_imageIndex, IMAGE_LAYER,
                                     nullptr);
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            *msg.size = HasImage(*state) ? FrameImageListGetDims(state->m_imageList) : Vec2{0, 0};
            return 0;
        }
        case FRAME_MSG_MOUSE_HOVER:
        case FRAME_MSG_MOUSE_DOWN:
        case FRAME_MSG_DRAG_END:
            if (!NotifyMouse(hdr, wparam))
                return 0;
            break;
        case CTL_IMAGE_LIST_MSG_GET_IMAGE: {
            CtlImageListImage* image = (CtlImageListImage*)lparam;
            CTL_CHECK(image, "image");
            image->imageList = state->m_imageList ? (HFrameImageList)HandleDuplicate(state->m_imageList) : nullptr;
            image->imageIndex = state->m_imageIndex;
            return 0;
        }
        case CTL_IMAGE_LIST_MSG_GET_INDEX:
            CTL_CHECK(lparam, "imageIndex");
            *(int32_t*)lparam = state->m_imageIndex;
            return 0;
        case CTL_IMAGE_LIST_MSG_SET_INDEX:
            CTL_CHECK(state->m_imageList, "m_imageList");
            state->m_imageIndex = (int32_t)wparam;
            FrameInvalidateLayers(frameId, IMAGE_LAYER_MASK);
            return 0;
        case CTL_IMAGE_LIST_MSG_SET_IMAGE:
            CTL_CHECK(wparam, "image");
            SetImage(state, *(const CtlImageListImage*)wparam);
            FrameInvalidateLayers(frameId, IMAGE_LAYER_MASK);
            return 0;
        default:
            break;
        }
        break;
    }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void CtlImageListGetImage(uint32_t frameId, HFrameImageList* imageList, int32_t* imageIndex) {
    CtlImageListImage image = {nullptr, -1};
    FrameSendMessage(frameId, CTL_IMAGE_LIST_MSG_GET_IMAGE, 0, (uintptr_t)&image);
    if (imageList)
        *imageList = image.imageList;
    else
        HandleCloseOptional(image.imageList);
    if (imageIndex)
        *imageIndex = image.imageIndex;
}

int32_t CtlImageListGetIndex(uint32_t frameId) {
    int32_t index = -1;
    FrameSendMessage(frameId, CTL_IMAGE_LIST_MSG_GET_INDEX, 0, (uintptr_t)&index);
    return index;
}

uint32_t CtlImgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!obj");
        CtlImgState* state = new CtlImgState;
        *hdr.param = (uintptr_t)state;
        if (const CtlImgTexture* texture = (const CtlImgTexture*)*(const uintptr_t*)wparam)
            SetTexture(frameId, state, *texture);
        if (!FrameIsValid(frameId))
            return 0;
        ClearMouseFlags(frameId);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        CtlImgState* state = (CtlImgState*)*hdr.param;
        CTL_CHECK(state, "obj");
        HandleCloseOptional(state->m_material);
        delete state;
        *hdr.param = 0;
        return 0;
    }
    default: {
        // The class-wide messages carry no param word.
        CtlImgState* state = hdr.param ? (CtlImgState*)*hdr.param : nullptr;
        if (!state)
            break;
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if (msg.layers & IMAGE_LAYER_MASK && state->m_material) {
                BuildImage(hdr, state, msg);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            *msg.size = state->m_material ? MeasureImage(state->m_shownSize, msg.width, msg.height) : Vec2{0, 0};
            return 0;
        }
        case FRAME_MSG_MOUSE_HOVER:
        case FRAME_MSG_MOUSE_DOWN:
        case FRAME_MSG_DRAG_END:
            if (!NotifyMouse(hdr, wparam))
                return 0;
            break;
        case CTL_IMG_MSG_PICTURE_TO_CLIENT:
            CTL_CHECK(wparam, "point");
            PictureToClient(*state, (Vec2*)wparam);
            return 0;
        case CTL_IMG_MSG_CLIENT_TO_PICTURE:
            CTL_CHECK(wparam, "point");
            ClientToPicture(*state, (Vec2*)wparam);
            return 0;
        case CTL_IMG_MSG_SET_TEXTURE:
            CTL_CHECK(wparam, "texture");
            SetTexture(frameId, state, *(const CtlImgTexture*)wparam);
            return 0;
        case CTL_IMG_MSG_SET_TEXTURE_TRANSFORMS: {
            const CtlImgTextureTransforms* transforms = (const CtlImgTextureTransforms*)wparam;
            CTL_CHECK(transforms, "transforms");
            CTL_CHECK(!transforms->count || transforms->records, "records");
            state->m_transforms.Clear();
            state->m_transforms.Add(transforms->records, transforms->count);
            FrameInvalidate(frameId);
            return 0;
        }
        default:
            break;
        }
        break;
    }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void CtlImgSetTexture(uint32_t frameId, HGrMaterial material, Vec2 shownSize, Vec2 textureSize,
                      Vec2 texturePosition) {
    const CtlImgTexture texture = {material, textureSize, texturePosition, shownSize};
    FrameSendMessage(frameId, CTL_IMG_MSG_SET_TEXTURE, (uintptr_t)&texture, 0);
}

void CtlImgSetTextureTransforms(uint32_t frameId, uint32_t count, const CtlImgTextureTransform* records) {
    const CtlImgTextureTransforms transforms = {count, records};
    FrameSendMessage(frameId, CTL_IMG_MSG_SET_TEXTURE_TRANSFORMS, (uintptr_t)&transforms, 0);
}

Vec2 CtlImgPictureToClient(uint32_t frameId, Vec2 fraction) {
    FrameSendMessage(frameId, CTL_IMG_MSG_PICTURE_TO_CLIENT, (uintptr_t)&fraction, 0);
    return fraction;
}

Vec2 CtlImgClientToPicture(uint32_t frameId, Vec2 point) {
    FrameSendMessage(frameId, CTL_IMG_MSG_CLIENT_TO_PICTURE, (uintptr_t)&point, 0);
    return point;
}
