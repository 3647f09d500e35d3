#include "Engine/Dialog/DlgMsg.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <algorithm>

namespace {

constexpr uint32_t SIZE_STYLES = FRAME_STYLE_SIZE_PARENT | FRAME_STYLE_SIZE_ANCESTOR;
constexpr uint32_t BTN_PUSH = 0x400000 | CTL_BTN_STYLE_PUSHLIKE | SIZE_STYLES;  // wide, push-like
constexpr uint32_t BTN_ENTER = BTN_PUSH | CTL_BTN_STYLE_DEFAULT_KEY;
constexpr uint32_t BTN_ESC = BTN_PUSH | CTL_BTN_STYLE_ESC_KEY;
constexpr uint32_t BTN_ENTER_ESC = BTN_ENTER | CTL_BTN_STYLE_ESC_KEY;
constexpr uint32_t CHECK_STYLES = CTL_BTN_STYLE_CHECKBOX | SIZE_STYLES;
constexpr uint32_t TEXT_STYLES = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | SIZE_STYLES;

// Buttons are placed from the right in this order, so 2 ends up rightmost.
constexpr uint32_t PLACE_ORDER[] = {DLG_MSG_CTL_BTN2, DLG_MSG_CTL_BTN5, DLG_MSG_CTL_BTN4, DLG_MSG_CTL_BTN6};

constexpr uint32_t BTN_FLAGS = FrameMargins::BOTTOM | FrameMargins::RIGHT | FrameMargins::CONSUME_H;
constexpr uint32_t ICON_FLAGS = FrameMargins::LEFT | FrameMargins::TOP | FrameMargins::CONSUME_H;
constexpr uint32_t CHECK_FLAGS = FrameMargins::BOTTOM | FrameMargins::LEFT | FrameMargins::CONSUME_V;
constexpr uint32_t TEXT_FLAGS = FrameMargins::LEFT | FrameMargins::TOP | FrameMargins::CONSUME_V;

constexpr float BTN_MIN_WIDTH = 120;
constexpr float ICON_SIZE = 56;
constexpr float MIN_WIDTH = 330;
constexpr float MIN_HEIGHT = 130;

HFrameImageList s_imageList;

void OnQuit(const EventHeader*, const void*) {
    HandleCloseOptional(s_imageList);
    s_imageList = nullptr;
}

uint32_t IconIndex(uint32_t style) {
    if (style & DLG_MSG_STYLE_ICON2)
        return 2;
    return style & DLG_MSG_STYLE_ICON0 ? 0 : 1;
}

struct ButtonMade {
    uint32_t code;
    uint32_t style;
};

// The buttons a style asks for, in creation order; returns their count.
unsigned ButtonSet(uint32_t style, ButtonMade out[3]) {
    const bool btn2 = style & DLG_MSG_STYLE_BTN2;
    if ((style & DLG_MSG_STYLE_BTN5) && btn2) {
        out[0] = {DLG_MSG_CTL_BTN5, BTN_ENTER};
        out[1] = {DLG_MSG_CTL_BTN2, BTN_ESC};
        return 2;
    }
    if ((style & DLG_MSG_STYLE_BTN6) && (style & DLG_MSG_STYLE_BTN4)) {
        out[0] = {DLG_MSG_CTL_BTN6, BTN_ENTER};
        if (!btn2) {
            out[1] = {DLG_MSG_CTL_BTN4, BTN_ESC};
            return 2;
        }
        out[1] = {DLG_MSG_CTL_BTN4, BTN_PUSH};
        out[2] = {DLG_MSG_CTL_BTN2, BTN_ESC};
        return 3;
    }
    out[0] = {style & DLG_MSG_STYLE_BTN5 ? (uint32_t)DLG_MSG_CTL_BTN5 : (uint32_t)DLG_MSG_CTL_BTN2, BTN_ENTER_ESC};
    return 1;
}

void Create(uint32_t frameId, uint32_t style, const char16_t* codedText) {
    const uint32_t icon = style & DLG_MSG_STYLE_ICON_MASK ? FrameCreate(frameId, 0, DLG_MSG_CTL_ICON, CtlImgProc, 0, nullptr)
                                                          : 0;
    const CtlViewFrameDesc page = {0, CtlTextMlProc, 0};
    const uint32_t text = FrameCreate(frameId, TEXT_STYLES, DLG_MSG_CTL_TEXT, CtlViewProc, (uintptr_t)&page, nullptr);
    ButtonMade buttons[3];
    const unsigned count = ButtonSet(style, buttons);
    for (unsigned i = 0; i < count; ++i)
        FrameCreate(frameId, buttons[i].style, buttons[i].code, CtlBtnProc, 0, nullptr);
    if (style & DLG_MSG_STYLE_BTN_CHECK)
        FrameCreate(frameId, CHECK_STYLES, DLG_MSG_CTL_CHECK, CtlBtnProc, 0, nullptr);
    if (codedText && text)
        CtlTextMlSetCodedText(text, codedText);
    if (s_imageList && icon) {
        CtlImgTexture texture = {};
        texture.material = FrameImageListGetImage(s_imageList, IconIndex(style), &texture.textureSize,
                                                  &texture.texturePosition);
        texture.shownSize = FrameImageListGetDims(s_imageList);
        FrameSendMessage(icon, CTL_IMG_MSG_SET_TEXTURE, (uintptr_t)&texture, 0);
        HandleCloseOptional(texture.material);
    }
}

void ApplySkin(uint32_t frameId) {
    DlgMsgSkin skin = {nullptr, nullptr};
    FrameSendMessage(frameId, DLG_MSG_MSG_GET_SKIN, 0, (uintptr_t)&skin);
    if (skin.btnProc)
        for (uint32_t code = DLG_MSG_CTL_BTN2; code <= DLG_MSG_CTL_BTN6; ++code)
            if (const uint32_t child = FrameGetChild(frameId, code))
                FrameSubclass(child, skin.btnProc, 0);
    if (skin.textProc)
        if (const uint32_t text = FrameGetChild(frameId, DLG_MSG_CTL_TEXT))
            FrameSubclass(text, skin.textProc, 0);
}

void Close(uint32_t frameId, uint32_t notifyCode, uintptr_t data) {
    FrameNotify(frameId, notifyCode, data, 0);
    if (FrameIsValid(frameId) && !FrameTestStyles(frameId, DLG_MSG_STYLE_KEEP_OPEN))
        FrameDestroy(frameId);
}

bool ChildNotify(uint32_t frameId, const FrameNotification& n) {
    switch (n.childCode) {
    case DLG_MSG_CTL_TEXT:
        if (n.code != CTL_TEXT_ML_NOTIFY_ANCHOR)
            return false;
        Close(frameId, DLG_MSG_NOTIFY_TEXT, n.data);
        return true;
    case DLG_MSG_CTL_BTN2:
    case DLG_MSG_CTL_BTN4:
    case DLG_MSG_CTL_BTN5:
    case DLG_MSG_CTL_BTN6: {
        if (n.code != CTL_BTN_NOTIFY_CLICKED)
            return false;
        const uint32_t code = n.childCode == DLG_MSG_CTL_BTN2   ? DLG_MSG_NOTIFY_BTN2
                              : n.childCode == DLG_MSG_CTL_BTN4 ? DLG_MSG_NOTIFY_BTN4
                              : n.childCode == DLG_MSG_CTL_BTN5 ? DLG_MSG_NOTIFY_BTN5
                                                                : DLG_MSG_NOTIFY_BTN6;
        Close(frameId, code, 0);
        return true;
    }
    case DLG_MSG_CTL_CHECK:
        if (n.code != CTL_BTN_NOTIFY_CHECKED && n.code != CTL_BTN_NOTIFY_UNCHECKED)
            return false;
        FrameNotify(frameId, DLG_MSG_NOTIFY_CHECK, n.code == CTL_BTN_NOTIFY_CHECKED ? 1 : 0, 0);
        return true;
    default:
        return false;
    }
}

// Layout and measure walk the same steps; the layout places the children and moves the
// margins, the measure only adds up what each step occupies.
struct Placer {
    bool measure;
    Vec2* occupied;

