#include "Client/Ui/Controls/UiCtlFrame.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/Fnt/FntConvert.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"

namespace {

enum : uint32_t {
    LAYER_BODY = 0,
    LAYER_ART = 1,
    LAYER_CLOSE = 2,
};

constexpr float CLOSE_SIZE = 16;
constexpr unsigned CLOSE_IMAGES = 8;

// Where each look puts its close button: the box's distance from the high-x and the high-y
// side.
constexpr Vec2 TIP_CLOSE_INSET = {4, 4};
constexpr Vec2 HINT_CLOSE_INSET = {2, 10};

HFrameImageList s_closeImgList;
HFrameImageList s_closeStandardImgList;
HFrameImageList s_closeWarningImgList;
HFrameImageList s_closeSecondImgList;

bool HasClose(const FrameMsgHdr& hdr) {
    // One bit for both looks.
    static_assert(UI_CTL_TIP_FRAME_CLOSE == UI_CTL_HINT_CLOSE, "close flags");
    return (hdr.flags & UI_CTL_TIP_FRAME_CLOSE) != 0;
}

// The close box in a frame of size whose low corner is at (x0, y0).
void CloseBox(Vec2 inset, float x0, float y0, const Vec2& size, float box[4]) {
    box[2] = x0 + size.x - inset.x;
    box[3] = y0 + size.y - inset.y;
    box[0] = box[2] - CLOSE_SIZE;
    box[1] = box[3] - CLOSE_SIZE;
}

bool InCloseBox(Vec2 inset, const Vec2& p, const Vec2& size) {
    float box[4];
    CloseBox(inset, 0, 0, size, box);
    return p.x >= box[0] && p.x < box[2] && p.y >= box[1] && p.y < box[3];
}

// The close element's state: hot, and pressed while hot.
void CloseState(uint32_t frameId, bool* hot, bool* pressed) {
    uint32_t click = 0, track = 0;
    FrameNcGetElements(frameId, &click, &track);
    *hot = track == FRAME_HIT_CLOSE;
    *pressed = *hot && click == FRAME_HIT_CLOSE;
}

void SetCloseImage(uint32_t frameId, Vec2 inset, const float frameRect[4], HFrameImageList list, uint32_t image) {
    float box[4];
    CloseBox(inset, frameRect[0], frameRect[1], {frameRect[2] - frameRect[0], frameRect[3] - frameRect[1]}, box);
    FrameSetContentImage(frameId, box, list, image, LAYER_CLOSE, nullptr);
}

HFrameImageList LoadCloseImages(uint32_t fileId, Coord2u artDims, unsigned count) {
    return UiCtlArtImageList(fileId, {16, 16}, artDims, count);
}

void ArtGrid(uint32_t frameId, const float rect[4], uint32_t fileId, uint32_t layer, uint32_t color = 0,
             Coord2u artSize = {32, 32}) {
    UiCtlArtGridTinted(frameId, rect, fileId, artSize, layer, color);
}

// The hit test and the close element's redraw the two looks share.
bool CloseElementMsg(const FrameMsgHdr& hdr, Vec2 inset, uintptr_t wparam) {
    if (hdr.msgId == FRAME_MSG_HIT_TEST) {
        const FrameHitTestMsg& hit = *(const FrameHitTestMsg*)wparam;
        if (HasClose(hdr) && InCloseBox(inset, hit.point, hit.size)) {
            *hit.result = FRAME_HIT_CLOSE;
            return true;
        }
    } else if (hdr.msgId == FRAME_MSG_NONCLIENT_STATE) {
        if (((const FrameNcStateMsg*)wparam)->changedMask & (1u << FRAME_HIT_CLOSE))
            FrameInvalidateLayers(hdr.frameId, 1u << LAYER_CLOSE);
    }
    return false;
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
    if (msg.layers & (1u << LAYER_ART))
        ArtGrid(frameId, r, tinted ? UI_CTL_TIP_FRAME_ART_TINTED : UI_CTL_TIP_FRAME_ART, LAYER_ART);
    if ((msg.layers & (1u << LAYER_CLOSE)) && HasClose(hdr) && s_closeImgList) {
        bool hot, pressed;
        CloseState(frameId, &hot, &pressed);
        SetCloseImage(frameId, TIP_CLOSE_INSET, r, s_closeImgList, pressed ? 2 : hot ? 1 : 0);
    }
}

void BuildHintContent(const FrameMsgHdr& hdr, const FrameBuildContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const float* r = msg.frameRect;
    const bool warning = hdr.flags & UI_CTL_HINT_WARNING;
    const bool second = !warning && (hdr.flags & UI_CTL_HINT_SECOND_KIND);
    if (msg.layers & (1u << LAYER_ART))
        ArtGrid(frameId, r, warning ? UI_CTL_HINT_ART_WARNING : second ? UI_CTL_HINT_ART_SECOND : UI_CTL_HINT_ART,
                LAYER_ART);
    HFrameImageList list = warning ? s_closeWarningImgList : second ? s_closeSecondImgList : s_closeStandardImgList;
    if ((msg.layers & (1u << LAYER_CLOSE)) && HasClose(hdr) && list) {
        bool hot, pressed;
        CloseState(frameId, &hot, &pressed);
        SetCloseImage(frameId, HINT_CLOSE_INSET, r, list, hot || pressed ? 1 : 0);
    }
}

}  // namespace

