#include "Client/Ui/Controls/UiCtlBtn.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"

#include <algorithm>
#include <string.h>

namespace {

constexpr uint32_t TEXT_LAYER = 6;
constexpr unsigned CHECK_IMAGES = 6;

enum : uint32_t {
    CHECK_UP = 0,
    CHECK_PUSHED = 1,
    CHECK_CHECKED = 2,
    CHECK_PUSHED_CHECKED = 3,
    CHECK_DISABLED_CHECKED = 4,
    CHECK_DISABLED = 5,
};

// The styles that pick the first art family: the buttons a key clicks.
constexpr uint32_t FIRST_FAMILY_STYLES = CTL_BTN_STYLE_DEFAULT_KEY | CTL_BTN_STYLE_ENTER_KEY;

HFrameImageList s_btnCheckImageList;
HFrameImageList s_imageList;  // the expand button's

uint32_t ClassFlags(const FrameMsgHdr& hdr) {
    return hdr.flags & ~CLASS_FLAG_DISPATCHABLE;
}

bool IsDown(uint32_t frameId) {
    return CtlBtnIsChecked(frameId) || CtlBtnIsPushed(frameId);
}

void SetArtGrid(uint32_t frameId, const FrameRenderContentMsg& msg, uint32_t fileId, uint32_t texOp) {
    UiCtlArtGrid(frameId, msg.rect, fileId, {32, 32}, msg.layer, msg.model, texOp);
}

void RenderBackground(const FrameMsgHdr& hdr, const FrameRenderContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    SetArtGrid(frameId, msg, UiCtlBtnBackgroundArt(hdr.style, ClassFlags(hdr), FrameIsEnabled(frameId), IsDown(frameId)),
               GR_TEXOP_BLEND);
    if (FrameIsMouseOver(frameId))
        UiCtlBtnDrawHover(frameId, msg.rect, msg.layer);
}

void Shift(FrameBorders* borders, const FrameBorders& shift) {
    borders->left += shift.left;
    borders->bottom += shift.bottom;
    borders->right += shift.right;
    borders->top += shift.top;
}

void GetBorders(const FrameMsgHdr& hdr, FrameBorders* borders) {
    const bool checkBox = ClassFlags(hdr) & UI_CTL_BTN_CHECK_BOX;
    *borders = checkBox ? FrameBorders{6, 5, 8, 6} : FrameBorders{10, 11, 10, 9};
    if (IsDown(hdr.frameId)) {
        Shift(borders, checkBox ? FrameBorders{0, -1, 0, 1} : FrameBorders{1, -1, -1, 1});
    }
}

void RenderLabel(const FrameMsgHdr& hdr, const TextLayoutRequest& request) {
    // The engine's hidden phase of a blinking label shows greyed here.
    const bool grey = !FrameIsEnabled(hdr.frameId) || (request.userValue & 1);
    UiCtlRequestText(hdr.frameId, request, grey ? UI_CTL_TEXT_DISABLED : UI_CTL_TEXT_ENABLED, TEXT_LAYER);
}

}  // namespace

void UiCtlBtnDrawHover(uint32_t frameId, const float rect[4], uint32_t layer) {
    // The overlay brightens what lies below rather than covering it.
    UiCtlArtGrid(frameId, rect, UI_CTL_BTN_ART_HIGHLIGHT, {32, 32}, layer, nullptr, GR_TEXOP_MODULATE_2X);
}

uint32_t UiCtlBtnCheckImage(bool enabled, bool checked, bool pushed) {
    if (!enabled)
        return checked ? CHECK_DISABLED_CHECKED : CHECK_DISABLED;
    return (checked ? CHECK_CHECKED : CHECK_UP) + (pushed ? (uint32_t)CHECK_PUSHED : 0u);
}

uint32_t UiCtlBtnBackgroundArt(uint32_t style, uint32_t classFlags, bool enabled, bool down) {
    if (classFlags & UI_CTL_BTN_CHECK_BOX)
        return !enabled ? UI_CTL_BTN_ART_CHECK_DISABLED : down ? UI_CTL_BTN_ART_CHECK_DOWN : UI_CTL_BTN_ART_CHECK_UP;
    if (!enabled)
        return UI_CTL_BTN_ART_DISABLED;
    if (style & FIRST_FAMILY_STYLES)
        return down ? UI_CTL_BTN_ART_FIRST_DOWN : UI_CTL_BTN_ART_FIRST_UP;
    if (style & UI_CTL_BTN_STYLE_SECOND_FAMILY)
        return down ? UI_CTL_BTN_ART_SECOND_DOWN : UI_CTL_BTN_ART_SECOND_UP;
    return down ? UI_CTL_BTN_ART_DEFAULT_DOWN : UI_CTL_BTN_ART_DEFAULT_UP;
}

