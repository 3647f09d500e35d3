#include "Client/Ui/Store/StoreNavBar.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Math.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreCheckout.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t STYLE_SIZED = FRAME_STYLE_SIZE_PARENT | FRAME_STYLE_SIZE_ANCESTOR;
constexpr uint32_t TEXT_CART = 32947, TEXT_CHECKOUT = 38536, TEXT_LEAVE = 38551, TEXT_LOGO = 33141;
constexpr float SLIDE_SMOOTH_SECONDS = 0.25f, SLIDE_SHOW_AT = 0.15f, SLIDE_FADE_SECONDS = 0.125f;
constexpr float BUTTON_HEIGHT = 32;
constexpr int32_t MINI_CART_LAYER = 2;
constexpr uint32_t LAYER_BACKGROUND = 0, LAYER_BIT_BACKGROUND = 1;
constexpr uint32_t LOGO_TEXT_STYLE = 7, LOGO_TEXT_COLOR = 0xffffffff, LOGO_TEXT_EFFECTS = 64;

std::u16string ArtPath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

class CNavBar;
std::vector<CNavBar*> s_navBars;

class CNavBar : public CCtlInstance {
public:
    CNavBar() { s_navBars.push_back(this); }
    ~CNavBar() { s_navBars.erase(std::find(s_navBars.begin(), s_navBars.end(), this)); }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameCreate(frame, STORE_BTN_STYLE_SET2 | STYLE_SIZED, STORE_NAVBAR_CHILD_CART, StoreArtButton,
                    (uintptr_t)TextBuildCoded(TEXT_CART), nullptr);
        uint32_t checkout = FrameCreate(frame, STORE_BTN_STYLE_SET3 | STYLE_SIZED, STORE_NAVBAR_CHILD_CHECKOUT,
                                        StoreArtButton, (uintptr_t)TextBuildCoded(TEXT_CHECKOUT), nullptr);
        FrameEnable(checkout, false);
        FrameCreate(frame, STORE_BTN_STYLE_SET1 | STYLE_SIZED, STORE_NAVBAR_CHILD_LEAVE, StoreArtButton,
                    (uintptr_t)TextBuildCoded(TEXT_LEAVE), nullptr);
        uint32_t mini = FrameCreate(frame, STYLE_SIZED, STORE_NAVBAR_CHILD_MINI_CART, StoreCartListProc, 0, nullptr);
        // It starts invisible, above the bar's other children.
        FrameFade(mini, SLIDE_SMOOTH_SECONDS, 0, 0, FRAME_FADE_FROM_SOURCE);
        FrameSetLayer(mini, MINI_CART_LAYER);
        FrameSetMouseFlags(frame, 0, FRAME_MOUSE_FLAGS_ALL);
        FrameRegisterMessage(frame, FRAME_MSG_PREPARE);
        FrameRegisterMessage(frame, STORE_MSG_STORE_RESET);
    }

    void SetHighlight(bool on) {
        m_cartReady = on;
        FrameSendMessage(Child(STORE_NAVBAR_CHILD_CART), STORE_BTN_MSG_HIGHLIGHT, on ? 1 : 0, 0);
    }

    void OnChildNotify(const FrameNotification& note) {
        switch (note.childCode) {
        case STORE_NAVBAR_CHILD_CART:
            if (note.code == FRAME_NOTIFY_EX && Child(STORE_NAVBAR_CHILD_MINI_CART))
                m_slide.target = m_slide.target != 0 ? 0.0f : 1.0f;
            break;
        case STORE_NAVBAR_CHILD_CHECKOUT:
            if (note.code == FRAME_NOTIFY_EX)
                FrameNotify(ThisFrame(), STORE_NAVBAR_NOTIFY_CHECKOUT, 0, 0);
            break;
        case STORE_NAVBAR_CHILD_LEAVE:
            if (note.code == FRAME_NOTIFY_EX)
                FrameNotify(ThisFrame(), STORE_NAVBAR_NOTIFY_LEAVE, 0, 0);
            break;
        case STORE_NAVBAR_CHILD_MINI_CART:
            if (note.code == STORE_CART_LIST_NOTIFY_CHECKOUT) {
                FrameNotify(ThisFrame(), STORE_NAVBAR_NOTIFY_CHECKOUT, 0, 0);
            } else if (note.code == STORE_CART_LIST_NOTIFY_CLOSE) {
                m_slide.target = 0;
                FrameInvalidate(Child(STORE_NAVBAR_CHILD_CART));
            } else if (note.code == STORE_CART_LIST_NOTIFY_HAS_LINES) {
                bool lines = note.data != 0;
                SetHighlight(lines);
                // The bar's checkout needs lines only; the mini cart's own needs every quantity.
                uint32_t checkout = Child(STORE_NAVBAR_CHILD_CHECKOUT);
                FrameEnable(checkout, lines);
                FrameInvalidate(checkout);
                m_slide.target = lines ? 1.0f : 0.0f;
            }
            break;
        default: break;
        }
    }

    void Slide(float dt) {
        MathSmoothDamp1(&m_slide, dt);
        uint32_t mini = Child(STORE_NAVBAR_CHILD_MINI_CART);
        if (!mini)
            return;
        FrameBox box = FrameGetClientRect(ThisFrame());
        float w = box.x1 - box.x0, barHeight = box.y1 - box.y0;
        float h = m_slide.current * STORE_MINI_CART_HEIGHT;
        // It grows upwards from STORE_MINI_CART_GAP above the bar.
        FrameSetRect(mini, {w - STORE_MINI_CART_WIDTH - STORE_MINI_CART_MARGIN, barHeight + STORE_MINI_CART_GAP},
                     {STORE_MINI_CART_WIDTH, std::max(1.0f, h)});
        if (m_slide.target == 0 && m_slide.current < SLIDE_SHOW_AT)
            FrameFade(mini, SLIDE_FADE_SECONDS, 1, 0, 0);
        else if (m_slide.target == 1 && m_slide.current > SLIDE_SHOW_AT)
            FrameFade(mini, SLIDE_FADE_SECONDS, 0, 1, 0);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_NAVBAR_MSG_CART_RECT:
            // The cart button in the bar's client coordinates: {x, y, width, height}.
            if (lparam) {
                FrameBox bar = FrameGetClientRect(ThisFrame()), button = FrameGetFrameRect(Child(STORE_NAVBAR_CHILD_CART));
                float* rect = (float*)lparam;
                rect[0] = button.x0 - bar.x0;
                rect[1] = button.y0 - bar.y0;
                rect[2] = button.x1 - button.x0;
                rect[3] = button.y1 - button.y0;
            }
            break;
        case STORE_NAVBAR_MSG_RESET:
            FrameSendMessage(Child(STORE_NAVBAR_CHILD_LEAVE), STORE_BTN_MSG_CLICK, 0, 0);
            break;
        case STORE_NAVBAR_MSG_CART_READY: SetHighlight(wparam != 0); break;
        case STORE_MSG_STORE_RESET:
            if (Child(STORE_NAVBAR_CHILD_MINI_CART))
                m_slide.target = 0;
            SetHighlight(false);
            break;
        case FRAME_MSG_PREPARE:
            Slide(wparam ? *(const float*)wparam : 0);
            return false;
        case FRAME_MSG_LAYOUT: Layout(*(const FrameLayoutMsg*)wparam); break;
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            float width = FrameGetFontHeight(ThisFrame());
            for (uint32_t code : {STORE_NAVBAR_CHILD_LEAVE, STORE_NAVBAR_CHILD_CART, STORE_NAVBAR_CHILD_CHECKOUT})
                width += FrameGetDesiredSize(Child(code)).x;
            *msg.size = {width, BUTTON_HEIGHT};
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }

    // Leave, cart, checkout in one row from the right edge, half a font height apart.
    void Layout(const FrameLayoutMsg& msg) {
        float gap = FrameGetFontHeight(ThisFrame()) / 2, right = msg.clientWidth;
        for (uint32_t code : {STORE_NAVBAR_CHILD_CHECKOUT, STORE_NAVBAR_CHILD_CART, STORE_NAVBAR_CHILD_LEAVE}) {
            uint32_t button = Child(code);
            float width = std::max(BUTTON_HEIGHT, FrameGetDesiredSize(button).x);
            right -= width;
            FrameSetRect(button, {std::max(0.0f, right), 0}, {width, BUTTON_HEIGHT});
            right -= gap;
        }
    }

    MathSmooth1 m_slide = {SLIDE_SMOOTH_SECONDS, 0, 0, 0};
    bool m_cartReady = false;
};

