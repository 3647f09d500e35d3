#include "Client/Ui/Controls/UiCtlFrame.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"

namespace {

enum : uint32_t {
    LAYER_BODY = 0,
    LAYER_ART = 1,
    LAYER_CLOSE = 2,
};

constexpr float CLOSE_SIZE = 16;
constexpr float CLOSE_INSET = 4;  // from the high-x and high-y corner
constexpr unsigned CLOSE_IMAGES = 8;

HFrameImageList s_closeImgList;

bool HasClose(const FrameMsgHdr& hdr) {
    return (hdr.flags & UI_CTL_TIP_FRAME_CLOSE) != 0;
}

bool InCloseBox(const Vec2& p, const Vec2& size) {
    const float x1 = size.x - CLOSE_INSET, y1 = size.y - CLOSE_INSET;
    return p.x >= x1 - CLOSE_SIZE && p.x < x1 && p.y >= y1 - CLOSE_SIZE && p.y < y1;
}

void BuildContent(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const float* r = msg.frameRect;
    const uint32_t color = (uint32_t)*hdr.param;
    const bool tinted = (color >> 24) != 0;
    if ((msg.layers & (1u << LAYER_BODY)) && tinted) {
        const float body[4] = {r[0] + 2, r[1] + 2, r[2] - 2, r[3] - 2};
        CtlSetContentColor(frameId, body, color, LAYER_BODY, nullptr);
    }
    if (msg.layers & (1u << LAYER_ART)) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, tinted ? UI_CTL_TIP_FRAME_ART_TINTED : UI_CTL_TIP_FRAME_ART);
        FrameSetContentArtGrid(frameId, r, path, {32, 32}, GR_TEXOP_BLEND, 0, LAYER_ART, nullptr);
    }
    if ((msg.layers & (1u << LAYER_CLOSE)) && HasClose(hdr) && s_closeImgList) {
        uint32_t click = 0, track = 0;
        FrameNcGetElements(frameId, &click, &track);
        uint32_t image = 0;
        if (track == FRAME_HIT_CLOSE)
            image = click == FRAME_HIT_CLOSE ? 2 : 1;
        const float x1 = r[2] - CLOSE_INSET, y1 = r[3] - CLOSE_INSET;
        const float box[4] = {x1 - CLOSE_SIZE, y1 - CLOSE_SIZE, x1, y1};
        FrameSetContentImage(frameId, box, s_closeImgList, image, LAYER_CLOSE, nullptr);
    }
}

}  // namespace

uint32_t UiCtlTipFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;
    case FRAME_MSG_CLASS_REGISTER: {
        ASSERT(!s_closeImgList);
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, UI_CTL_TIP_FRAME_ART_CLOSE);
        s_closeImgList = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {16, 16}, {128, 16}, path, CLOSE_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_UNREGISTER:
        HandleCloseOptional(s_closeImgList);
        s_closeImgList = nullptr;
        return 0;
    case FRAME_MSG_BUILD_CONTENT:
        BuildContent(hdr, *(const FrameBuildContentMsg*)wparam);
        break;
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {7, 9, 7, HasClose(hdr) ? 20.0f : 9.0f};
        return 0;
    case FRAME_MSG_HIT_TEST: {
        const FrameHitTestMsg& hit = *(const FrameHitTestMsg*)wparam;
        if (HasClose(hdr) && InCloseBox(hit.point, hit.size)) {
            *hit.result = FRAME_HIT_CLOSE;
            return 0;
        }
        break;
    }
    case FRAME_MSG_NONCLIENT_STATE:
        if (((const FrameNcStateMsg*)wparam)->changedMask & (1u << FRAME_HIT_CLOSE))
            FrameInvalidateLayers(hdr.frameId, 1u << LAYER_CLOSE);
        break;
    case UI_CTL_TIP_FRAME_MSG_SET_COLOR: {
        const uint32_t color = *(const uint32_t*)wparam;
        if (*hdr.param != color) {
            *hdr.param = color;
            FrameInvalidate(hdr.frameId);
        }
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