uint32_t UiCtlBtnProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlBtnProc;
        return 0;
    case FRAME_MSG_CLASS_REGISTER: {
        ASSERT(!s_btnCheckImageList);
        s_btnCheckImageList = UiCtlArtImageList(UI_CTL_BTN_ART_CHECK_IMAGES, {21, 21}, {128, 32}, CHECK_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_UNREGISTER:
        HandleCloseOptional(s_btnCheckImageList);
        s_btnCheckImageList = nullptr;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == CTL_BTN_PART_CHECK && (ClassFlags(hdr) & UI_CTL_BTN_CHECK_BOX)) {
            if (s_btnCheckImageList) {
                const uint32_t frameId = hdr.frameId;
                const uint32_t image = UiCtlBtnCheckImage(FrameIsEnabled(frameId), CtlBtnIsChecked(frameId),
                                                          CtlBtnIsPushed(frameId));
                FrameSetContentImage(frameId, msg.rect, s_btnCheckImageList, image, msg.layer, msg.model);
            }
            return 0;
        }
        if (msg.element == 0 && (hdr.style & CTL_BTN_STYLE_PUSHLIKE)) {
            RenderBackground(hdr, msg);
            return 0;
        }
        break;
    }
    case FRAME_MSG_GET_BORDERS:
        if (!(hdr.style & CTL_BTN_STYLE_PUSHLIKE))
            break;
        GetBorders(hdr, (FrameBorders*)lparam);
        return 0;
    case FRAME_MSG_MEASURE: {
        FrameDefProc(hdr, wparam, lparam);
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        const uint32_t flags = ClassFlags(hdr);
        const float minimum = flags & UI_CTL_BTN_MIN_WIDTH_100 ? 100.0f : flags & UI_CTL_BTN_MIN_WIDTH_120 ? 120.0f : 0;
        msg.size->x = std::max(msg.size->x, minimum);
        return 0;
    }
    case FRAME_MSG_MOUSE_HOVER:
        // The overlay is part of the background.
        FrameInvalidate(hdr.frameId);
        break;
    case CTL_BTN_MSG_RENDER_LABEL:
        RenderLabel(hdr, *(const TextLayoutRequest*)wparam);
        return 0;
    case CTL_BTN_MSG_GET_CHECK_METRICS:
        *(CtlBtnCheckMetrics*)lparam = {18.0f, 18.0f, 4.0f, CTL_BTN_IMAGE_OWN_SIZE, {0, 0, 0, 0}};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlBtnPushProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlBtnProc;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == 0) {
            if (CtlBtnIsPushed(frameId))
                SetArtGrid(frameId, msg, UI_CTL_BTN_ART_PUSH_PUSHED, GR_TEXOP_BLEND);
            else if (FrameIsMouseOver(frameId))
                SetArtGrid(frameId, msg, UI_CTL_BTN_ART_PUSH_HOVER, GR_TEXOP_BLEND);
            return 0;
        }
        if (msg.element == CTL_BTN_PART_CHECK) {
            if (CtlBtnIsChecked(frameId)) {
                char16_t path[FILE_ID_MAX_PATH];
                UiCtlArtPath(UI_CTL_BTN_ART_PUSH_CHECK_MARK, path);
                FrameSetContentArt(frameId, msg.rect, path, {64, 64}, {32, 0}, {32, 32}, GR_TEXOP_BLEND, 0,
                                   msg.layer, msg.model);
            }
            return 0;
        }
        break;
    }
    case FRAME_MSG_GET_BORDERS: {
        FrameBorders* borders = (FrameBorders*)lparam;
        *borders = {10, 10, 10, 10};
        if (CtlBtnIsPushed(frameId))
            Shift(borders, {2, -2, -2, 2});
        return 0;
    }
    case CTL_BTN_MSG_GET_CHECK_METRICS:
        *(CtlBtnCheckMetrics*)lparam = {32.0f, 32.0f, 8.0f, CTL_BTN_IMAGE_OWN_SIZE, {0, 0, 0, 0}};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlBtnExpandImage(bool checked, bool hot) {
    return (checked ? 2u : 0u) + (hot ? 1u : 0u);
}

uint32_t UiCtlBtnExpandProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.style |= CTL_BTN_STYLE_CHECKBOX | CTL_BTN_STYLE_CLICK_ON_PRESS;
        *create.baseProc = UiCtlBtnProc;
        return 0;
    }
    case FRAME_MSG_CLASS_REGISTER: {
        ASSERT(!s_imageList);
        s_imageList = UiCtlArtImageList(UI_CTL_BTN_ART_EXPAND_IMAGES, {16, 16}, {32, 32}, 4);
        return 0;
    }
    case FRAME_MSG_CLASS_UNREGISTER:
        ASSERT(s_imageList);
        HandleClose(s_imageList);
        s_imageList = nullptr;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        // No part reaches the button look: no check image, background or overlay.
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == 0 && s_imageList) {
            const uint32_t image = UiCtlBtnExpandImage(CtlBtnIsChecked(hdr.frameId), FrameIsMouseOver(hdr.frameId));
            FrameSetContentImage(hdr.frameId, msg.rect, s_imageList, image, msg.layer, msg.model);
        }
        return 0;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {0, 0, 0, 0};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