class CLogo : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        uint32_t text = FrameCreate(ThisFrame(), 0x4000 | STYLE_SIZED, 0, CtlTextProc, (uintptr_t)TextBuildCoded(TEXT_LOGO),
                                    nullptr);
        FrameSetTextStyle(text, LOGO_TEXT_STYLE);
        uint32_t color = LOGO_TEXT_COLOR;
        FrameSendMessage(text, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        FrameSendMessage(text, CTL_TEXT_MSG_SET_EFFECTS, LOGO_TEXT_EFFECTS, 0);
        m_art = ArtPath(STORE_ART_LOGO);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if (msg.layers & LAYER_BIT_BACKGROUND)
                FrameSetContentArt(ThisFrame(), msg.clientRect, m_art.c_str(), {512, 128}, {0, 0}, {512, 128}, GR_TEXOP_BLEND, 0,
                                   LAYER_BACKGROUND, nullptr);
            return false;
        }
        case FRAME_MSG_MOUSE_DOWN:
            if (wparam && ((const FrameMouseMsg*)wparam)->button == 0) {
                FrameNotify(ThisFrame(), FRAME_NOTIFY_EX, 0, 0);
                StorePlayClickSound();
            }
            return false;
        case FRAME_MSG_LAYOUT: {
            const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
            FrameSetRect(FrameGetChild(ThisFrame(), 0), {0, 0}, {msg.clientWidth, msg.clientHeight});
            *result = 0;
            return true;
        }
        default: return false;
        }
    }

    std::u16string m_art;
};

