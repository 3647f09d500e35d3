#include "Client/Ui/Controls/UiCtlList.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/UiArt.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Frame/FrTouch.h"
#include "Engine/Gr/Fnt/FntConvert.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"

namespace {

constexpr uint32_t TEXT_LIST = 0xFFF0F0F0;
constexpr uint32_t TEXT_SELECTED = 0xFFFFEAB8;

// The mouse flags a mobile scroll bar goes without: it is dragged by touch alone.
constexpr uint32_t MOBILE_SCROLL_MOUSE_FLAGS = 5;

uint32_t s_lookMode;
HFrameImageList s_arrowLists[2];  // vertical, horizontal

bool Mobile() {
    return UiCtlTestLookMode(UI_CTL_LOOK_MODE_MOBILE);
}

// Item and box texts: shadowed, centred vertically, in the layer the engine asked for.
void Text(uint32_t frameId, const TextLayoutRequest& request, uint32_t color) {
    TextLayoutRequest shadowed = request;
    shadowed.layoutFlags |= FRAME_TEXT_MIDDLE;
    shadowed.fontEffects |= GR_FONT_SHADOW;
    UiCtlRequestText(frameId, shadowed, color, FRAME_CONTENT_TEXT_LAYER);
}

// ---- Scroll bar

void RenderScroll(const FrameMsgHdr& hdr, const FrameRenderContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const unsigned orientation = hdr.style & CTL_SCROLL_STYLE_HORIZONTAL ? 1 : 0;
    const bool mobile = Mobile();
    switch (msg.element) {
    case CTL_SCROLL_PART_NEXT_BUTTON:
    case CTL_SCROLL_PART_PREV_BUTTON: {
        int32_t pressed = CTL_SCROLL_ELEMENT_NONE;
        FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_ELEMENT, 0, (uintptr_t)&pressed);
        if (s_arrowLists[orientation])
            FrameSetContentImage(frameId, msg.rect, s_arrowLists[orientation],
                                 UiCtlScrollArrowImage(msg.element, pressed == (int32_t)msg.element), msg.layer,
                                 msg.model);
        break;
    }
    case CTL_SCROLL_PART_TRACK: {
        char16_t path[FILE_ID_MAX_PATH];
        if (mobile) {
            const float margins[2][4] = {{0, 3, 0, 4}, {3, 0, 4, 0}};
            UiCtlArtPath(UI_CTL_SCROLL_ART_TRACK_MOBILE + orientation, path);
            FrameSetContentArtGridEx(frameId, msg.rect, margins[orientation], path, {8, 8}, GR_TEXOP_BLEND, 0,
                                     msg.layer, msg.model);
        } else {
            UiCtlArtPath(UI_CTL_SCROLL_ART_TRACK + orientation, path);
            FrameSetContentArt(frameId, msg.rect, path, {16, 16}, {0, 0}, {16, 16}, GR_TEXOP_BLEND, 0, msg.layer,
                               msg.model);
        }
        break;
    }
    case CTL_SCROLL_PART_THUMB:
        if (mobile) {
            const float margins[2][4] = {{0, 3, 0, 4}, {3, 0, 4, 0}};
            char16_t path[FILE_ID_MAX_PATH];
            UiCtlArtPath(UI_CTL_SCROLL_ART_THUMB_MOBILE + orientation, path);
            FrameSetContentArtGridEx(frameId, msg.rect, margins[orientation], path, {8, 8}, GR_TEXOP_BLEND, 0,
                                     msg.layer, msg.model);
        } else {
            UiCtlArtGrid(frameId, msg.rect, UI_CTL_SCROLL_ART_THUMB + orientation, {16, 16}, msg.layer, msg.model);
        }
        break;
    default:
        break;
    }
}

// ---- Drop list

constexpr FrameBorders DROP_LIST_BORDERS = {14, 9, 36, 11};
constexpr float DROP_LIST_HOVER_INSET = 3;
// The share of the arrow border the gamepad's pointer stands in from the high-x edge.
constexpr float DROP_LIST_ARROW_POINT = 0.85f;

void RenderDropList(uint32_t frameId, const FrameRenderContentMsg& msg) {
    const uint32_t art = !FrameIsEnabled(frameId)     ? UI_CTL_DROP_LIST_ART_DISABLED
                         : CtlDropListIsOpen(frameId) ? UI_CTL_DROP_LIST_ART_OPEN
                                                      : UI_CTL_DROP_LIST_ART_ENABLED;
    UiCtlArtGrid(frameId, msg.rect, art, {128, 32}, msg.layer, msg.model);
    if (FrameIsMouseOver(frameId)) {
        const float* r = msg.rect;
        const float d = DROP_LIST_HOVER_INSET;
        const float inset[4] = {r[0] + d, r[1] + d, r[2] - d, r[3] - d};
        UiCtlBtnDrawHover(frameId, inset, msg.layer);
    }
}

}  // namespace

void UiCtlSetLookMode(uint32_t set, uint32_t clear) {
    s_lookMode = set | (s_lookMode & ~clear);
}

bool UiCtlTestLookMode(uint32_t bits) {
    return (s_lookMode & bits) == bits;
}