    void Place(uint32_t child, uint32_t flags, FrameBox* margins, FrameMarginsParams* params) const {
        if (measure)
            FrameMarginsAddOccupied(child, flags, margins, occupied, params);
        else
            FrameSetMargins(child, flags, margins, params);
    }
    void Remove(float distance, uint32_t flags, FrameBox* margins) const {
        if (measure)
            FrameMarginsRemoveEdge(distance, flags, margins, occupied);
        else
            FrameMarginsApplyEdge(distance, flags, margins);
    }
};

struct Occupied {
    Vec2 buttons, icon, check, edges, text;
};

void Arrange(uint32_t frameId, float width, float height, bool measure, Occupied* occ) {
    const uint32_t icon = FrameGetChild(frameId, DLG_MSG_CTL_ICON);
    const uint32_t check = FrameGetChild(frameId, DLG_MSG_CTL_CHECK);
    const uint32_t text = FrameGetChild(frameId, DLG_MSG_CTL_TEXT);

    FrameBox margins = {0, 0, width, height};
    float tallest = 0;
    for (uint32_t code : PLACE_ORDER) {
        const uint32_t button = FrameGetChild(frameId, code);
        if (!button)
            continue;
        FrameMarginsParams params = {FrameMarginsParams::INPUT_WIDTH_MAX, BTN_MIN_WIDTH, 0, {}, {}};
        if (measure) {
            const float before = occ->buttons.y;
            occ->buttons.y = 0;
            FrameMarginsAddOccupied(button, BTN_FLAGS, &margins, &occ->buttons, &params);
            occ->buttons.y = std::max(before, occ->buttons.y);
        } else {
            FrameSetMargins(button, BTN_FLAGS, &margins, &params);
            tallest = std::max(tallest, params.outSize.y);
        }
    }
    if (measure)
        tallest = occ->buttons.y;

    margins = {0, 0, width, height};
    FrameMarginsApplyEdge(tallest, FrameMargins::BOTTOM, &margins);

    if (icon) {
        const Placer placer = {measure, measure ? &occ->icon : nullptr};
        FrameMarginsParams params = {FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT, ICON_SIZE,
                                     ICON_SIZE, {}, {}};
        placer.Place(icon, ICON_FLAGS, &margins, &params);
        placer.Remove(10, FrameMargins::LEFT, &margins);
    }

    const Placer checkRow = {measure, measure ? &occ->check : nullptr};
    float gap = 14;
    if (check) {
        checkRow.Remove(10, FrameMargins::BOTTOM, &margins);
        checkRow.Place(check, CHECK_FLAGS, &margins, nullptr);
        gap = 16;
    }
    checkRow.Remove(gap, FrameMargins::BOTTOM, &margins);

    const Placer edges = {measure, measure ? &occ->edges : nullptr};
    edges.Remove(10, FrameMargins::TOP, &margins);
    if (icon)
        edges.Remove(20, FrameMargins::RIGHT, &margins);

    if (text) {
        const Placer placer = {measure, measure ? &occ->text : nullptr};
        placer.Place(text, TEXT_FLAGS, &margins, nullptr);
    }
}

Vec2 Measure(uint32_t frameId, uint32_t style, float availableHeight) {
    float base = style & DLG_MSG_STYLE_WIDE ? 560.f : 360.f;
    if (FrameGetChild(frameId, DLG_MSG_CTL_ICON))
        base += 40;
    Occupied occ = {};
    Arrange(frameId, base, availableHeight, true, &occ);
    const float width = std::max({occ.buttons.x, occ.check.x, occ.text.x + occ.edges.x + occ.icon.x});
    const float height = std::max(occ.icon.y, occ.text.y + occ.edges.y) + occ.check.y + occ.buttons.y;
    return {std::max(width, MIN_WIDTH), std::max(height, MIN_HEIGHT)};
}

uint32_t CheckBox(const FrameMsgHdr& hdr) {
    CTL_CHECK(hdr.style & DLG_MSG_STYLE_BTN_CHECK, "FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK)");
    return FrameGetChild(hdr.frameId, DLG_MSG_CTL_CHECK);
}

}  // namespace

