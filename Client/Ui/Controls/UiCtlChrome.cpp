#include "Client/Ui/Controls/UiCtlChrome.h"

#include "Client/Pref/PrApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

// Content layers the chrome draws on.
enum : uint32_t {
    LAYER_BUTTONS = 2,
    LAYER_KEY_CAP = 5,
};

// Either resize bit brings the title bar, which holds the grip's move counterpart.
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

uint32_t UiCtlDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t style = ChromeStyle(hdr);
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        return 0;  // named as a base, the chrome has none of its own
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