uint32_t UiCtlViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = CtlViewProc;
        // Thin bars laid over the page in the touch layout.
        if (Mobile())
            *create.baseFlags |= 1;
        return 0;
    }
    case CTL_VIEW_MSG_GET_SCROLL_PROC:
        *(FrameProc*)lparam = UiCtlScrollProc;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlScrollArrowImage(uint32_t part, bool pressed) {
    if (part == CTL_SCROLL_PART_NEXT_BUTTON)
        return pressed ? 3 : 1;
    return pressed ? 2 : 0;
}

uint32_t UiCtlScrollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlScrollProc;
        return 0;
    case FRAME_MSG_CLASS_REGISTER:
        for (unsigned i = 0; i < 2; ++i) {
            ASSERT(!s_arrowLists[i]);
            s_arrowLists[i] = UiCtlArtImageList(UI_CTL_SCROLL_ART_ARROWS + i, {16, 16}, {64, 16}, 4);
        }
        return 0;
    case FRAME_MSG_CLASS_UNREGISTER:
        for (HFrameImageList& list : s_arrowLists) {
            HandleCloseOptional(list);
            list = nullptr;
        }
        return 0;
    case FRAME_MSG_CREATE:
        if (Mobile()) {
            FrameSetMouseFlags(hdr.frameId, 0, MOBILE_SCROLL_MOUSE_FLAGS);
            FrameSetTouchFlags(hdr.frameId, 0, ~0u);
        }
        break;
    case FRAME_MSG_RENDER_CONTENT:
        RenderScroll(hdr, *(const FrameRenderContentMsg*)wparam);
        return 0;
    case CTL_SCROLL_MSG_GET_METRICS:
        // The touch layout's bar is thin and has no arrows.
        *(CtlScrollMetrics*)lparam = Mobile() ? CtlScrollMetrics{8, -1} : CtlScrollMetrics{16, 16};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void UiCtlDropListGamepadPoint(float width, float height, float* x, float* y) {
    *x = width - DROP_LIST_ARROW_POINT * DROP_LIST_BORDERS.right;
    *y = (height - DROP_LIST_BORDERS.bottom - DROP_LIST_BORDERS.top) / 2;
}