bool UiCtlBtnDiagIsInside(const UiCtlBtnDiagShape& shape, float x, float y, float w, float h) {
    struct Line {
        float slope, offset, sign;
    };
    static const Line LINES[4] = {{1, 0, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 0, -1}};
    if (w <= 0 || h <= 0)
        return false;
    const Line& line = LINES[shape.index >= 0 && shape.index < 4 ? shape.index : 0];
    const float s = y / h - (line.slope * (h / w) * (x / w) + line.offset - 2 * line.sign * (shape.bias - 0.5f));
    return line.sign < 0 ? s < 0 : s > 0;
}

uint32_t UiCtlBtnDiagProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlBtnProc;
        return 0;
    case FRAME_MSG_HIT_TEST_CLIENT: {
        const FrameHitTestMsg& hit = *(const FrameHitTestMsg*)wparam;
        UiCtlBtnDiagShape shape = {0, 0.5f};
        FrameSendMessage(hdr.frameId, UI_CTL_BTN_DIAG_MSG_GET_SHAPE, 0, (uintptr_t)&shape);
        if (!UiCtlBtnDiagIsInside(shape, hit.point.x, hit.point.y, hit.size.x, hit.size.y)) {
            *hit.result = FRAME_HIT_NONE;
            return 0;
        }
        break;
    }
    case CTL_BTN_MSG_GET_CHECK_METRICS: {
        FrameDefProc(hdr, wparam, lparam);
        CtlBtnCheckMetrics& metrics = *(CtlBtnCheckMetrics*)lparam;
        metrics.imagePlacement = CTL_BTN_IMAGE_STRETCH;
        memset(metrics.insets, 0, sizeof(metrics.insets));
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlBtnFramedCheckProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    constexpr uint32_t CHECK_STYLE = 0x280;  // filling the frame, sizing it
    constexpr uint32_t MOUSE_FLAGS_ENABLED = 17;
    const uint32_t frameId = hdr.frameId;
    const uint32_t check = frameId ? FrameGetChild(frameId, UI_CTL_BTN_FRAMED_CHECK_CHILD) : 0;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlTipFrameProc;
        return 0;
    case FRAME_MSG_CREATE: {
        const uint32_t child = FrameCreate(frameId, (hdr.style & ~0xFFFu) | CHECK_STYLE, UI_CTL_BTN_FRAMED_CHECK_CHILD,
                                           UiCtlBtnProc, *(const uintptr_t*)wparam, nullptr);
        FrameSetClassFlags(child, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
        return 0;
    }
    case FRAME_MSG_ENABLE: {
        const bool on = wparam != 0;
        for (uint32_t frame : {frameId, check}) {
            if (!frame)
                continue;
            if (on)
                FrameSetMouseFlags(frame, MOUSE_FLAGS_ENABLED, 0);
            else
                FrameSetMouseFlags(frame, 0, ~0u);
        }
        if (check)
            FrameEnable(check, on);
        break;
    }
    case FRAME_MSG_GET_BORDERS: {
        FrameDefProc(hdr, wparam, lparam);
        FrameBorders* borders = (FrameBorders*)lparam;
        Shift(borders, {-2, -2, -2, -2});
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        if (check) {
            *msg.size = FrameMeasure(check, {msg.width, msg.height});
            return 0;
        }
        break;
    }
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.frameId == check && n.code >= FRAME_NOTIFY_EX) {
            FrameNotify(frameId, n.code, n.data, n.param);
            return 0;
        }
        break;
    }
    default:
        if (hdr.msgId >= FRAME_MSG_EX && check)
            return FrameSendMessage(check, hdr.msgId, wparam, lparam);
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlBtnTabProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;
    case FRAME_MSG_RENDER_CONTENT:
        // The tab is its art alone: no check image, no background of the button's.
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            UiCtlArtGrid(frameId, msg.frameRect,
                         CtlBtnIsChecked(frameId) ? UI_CTL_BTN_ART_TAB_CHECKED : UI_CTL_BTN_ART_TAB_UNCHECKED, {32, 32},
                         0, nullptr);
        break;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = CtlBtnIsChecked(frameId) ? FrameBorders{16, 4, 16, 12} : FrameBorders{16, 2, 16, 14};
        return 0;
    case CTL_BTN_MSG_RENDER_LABEL:
        UiCtlRequestText(frameId, *(const TextLayoutRequest*)wparam,
                         FrameIsEnabled(frameId) ? UI_CTL_TEXT_ENABLED : UI_CTL_TEXT_DISABLED, TEXT_LAYER);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
