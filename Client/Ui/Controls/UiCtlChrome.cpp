#include "Client/Ui/Controls/UiCtlChrome.h"

#include "Client/Ui/UiServices.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"

// Content layers the chrome draws on.
enum : uint32_t {
    LAYER_TINT = 0,
    LAYER_ART = 1,
    LAYER_BUTTONS = 2,
    LAYER_TITLE = 3,
    LAYER_KEY_CAP = 5,
};

enum : uint32_t {
    IMAGE_CLOSE = 0,  // +1 hot, +2 hot and pressed
    IMAGE_PIN = 3,    // +1 hot; +2 pinned
    IMAGES = 8,
};

constexpr uint32_t FAINT_BORDER_COLOR = 0x50FFFFFF;
constexpr uint32_t TITLE_COLOR = 0xFFDCDCDC;
constexpr int32_t TITLE_TEXT_STYLE = 20;

static HFrameImageList s_imgList;

// The style bits as the class flags carry them; either resize bit brings the title bar.
static uint32_t ChromeStyle(const FrameMsgHdr& hdr) {
    uint32_t style = hdr.flags & ~CLASS_FLAG_DISPATCHABLE;
    if (style & (UI_CTL_DLG_SIZE_X | UI_CTL_DLG_SIZE_Y))
        style |= UI_CTL_DLG_TITLE;
    return style;
}

static bool IsPinned(uint32_t frameId) {
    FramePlacement placement;
    FrameGetPlacement(frameId, &placement);
    return (placement.flags & FRAME_PLACE_TOGGLE) != 0;
}

void UiCtlDlgSetCloseKeys(uint32_t frameId, bool enabled, bool allowed) {
    FrameUnregisterKey(frameId, UI_CTL_DLG_KEY_CLOSE, 0);
    FrameUnregisterKey(frameId, UI_CTL_DLG_KEY_CLOSE_PAD, 0);
    if (!enabled || !allowed || IsPinned(frameId))
        return;
    FrameRegisterKey(frameId, UI_CTL_DLG_KEY_CLOSE_PAD, 0);
    if (!PrefGetFlag(UI_CTL_DLG_PREF_FLAG_KEEP_ESCAPE))
        FrameRegisterKey(frameId, UI_CTL_DLG_KEY_CLOSE, 0);
}

static void ApplyCloseKeys(const FrameMsgHdr& hdr) {
    uint32_t style = ChromeStyle(hdr);
    UiCtlDlgSetCloseKeys(hdr.frameId, (style & UI_CTL_DLG_CLOSE) != 0, !(style & UI_CTL_DLG_NO_CLOSE_KEYS));
}

static void BroadcastEvent(uint32_t frameId) {
    UiDialogChromeEvent event = {frameId};
    FrameBroadcastMessage(UI_MSG_DIALOG_CHROME_EVENT, (uintptr_t)&event, 0);
}

static void GetBorders(uint32_t style, FrameBorders* borders) {
    *borders = {9, 10, 9, 3};
    if (!(style & UI_CTL_DLG_THIN))
        *borders = {borders->left + 5, borders->bottom + 6, borders->right + 5, borders->top + 7};
    if (style & UI_CTL_DLG_TITLE)
        borders->top += 20;
    else if (style & (UI_CTL_DLG_CLOSE | UI_CTL_DLG_PIN))
        borders->top = 16;
}