class CTopBar : public CCtlInstance {
public:
    void OnCreate(uintptr_t) { m_art = ArtPath(STORE_ART_TOP_BAR); }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if (msg.layers & LAYER_BIT_BACKGROUND)
                FrameSetContentArt(ThisFrame(), msg.clientRect, m_art.c_str(), {256, 8}, {0, 0}, {256, 8}, GR_TEXOP_BLEND, 0,
                                   LAYER_BACKGROUND, nullptr);
        }
        return false;
    }
    std::u16string m_art;
};

CNavBar* FindBar(uint32_t navBarId) {
    for (CNavBar* bar : s_navBars)
        if (bar->ThisFrame() == navBarId)
            return bar;
    return nullptr;
}

}  // namespace

uint32_t StoreNavBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CNavBar>(hdr, wparam, lparam);
}

uint32_t StoreLogoProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CLogo>(hdr, wparam, lparam);
}

uint32_t StoreTopBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CTopBar>(hdr, wparam, lparam);
}

bool StoreNavBarIsCartReady(uint32_t navBarId) {
    const CNavBar* bar = FindBar(navBarId);
    return bar && bar->m_cartReady;
}

bool IStoreNavBarGetSlide(uint32_t navBarId, float* current, float* target, float* velocity) {
    const CNavBar* bar = FindBar(navBarId);
    if (!bar)
        return false;
    *current = bar->m_slide.current;
    *target = bar->m_slide.target;
    *velocity = bar->m_slide.velocity;
    return true;
}