uint32_t DlgMsgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = CtlDefDlgProc;
        *create.style |= FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;
        return 0;
    }
    case FRAME_MSG_CREATE:
        Create(frameId, hdr.style, wparam ? (const char16_t*)*(const uintptr_t*)wparam : nullptr);
        return 0;
    case FRAME_MSG_CREATED:
        ApplySkin(frameId);
        break;
    case FRAME_MSG_CHILD_NOTIFY:
        if (ChildNotify(frameId, *(const FrameNotification*)wparam))
            return 0;
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        Arrange(frameId, msg.clientWidth, msg.clientHeight, false, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = Measure(frameId, hdr.style, msg.height);
        return 0;
    }
    case DLG_MSG_MSG_GET_SKIN:
        return 0;
    case DLG_MSG_MSG_IS_CHECKED: {
        const uint32_t check = CheckBox(hdr);
        CTL_CHECK(lparam, "isChecked");
        *(int32_t*)lparam = check ? CtlBtnIsChecked(check) : 0;
        return 0;
    }
    case DLG_MSG_MSG_SET_TEXT:
        if (const uint32_t text = FrameGetChild(frameId, DLG_MSG_CTL_TEXT))
            CtlTextMlSetCodedText(text, (const char16_t*)wparam);
        FrameInvalidate(frameId);
        return 0;
    case DLG_MSG_MSG_SET_BTN2_TEXT:
        DlgMsgSetButtonText(frameId, DLG_MSG_CTL_BTN2, (const char16_t*)wparam);
        return 0;
    case DLG_MSG_MSG_SET_CHECKED:
        if (const uint32_t check = CheckBox(hdr))
            CtlBtnSetChecked(check, (int32_t)wparam);
        return 0;
    case DLG_MSG_MSG_SET_CHECK_TEXT:
        DlgMsgSetButtonText(frameId, DLG_MSG_CTL_CHECK, (const char16_t*)wparam);
        return 0;
    case DLG_MSG_MSG_SET_BTN4_TEXT:
        DlgMsgSetButtonText(frameId, DLG_MSG_CTL_BTN4, (const char16_t*)wparam);
        return 0;
    case DLG_MSG_MSG_SET_BTN5_TEXT:
        DlgMsgSetButtonText(frameId, DLG_MSG_CTL_BTN5, (const char16_t*)wparam);
        return 0;
    case DLG_MSG_MSG_SET_BTN6_TEXT:
        DlgMsgSetButtonText(frameId, DLG_MSG_CTL_BTN6, (const char16_t*)wparam);
        return 0;
    case DLG_MSG_MSG_SET_ICON:
        if (const uint32_t icon = FrameGetChild(frameId, DLG_MSG_CTL_ICON)) {
            FrameSendMessage(icon, CTL_IMG_MSG_SET_TEXTURE, wparam, 0);
            FrameInvalidate(frameId);
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void DlgMsgSetImageList(HFrameImageList imageList) {
    CTL_CHECK(imageList, "imageList");
    HFrameImageList previous = s_imageList;
    s_imageList = HandleDuplicate(imageList);
    HandleCloseOptional(previous);
    EventRemoveHandler(EVENT_QUIT, OnQuit);
    EventSetHandler(EVENT_QUIT, OnQuit, 0);
}

void DlgMsgSetButtonText(uint32_t frameId, uint32_t childCode, const char16_t* codedText) {
    const uint32_t child = FrameGetChild(frameId, childCode);
    if (!child)
        return;
    CtlBtnSetCodedText(child, codedText);
    FrameInvalidate(frameId);
}