static bool InBox(const Vec2& p, float x0, float y0, float x1, float y1) {
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

// Frame-local, the title at high y; the first element found wins, none leaves the answer.
static void HitTest(uint32_t style, const FrameHitTestMsg& hit) {
    const Vec2& p = hit.point;
    float w = hit.size.x;
    float h = hit.size.y;
    bool title = (style & UI_CTL_DLG_TITLE) != 0;
    uint32_t sizing = style & (UI_CTL_DLG_SIZE_X | UI_CTL_DLG_SIZE_Y);
    if (sizing && InBox(p, w - 28, 0, w, 24)) {
        *hit.result = sizing == (UI_CTL_DLG_SIZE_X | UI_CTL_DLG_SIZE_Y) ? FRAME_HIT_BOTTOMRIGHT
                      : sizing == UI_CTL_DLG_SIZE_X                      ? FRAME_HIT_RIGHT
                                                                         : FRAME_HIT_BOTTOM;
        return;
    }
    // The close box; the pin's lies 18 further left.
    float x0 = title ? w - 24 : w - 26;
    float y0 = title ? h - 18 : h - 14;
    if ((style & UI_CTL_DLG_CLOSE) && InBox(p, x0, y0, x0 + 16, y0 + 16)) {
        *hit.result = FRAME_HIT_CLOSE;
        return;
    }
    if ((style & UI_CTL_DLG_PIN) && InBox(p, x0 - 18, y0, x0 - 2, y0 + 16)) {
        *hit.result = FRAME_HIT_TOGGLE;
        return;
    }
    if (title && InBox(p, 0, h - 20, w, h))
        *hit.result = FRAME_HIT_CAPTION;
}

static void SetTint(const FrameMsgHdr& hdr, uint32_t tint) {
    if (*hdr.param == tint)
        return;
    *hdr.param = tint;
    FrameInvalidate(hdr.frameId);
}

static void SetArtGrid(uint32_t frameId, const float rect[4], uint32_t fileId, Coord2u size, uint32_t color) {
    UiCtlArtGridTinted(frameId, rect, fileId, size, LAYER_ART, color);
}

static uint32_t BodyArt(uint32_t style, bool tinted) {
    switch (style & (UI_CTL_DLG_SIZE_X | UI_CTL_DLG_SIZE_Y)) {
    case 0:
        return UI_CTL_DLG_ART_BODY_FIXED;
    case UI_CTL_DLG_SIZE_X | UI_CTL_DLG_SIZE_Y:
        return tinted ? UI_CTL_DLG_ART_BODY_TINTED : UI_CTL_DLG_ART_BODY_BOTH;
    case UI_CTL_DLG_SIZE_Y:
        return tinted ? UI_CTL_DLG_ART_BODY_TINTED : UI_CTL_DLG_ART_BODY_HEIGHT;
    default:
        return tinted ? UI_CTL_DLG_ART_BODY_TINTED : UI_CTL_DLG_ART_BODY_WIDTH;
    }
}

void IUiCtlDlgGetTitleText(uint32_t frameId, char16_t out[UI_CTL_DLG_TITLE_MAX + 1]) {
    const char16_t* title = FrameGetTitle(frameId);
    const char16_t* hotkey = FrameGetHotkeyText(frameId);
    unsigned n = 0;
    auto append = [&](const char16_t* text) {
        for (; text && *text && n < UI_CTL_DLG_TITLE_MAX; ++text)
            out[n++] = *text;
    };
    append(title);
    if (hotkey && *hotkey && !FrameIsGamepadMode()) {
        append(u"  [");
        append(hotkey);
        append(u"]");
    }
    out[n] = 0;
}

static void SetImage(uint32_t frameId, float x0, float y0, uint32_t image) {
    const float rect[4] = {x0, y0, x0 + 16, y0 + 16};
    FrameSetContentImage(frameId, rect, s_imgList, image, LAYER_BUTTONS, nullptr);
}

static void BuildContent(const FrameMsgHdr& hdr, uint32_t style, const FrameBuildContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    // The frame's own rectangle: the buttons stand where the hit test finds them.
    const float* c = msg.frameRect;
    const float r[4] = {c[0] - 3, c[1] - 5, c[2] + 3, c[3] + 12};
    const uint32_t tint = (uint32_t)*hdr.param;
    const bool tinted = (tint >> 24) != 0;
    const bool title = (style & UI_CTL_DLG_TITLE) != 0;
    if (title) {
        const float top[4] = {r[0], r[3] - 32, r[2], r[3]};
        const float body[4] = {r[0], r[1], r[2], r[3] - 32};
        if (msg.layers & (1u << LAYER_ART)) {
            SetArtGrid(frameId, top, UI_CTL_DLG_ART_TITLE, {128, 32}, 0);
            SetArtGrid(frameId, body, BodyArt(style, tinted), {128, 128}, 0);
        }
        if ((msg.layers & (1u << LAYER_TINT)) && tinted) {
            const float inside[4] = {body[0] + 10, body[1] + 14, body[2] - 10, body[3]};
            CtlSetContentColor(frameId, inside, tint, LAYER_TINT, nullptr);
        }
    } else if (msg.layers & (1u << LAYER_ART)) {
        SetArtGrid(frameId, r, UI_CTL_DLG_ART_BORDER, {128, 128}, style & UI_CTL_DLG_FAINT_BORDER ? FAINT_BORDER_COLOR : 0);
    }
    if (title && (msg.layers & (1u << LAYER_TITLE))) {
        char16_t text[UI_CTL_DLG_TITLE_MAX + 1];
        IUiCtlDlgGetTitleText(frameId, text);
        const float rect[4] = {c[0] + 16, c[3] - 20, c[2] - (style & UI_CTL_DLG_CLOSE ? 46 : 16), c[3]};
        FrameSetContentText(frameId, text, -1, rect, 0, TITLE_TEXT_STYLE, 0, TITLE_COLOR, nullptr, nullptr,
                            LAYER_TITLE);
    }
    if ((msg.layers & (1u << LAYER_BUTTONS)) && s_imgList) {
        uint32_t click = 0, track = 0;
        FrameNcGetElements(frameId, &click, &track);
        if (style & UI_CTL_DLG_CLOSE) {
            uint32_t image = IMAGE_CLOSE;
            if (track == FRAME_HIT_CLOSE)
                image += click == FRAME_HIT_CLOSE ? 2 : 1;
            SetImage(frameId, c[2] - 24, c[3] - 18, image);
        }
        if (style & UI_CTL_DLG_PIN) {
            uint32_t image = IsPinned(frameId) ? IMAGE_PIN + 2 : IMAGE_PIN;
            if (track == FRAME_HIT_TOGGLE && click != FRAME_HIT_TOGGLE)
                image += 1;
            SetImage(frameId, title ? c[2] - 42 : c[2] - 44, title ? c[3] - 18 : c[3] - 14, image);
        }
    }
    if ((msg.layers & (1u << LAYER_KEY_CAP)) && UiCtlDlgShowsKeyCap(style, FrameIsGamepadMode(), IsPinned(frameId))) {
        HFrameImageList list = nullptr;
        uint32_t image = 0;
        if (UiInputGetActionKeyImage(UI_CTL_DLG_KEY_CLOSE_PAD, &list, &image, nullptr, nullptr, nullptr) && list) {
            const float rect[4] = {c[2] - 16, c[3] - 22, c[2] - 3, c[3] - 9};
            FrameSetContentImage(frameId, rect, list, image, LAYER_KEY_CAP, nullptr);
        }
    }
}

bool UiCtlDlgShowsKeyCap(uint32_t style, bool gamepadMode, bool pinned) {
    return (style & UI_CTL_DLG_CLOSE) && gamepadMode && !(style & UI_CTL_DLG_NO_CLOSE_KEYS) && !pinned;
}

uint32_t UiCtlDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t style = ChromeStyle(hdr);
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;  // named as a base, the chrome has none of its own
    case FRAME_MSG_CLASS_REGISTER: {
        ASSERT(!s_imgList);
        s_imgList = UiCtlArtImageList(UI_CTL_DLG_ART_BUTTONS, {16, 16}, {128, 16}, IMAGES);
        break;
    }
    case FRAME_MSG_CLASS_UNREGISTER:
        HandleCloseOptional(s_imgList);
        s_imgList = nullptr;
        break;
    case FRAME_MSG_BUILD_CONTENT:
        BuildContent(hdr, style, *(const FrameBuildContentMsg*)wparam);
        break;
    case FRAME_MSG_CREATE:
        ApplyCloseKeys(hdr);
        FrameRegisterMessage(hdr.frameId, UI_MSG_PREF_FLAG_CHANGED);
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_GAMEPAD_MODE);
        break;
    case FRAME_MSG_GET_BORDERS:
        GetBorders(style, (FrameBorders*)lparam);
        return 0;
    case FRAME_MSG_HIT_TEST:
        HitTest(style, *(const FrameHitTestMsg*)wparam);
        return 0;
    case FRAME_MSG_NONCLIENT_STATE: {
        const FrameNcStateMsg& state = *(const FrameNcStateMsg*)wparam;
        if (state.changedMask & ((1u << FRAME_HIT_CLOSE) | (1u << FRAME_HIT_TOGGLE)))
            FrameInvalidateLayers(hdr.frameId, (1u << LAYER_BUTTONS) | (1u << LAYER_KEY_CAP));
        break;
    }
    case FRAME_MSG_KEY_DOWN: {
        uint32_t key = ((const FrameKeyDownMsg*)wparam)->key;
        if (key == UI_CTL_DLG_KEY_CLOSE || key == UI_CTL_DLG_KEY_CLOSE_PAD)
            FrameClose(hdr.frameId);
        break;
    }
    case FRAME_MSG_PLACE_TOGGLE:
        BroadcastEvent(hdr.frameId);
        ApplyCloseKeys(hdr);
        break;
    case FRAME_MSG_RECT_CHANGED:
        // A pin only the pin button may set; a frame without one never stays pinned.
        if (!(style & UI_CTL_DLG_PIN) && IsPinned(hdr.frameId)) {
            FramePlacement placement;
            FrameGetPlacement(hdr.frameId, &placement);
            placement.flags &= ~FRAME_PLACE_TOGGLE;
            FrameSetPlacement(hdr.frameId, placement);
        }
        ApplyCloseKeys(hdr);
        break;
    case FRAME_MSG_LAYOUT:
        if (style & UI_CTL_DLG_FILL_SCREEN) {
            Vec2 screen = IFrameGetClientSize(IFrameGetRoot());
            FrameSetRect(hdr.frameId, {8, 8}, {screen.x - 16, screen.y - 16});
        }
        break;
    case FRAME_MSG_MOVE_END:
    case FRAME_MSG_SIZE_END:
        if (!(style & UI_CTL_DLG_NO_EVENT))
            BroadcastEvent(hdr.frameId);
        break;
    case FRAME_MSG_GAMEPAD_MODE:
        FrameInvalidate(hdr.frameId);
        break;
    case UI_MSG_PREF_FLAG_CHANGED:
        if (wparam == UI_CTL_DLG_PREF_FLAG_KEEP_ESCAPE)
            ApplyCloseKeys(hdr);
        break;
    case UI_CTL_DLG_MSG_SET_TINT:
        SetTint(hdr, *(const uint32_t*)wparam);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