uint32_t UiCtlTipFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;
    case FRAME_MSG_CLASS_REGISTER: {
        ASSERT(!s_closeImgList);
        s_closeImgList = LoadCloseImages(UI_CTL_TIP_FRAME_ART_CLOSE, {128, 16}, CLOSE_IMAGES);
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
    case FRAME_MSG_HIT_TEST:
    case FRAME_MSG_NONCLIENT_STATE:
        if (CloseElementMsg(hdr, TIP_CLOSE_INSET, wparam))
            return 0;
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

uint32_t UiCtlHintProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;
    case FRAME_MSG_CLASS_REGISTER:
        ASSERT(!s_closeStandardImgList);
        ASSERT(!s_closeWarningImgList);
        ASSERT(!s_closeSecondImgList);
        s_closeStandardImgList = LoadCloseImages(UI_CTL_HINT_ART_CLOSE, {32, 16}, 2);
        s_closeWarningImgList = LoadCloseImages(UI_CTL_HINT_ART_CLOSE_WARNING, {32, 16}, 2);
        s_closeSecondImgList = LoadCloseImages(UI_CTL_HINT_ART_CLOSE_WARNING, {32, 16}, 2);
        return 0;
    case FRAME_MSG_CLASS_UNREGISTER:
        for (HFrameImageList* list : {&s_closeStandardImgList, &s_closeWarningImgList, &s_closeSecondImgList}) {
            HandleCloseOptional(*list);
            *list = nullptr;
        }
        return 0;
    case FRAME_MSG_BUILD_CONTENT:
        BuildHintContent(hdr, *(const FrameBuildContentMsg*)wparam);
        break;
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {10, 12, 10, HasClose(hdr) ? 26.0f : 12.0f};
        return 0;
    case FRAME_MSG_HIT_TEST:
    case FRAME_MSG_NONCLIENT_STATE:
        if (CloseElementMsg(hdr, HINT_CLOSE_INSET, wparam))
            return 0;
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlPanelArt(uint32_t classFlags) {
    if (classFlags & UI_CTL_PANEL_OVERLAY)
        return UI_CTL_PANEL_ART_OVERLAY;
    if (classFlags & UI_CTL_PANEL_FRAMED)
        return UI_CTL_PANEL_ART_FRAMED;
    if (classFlags & UI_CTL_PANEL_KIND_2)
        return UI_CTL_PANEL_ART_2;
    if (classFlags & UI_CTL_PANEL_KIND_4)
        return UI_CTL_PANEL_ART_4;
    if (classFlags & UI_CTL_PANEL_KIND_10)
        return UI_CTL_PANEL_ART_10;
    return UI_CTL_PANEL_ART;
}

uint32_t UiCtlPanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t flags = hdr.flags & ~CLASS_FLAG_DISPATCHABLE;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        const uint32_t layer = flags & UI_CTL_PANEL_OVERLAY ? 9 : 0;
        if (msg.layers & (1u << layer))
            ArtGrid(hdr.frameId, msg.frameRect, UiCtlPanelArt(flags), layer,
                    flags & UI_CTL_PANEL_FAINT ? 0x80FFFFFF : 0);
        break;
    }
    case FRAME_MSG_GET_BORDERS:
        if (flags & UI_CTL_PANEL_OVERLAY)
            break;
        *(FrameBorders*)lparam = flags & UI_CTL_PANEL_FRAMED ? FrameBorders{4, 9, 4, 10} : FrameBorders{6, 4, 6, 4};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlTextPanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    constexpr uint32_t LAYER_PANEL = 2;
    constexpr int32_t TEXT_STYLE = 8;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_CREATE: {
        // The engine text below has made its state by now.
        const uint32_t white = 0xFFFFFFFF;
        FrameSendMessage(hdr.frameId, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&white, 0);
        FrameSendMessage(hdr.frameId, CTL_TEXT_MSG_SET_EFFECTS, GR_FONT_SHADOW, 0);
        FrameSetTextStyle(hdr.frameId, TEXT_STYLE);
        break;
    }
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & (1u << LAYER_PANEL))
            ArtGrid(hdr.frameId, msg.frameRect, UI_CTL_TEXT_PANEL_ART, LAYER_PANEL, 0, {512, 32});
        break;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {12, 8, 12, 8};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlTabPanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            ArtGrid(hdr.frameId, msg.frameRect, UI_CTL_TAB_PANEL_ART, 0);
        break;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {8, 8, 8, 12};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