uint32_t UiCtlDropListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDropListProc;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == 0) {
            RenderDropList(frameId, msg);
            return 0;
        }
        break;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = DROP_LIST_BORDERS;
        return 0;
    case FRAME_MSG_GAMEPAD_QUERY: {
        FrameGamepadQuery& query = *(FrameGamepadQuery*)lparam;
        const FrameBox box = FrameGetFrameRect(frameId);
        UiCtlDropListGamepadPoint(box.x1 - box.x0, box.y1 - box.y0, &query.x, &query.y);
        break;
    }
    case CTL_DROP_LIST_MSG_GET_POPUP_METRICS:
        *(CtlDropListPopupMetrics*)lparam = {UiCtlDropListPopupProc, 4.0f, -4.0f, 5.0f, -5.0f};
        return 0;
    case CTL_DROP_LIST_MSG_TEXT:
        Text(frameId, *(const TextLayoutRequest*)wparam,
             FrameIsEnabled(frameId) ? UI_CTL_TEXT_ENABLED : UI_CTL_TEXT_DISABLED);
        return 0;
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_HOVER:
        FrameInvalidate(frameId);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlDropListPopupProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlListProc;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == 0) {
            UiCtlArtGrid(hdr.frameId, msg.rect, UI_CTL_DROP_LIST_ART_POPUP, {32, 32}, msg.layer, msg.model);
            return 0;
        }
        break;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {4, 4, 4, 2};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlListProc;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == 1) {
            const float* r = msg.rect;
            // UiArtDrawHighlight grows the rect by 2 itself.
            const float row[4] = {r[0] - 1, r[1] + 1, r[2] + 3, r[3] - 1};
            UiArtDrawHighlight(frameId, row, msg.layer, true, false, msg.model);
            return 0;
        }
        break;
    }
    case CTL_LIST_MSG_GET_METRICS:
        *(CtlListMetrics*)lparam = {UiCtlScrollProc, 4.0f, 2.0f, 4.0f, 2.0f, 2.0f, 2.0f};
        return 0;
    case CTL_LIST_MSG_TEXT:
        Text(frameId, *(const TextLayoutRequest*)wparam, TEXT_LIST);
        return 0;
    case CTL_LIST_MSG_TEXT_DISABLED:
        Text(frameId, *(const TextLayoutRequest*)wparam, UI_CTL_TEXT_DISABLED);
        return 0;
    case CTL_LIST_MSG_TEXT_SELECTED:
        Text(frameId, *(const TextLayoutRequest*)wparam, TEXT_SELECTED);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlSliderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlSliderProc;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        const bool enabled = FrameIsEnabled(frameId);
        if (msg.element == CTL_SLIDER_PART_TRACK) {
            UiCtlArtGrid(frameId, msg.rect, enabled ? UI_CTL_SLIDER_ART_TRACK : UI_CTL_SLIDER_ART_TRACK_DISABLED,
                         {32, 16}, msg.layer, msg.model);
            return 0;
        }
        if (msg.element == CTL_SLIDER_PART_THUMB) {
            UiCtlArtGrid(frameId, msg.rect, enabled ? UI_CTL_SLIDER_ART_THUMB : UI_CTL_SLIDER_ART_THUMB_DISABLED,
                         {32, 32}, msg.layer, msg.model);
            return 0;
        }
        break;
    }
    case FRAME_MSG_ENABLE:
        FrameInvalidate(frameId);
        break;
    case CTL_SLIDER_MSG_GET_METRICS:
        // A track 16 high under a 32 by 32 thumb.
        *(CtlSliderMetrics*)wparam = {32.0f, 32.0f, 16.0f};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlPageProc;
        return 0;
    case CTL_PAGE_MSG_GET_METRICS:
        // A single tab gets no looks of its own.
        *(CtlPageMetrics*)lparam = wparam == 0
                                       ? CtlPageMetrics{UiCtlTabPanelProc, UiCtlBtnTabProc, 8.0f, 0, -2.0f, 26.0f, 0}
                                       : CtlPageMetrics{};
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    constexpr int32_t TEXT_STYLE = 8;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_CREATE:
        FrameSetTextStyle(hdr.frameId, TEXT_STYLE);
        break;
    case FRAME_MSG_GET_BORDERS:
        if (hdr.style & CTLTEXT_STYLE_MIDDLE) {
            const float half = FrameGetFontHeight(hdr.frameId) / 2;
            *(FrameBorders*)lparam = {0, half, 0, half};
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlTextSelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    constexpr uint32_t LAYER_HIGHLIGHT = 5;
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlTextSelectableProc;
        return 0;
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {1, 0, 1, 2};
        return 0;
    case CTL_TEXT_SEL_MSG_RENDER_TEXT:
    case CTL_TEXT_SEL_MSG_RENDER_NUMBER: {
        int32_t selected = 0;
        FrameSendMessage(frameId, CTL_TEXT_SEL_MSG_IS_SELECTED, 0, (uintptr_t)&selected);
        const uint32_t color = !FrameIsEnabled(frameId) ? UI_CTL_TEXT_DISABLED : selected ? TEXT_SELECTED : TEXT_LIST;
        Text(frameId, *(const TextLayoutRequest*)wparam, color);
        return 0;
    }
    case CTL_TEXT_SEL_MSG_RENDER_BACK: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & (1u << LAYER_HIGHLIGHT)) {
            int32_t selected = 0;
            FrameSendMessage(frameId, CTL_TEXT_SEL_MSG_IS_SELECTED, 0, (uintptr_t)&selected);
            UiArtDrawHighlight(frameId, msg.frameRect, LAYER_HIGHLIGHT, selected != 0,
                               FrameGetUnderMouse() == frameId, nullptr);
        }
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlSeparatorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    const float p = FrameGetUnitsPerPixel();
    const bool vertical = hdr.style & UI_CTL_SEPARATOR_STYLE_VERTICAL;
    const bool grid = hdr.style & UI_CTL_SEPARATOR_STYLE_GRID;
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        FrameSetMouseFlags(frameId, 0, ~0u);
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (!(msg.layers & 1))
            return 0;
        // A vertical separator is built lying down and turned upright.
        float rect[4] = {0, 0, msg.frameRect[2] - msg.frameRect[0], msg.frameRect[3] - msg.frameRect[1]};
        if (vertical)
            CtlProgressRectTranspose(rect);
        HGrModel model = nullptr;
        char16_t path[FILE_ID_MAX_PATH];
        if (grid) {
            const float groove[4] = {rect[0] - 7, rect[1], rect[2] + 8, rect[3]};
            const float margins[4] = {5, 0, 5, 0};
            UiCtlArtPath(UI_CTL_SEPARATOR_ART_GRID, path);
            FrameSetContentArtGridEx(frameId, groove, margins, path, {32, 16}, GR_TEXOP_BLEND, 0, 0, &model);
        } else {
            UiCtlArtPath(hdr.style & UI_CTL_SEPARATOR_STYLE_SECOND_LINE ? UI_CTL_SEPARATOR_ART_LINE_2
                                                                   : UI_CTL_SEPARATOR_ART_LINE,
                    path);
            FrameSetContentArt(frameId, rect, path, {32, 4}, {0, 0}, {32, 1}, GR_TEXOP_BLEND, 0, 0, &model);
        }
        if (model && vertical)
            CtlProgressRotateModels(1, &model);
        HandleCloseOptional(model);
        return 0;
    }
    case FRAME_MSG_GET_BORDERS:
        if (!grid)
            *(FrameBorders*)lparam = vertical ? FrameBorders{3 * p, 0, 3 * p, 0} : FrameBorders{0, 3 * p, 0, 4 * p};
        return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        const float thickness = grid ? 12 * p : p;
        *msg.size = vertical ? Vec2{thickness, msg.height} : Vec2{msg.width, thickness};
        return 0;
    }
    default:
        // Nothing of the default procedure: a separator takes no input.
        return 0;
    }
}
