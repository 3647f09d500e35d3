#include "Engine/Controls/CtlBtn.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/StrChar.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/Fnt/FntConvert.h"

#include <algorithm>
#include <string.h>

namespace {

enum : uint32_t {
    BTN_CHECKED = 0x1,
    BTN_LABEL_HIDDEN = 0x2,  // the blink phase
    BTN_PUSHED = 0x4,
};

struct CtlBtnState {
    uint32_t flags = 0;
    CtlTextStore store;
    HFrameImageList m_imageList = nullptr;
    int32_t m_imageIndex = 0;
    float m_blinkPeriod = 0;
    float m_checkCenter[2] = {-1, -1};
};

constexpr uint32_t KEY_ESCAPE = 9, KEY_RETURN = 20, KEY_SPACE = 21, KEY_NUMPAD_ENTER = 105;
constexpr uint32_t IMAGE_LAYER = 4, TEXT_LAYER = 6;
constexpr uint32_t IMAGE_LAYER_MASK = 1u << IMAGE_LAYER, TEXT_LAYER_MASK = 1u << TEXT_LAYER;
constexpr uint32_t BLINK_TIMER = 0;
// What a button is to gamepad navigation: a flick and snap candidate that takes actions.
constexpr uint32_t BUTTON_GAMEPAD_FLAGS = 57;
constexpr float BORDER = 4;

constexpr uint32_t BACK_ACTIVE = 0xff8080ff;  // checked or pushed
constexpr uint32_t BACK_HOVER = 0xff808080;
constexpr uint32_t BACK_NORMAL = 0xff404040;
constexpr uint32_t LABEL_DISABLED = 0xff808080;
constexpr uint32_t LABEL_HOVER = 0xffffffff;
constexpr uint32_t LABEL_NORMAL = 0xffdcdcdc;

// The keys each style registers, in registration order.
struct StyleKey {
    uint32_t style;
    uint32_t key;
    uint32_t flags;
};
const StyleKey STYLE_KEYS[] = {
    {CTL_BTN_STYLE_ENTER_KEY, KEY_RETURN, 0},
    {CTL_BTN_STYLE_ENTER_KEY, KEY_NUMPAD_ENTER, 0},
    {CTL_BTN_STYLE_ENTER_KEY, KEY_SPACE, 0},
    {CTL_BTN_STYLE_DEFAULT_KEY, KEY_RETURN, FRAME_KEY_FLAG_PRIORITY},
    {CTL_BTN_STYLE_DEFAULT_KEY, KEY_NUMPAD_ENTER, FRAME_KEY_FLAG_PRIORITY},
    {CTL_BTN_STYLE_DEFAULT_KEY, KEY_SPACE, 0},
    {CTL_BTN_STYLE_ESC_KEY, KEY_ESCAPE, FRAME_KEY_FLAG_PRIORITY},
};

constexpr uint32_t MNEMONIC_FLAGS[] = {0, FRAME_KEY_FLAG_PRIORITY | FRAME_KEY_FLAG_ALT};

CtlBtnState* State(const FrameMsgHdr& hdr) {
    return (CtlBtnState*)*hdr.param;
}

bool ShowsCheck(uint32_t style) {
    return style & (CTL_BTN_STYLE_CHECKBOX | CTL_BTN_STYLE_RADIO) && !(style & CTL_BTN_STYLE_PUSHLIKE);
}

float WideFactor(uint32_t style) {
    switch (style & CTL_BTN_STYLE_WIDE_MASK) {
    case 0x200000:
        return 3.0f;
    case 0x400000:
        return 4.5f;
    case 0x600000:
        return 6.0f;
    default:
        return 1.0f;
    }
}

CtlBtnCheckMetrics AskCheckMetrics(uint32_t frameId) {
    CtlBtnCheckMetrics metrics;
    memset(&metrics, 0, sizeof(metrics));
    FrameSendMessage(frameId, CTL_BTN_MSG_GET_CHECK_METRICS, 0, (uintptr_t)&metrics);
    return metrics;
}

void Redraw(uint32_t frameId) {
    FrameInvalidate(frameId);
    FrameInvalidateLayout(frameId);
}

void SetFlag(uint32_t frameId, CtlBtnState* state, uint32_t flag, bool on) {
    if (!!(state->flags & flag) == on)
        return;
    state->flags ^= flag;
    Redraw(frameId);
}

void RegisterMnemonic(uint32_t frameId, const CtlBtnState& state, bool on) {
    const char16_t* shown = state.store.Shown();
    if (!shown)
        return;
    const int32_t key = CtlBtnGetMnemonicKey(shown);
    if (key < 0)
        return;
    for (uint32_t flags : MNEMONIC_FLAGS) {
        if (on)
            FrameRegisterKey(frameId, (uint32_t)key, flags);
        else
            FrameUnregisterKey(frameId, (uint32_t)key, flags);
    }
}

// Whether the button registered the key, by its style or as its mnemonic; other keys reach
// it only as the focus frame.
bool IsOwnKey(uint32_t style, const CtlBtnState& state, uint32_t key) {
    for (const StyleKey& entry : STYLE_KEYS)
        if (style & entry.style && entry.key == key)
            return true;
    const char16_t* shown = state.store.Shown();
    return shown && CtlBtnGetMnemonicKey(shown) == (int32_t)key;
}

// Unchecks the radio button at id; false when the walk ends here (no button).
bool UncheckInGroup(uint32_t id) {
    if (!id || !FrameHasClass(id, CtlBtnProc))
        return false;
    if (FrameTestStyles(id, CTL_BTN_STYLE_RADIO))
        CtlBtnSetChecked(id, 0);
    return true;
}

void UncheckGroup(uint32_t frameId) {
    const uint32_t parent = FrameGetParent(frameId);
    for (uint32_t id = frameId; !FrameTestStyles(id, CTL_BTN_STYLE_GROUP);) {
        id = FrameGetRelative(parent, FRAME_RELATION_PREV_SIBLING, id);
        if (!UncheckInGroup(id))
            break;
    }
    for (uint32_t id = FrameGetRelative(parent, FRAME_RELATION_NEXT_SIBLING, frameId);
         id && !FrameTestStyles(id, CTL_BTN_STYLE_GROUP); id = FrameGetRelative(parent, FRAME_RELATION_NEXT_SIBLING, id))
        if (!UncheckInGroup(id))
            break;
}

// The click behind message 85, the keys and the pointer. Each notify may destroy the frame.
void Click(uint32_t frameId) {
    if (!FrameIsEnabled(frameId))
        return;
    const uint32_t style = FrameTestStyles(frameId, 0xFFFFFFFF);
    if (style & CTL_BTN_STYLE_CHECKBOX) {
        const bool wasChecked = CtlBtnIsChecked(frameId);
        CtlBtnSetChecked(frameId, !wasChecked);
        FrameNotify(frameId, wasChecked ? CTL_BTN_NOTIFY_UNCHECKED : CTL_BTN_NOTIFY_CHECKED, 0, 0);
    } else if (style & CTL_BTN_STYLE_RADIO) {
        if (!CtlBtnIsChecked(frameId)) {
            CtlBtnSetChecked(frameId, 1);
            FrameNotify(frameId, CTL_BTN_NOTIFY_CHECKED, 0, 0);
        }
        if (!FrameIsValid(frameId))
            return;
        UncheckGroup(frameId);
    }
    if (FrameIsValid(frameId))
        FrameNotify(frameId, CTL_BTN_NOTIFY_CLICKED, 0, 0);
}

// The image's rect by the placement mode, in a frame of W x H.
void PlaceImage(const CtlBtnCheckMetrics& metrics, Vec2 image, float W, float H, float rect[4]) {
    const float* inset = metrics.insets;
    switch (metrics.imagePlacement) {
    case CTL_BTN_IMAGE_STRETCH:
        rect[0] = inset[0], rect[1] = inset[1], rect[2] = W - inset[2], rect[3] = H - inset[3];
        return;
    case CTL_BTN_IMAGE_GROW:
    case CTL_BTN_IMAGE_SHRINK: {
        float w = image.x, h = image.y;
        if (w > 0 && h > 0) {
            const float scale = metrics.imagePlacement == CTL_BTN_IMAGE_GROW ? std::max(W / w, H / h)
                                                                              : std::min(W / w, H / h);
            if (metrics.imagePlacement == CTL_BTN_IMAGE_GROW ? scale > 1 : scale < 1)
                w *= scale, h *= scale;
        }
        const float x0 = (W - w) / 2, y0 = (H - h) / 2;
        rect[0] = x0 + inset[0], rect[1] = y0 + inset[1], rect[2] = x0 + w - inset[2], rect[3] = y0 + h - inset[3];
        return;
    }
    default:
        rect[0] = 0, rect[1] = H / 2 - image.y / 2, rect[2] = image.x, rect[3] = rect[1] + image.y;
        return;
    }
}

void BuildContent(const FrameMsgHdr& hdr, CtlBtnState* state, const FrameBuildContentMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const CtlBtnCheckMetrics metrics = AskCheckMetrics(frameId);
    if (!FrameIsValid(frameId))
        return;
    const bool check = ShowsCheck(hdr.style);
    const float W = msg.width, H = msg.height;
    float rect[4] = {0, 0, 0, 0};
    if (state->m_imageList)
        PlaceImage(metrics, FrameImageListGetDims(state->m_imageList), W, H, rect);
    else if (check)
        rect[0] = 0, rect[1] = H / 2 - metrics.checkHeight / 2, rect[2] = metrics.checkWidth,
        rect[3] = rect[1] + metrics.checkHeight;

    if (msg.layers & IMAGE_LAYER_MASK) {
        if (state->m_imageList)
            FrameSetContentImage(frameId, rect, state->m_imageList, (uint32_t)state->m_imageIndex, IMAGE_LAYER,
                                 nullptr);
        else if (check)
            FrameRenderContent(frameId, CTL_BTN_PART_CHECK, 0, rect, IMAGE_LAYER, nullptr);
        if (!FrameIsValid(frameId))
            return;
    }
    if (msg.layers & TEXT_LAYER_MASK && state->store.HasShown()) {
        const float x0 = rect[2] + (check ? metrics.gap : 0);
        const float label[4] = {x0, 0, W, H};
        const uint32_t layout = check ? FRAME_TEXT_MIDDLE : FRAME_TEXT_MIDDLE | FRAME_TEXT_CENTER;
        FrameSendTextMessage(frameId, CTL_BTN_MSG_RENDER_LABEL, state->store.Shown(), -1, label, layout,
                             GR_FONT_ACCEL, (state->flags & BTN_LABEL_HIDDEN) >> 1, nullptr, nullptr);
        if (!FrameIsValid(frameId))
            return;
    }
    if (check) {
        CTL_CHECK(rect[0] <= rect[2] && rect[1] <= rect[3], "MathRectIsValid(rect)");
        state->m_checkCenter[0] = (rect[2] - rect[0]) / 2;
        state->m_checkCenter[1] = (rect[3] - rect[1]) / 2;
    }
}

void Measure(const FrameMsgHdr& hdr, const CtlBtnState& state, const FrameMeasureMsg& msg) {
    const uint32_t frameId = hdr.frameId;
    const CtlBtnCheckMetrics metrics = AskCheckMetrics(frameId);
    const bool check = ShowsCheck(hdr.style);
    float size[2];
    if (state.store.HasShown()) {
        const float rect[4] = {check ? metrics.checkWidth + metrics.gap : 0, 0, msg.width, msg.height};
        FrameMeasureText(size, frameId, state.store.Shown(), -1, rect, check ? 0u : (uint32_t)FRAME_TEXT_SINGLE_LINE,
                         FRAME_TEXT_STYLE_DEFAULT, GR_FONT_ACCEL, nullptr);
    } else if (state.m_imageList) {
        const Vec2 dims = FrameImageListGetDims(state.m_imageList);
        size[0] = dims.x, size[1] = dims.y;
    } else {
        size[0] = size[1] = FrameGetFontHeight(frameId);
    }
    size[0] = std::max(size[0], size[1] * WideFactor(hdr.style));
    if (check) {
        size[0] += metrics.checkWidth + metrics.gap;
        size[1] = std::max(size[1], metrics.checkHeight);
    }
    *msg.size = {size[0], size[1]};
}

void DrawBack(const FrameMsgHdr& hdr, const CtlBtnState& state, const FrameRenderContentMsg& msg) {
    uint32_t color = BACK_NORMAL;
    if (state.flags & (BTN_CHECKED | BTN_PUSHED))
        color = BACK_ACTIVE;
    else if (FrameIsMouseOver(hdr.frameId))
        color = BACK_HOVER;
    const float rect[4] = {msg.rect[0] + 1, msg.rect[1] + 1, msg.rect[2] - 1, msg.rect[3] - 1};
    CtlSetContentColor(hdr.frameId, rect, color, msg.layer, msg.model);
}

void RenderLabel(const FrameMsgHdr& hdr, const TextLayoutRequest& request) {
    if (request.userValue & 1)
        return;
    uint32_t color = LABEL_NORMAL;
    if (!FrameIsEnabled(hdr.frameId))
        color = LABEL_DISABLED;
    else if (FrameIsMouseOver(hdr.frameId))
        color = LABEL_HOVER;
    FrameSetContentText(hdr.frameId, request.text, request.count, request.rect, request.layoutFlags,
                        FRAME_TEXT_STYLE_DEFAULT, request.fontEffects, color, request.params, request.models,
                        TEXT_LAYER);
}

// A zero period counts as none. Blinking ends with the label shown, whichever phase it
// was in.
void SetBlink(uint32_t frameId, CtlBtnState* state, const float* period) {
    const float seconds = period ? *period : 0;
    if (seconds != 0 && state->m_blinkPeriod == 0) {
        state->flags ^= BTN_LABEL_HIDDEN;
        FrameSetTimer(frameId, BLINK_TIMER, seconds);
    } else if (seconds == 0 && state->m_blinkPeriod != 0) {
        state->flags &= ~BTN_LABEL_HIDDEN;
        FrameStopTimer(frameId, BLINK_TIMER);
    }
    state->m_blinkPeriod = seconds;
    FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
}

}  // namespace

int32_t CtlBtnGetMnemonicKey(const char16_t* label) {
    const char16_t* underscore = StrChr(label, u'_');
    if (!underscore)
        return -1;
    const char16_t c = StrCharToUpperAscii(underscore[1]);
    if (!((c >= u'0' && c <= u'9') || StrIsNameLetter(c)))
        return -1;
    // Name letters reach far beyond the keyboard's codes; those have no key to register.
    if (c >= EVENT_KEYS)
        return -1;
    return (int32_t)c;
}

uint32_t CtlBtnProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CtlBtnState* state = new CtlBtnState;
        *hdr.param = (uintptr_t)state;
        if (const char16_t* coded = (const char16_t*)*(const uintptr_t*)wparam)
            state->store.SetCoded(frameId, coded);
        FrameSetGamepadFlags(frameId, BUTTON_GAMEPAD_FLAGS, 0);
        FrameRegisterMessage(frameId, FRAME_MSG_LANGUAGE);
        for (const StyleKey& entry : STYLE_KEYS)
            if (hdr.style & entry.style)
                FrameRegisterKey(frameId, entry.key, entry.flags);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (CtlBtnState* state = State(hdr)) {
            HandleCloseOptional(state->m_imageList);
            delete state;
        }
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    // The class-wide messages have no param word.
    CtlBtnState* state = hdr.param ? State(hdr) : nullptr;
    if (!state)
        return FrameDefProc(hdr, wparam, lparam);
    switch (hdr.msgId) {
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == 0) {
            DrawBack(hdr, *state, msg);
            return 0;
        }
        // The check part belongs to the skin.
        if (msg.element == CTL_BTN_PART_CHECK)
            return 0;
        break;
    }
    case FRAME_MSG_BUILD_CONTENT:
        BuildContent(hdr, state, *(const FrameBuildContentMsg*)wparam);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_FOCUS:
    case FRAME_MSG_MOUSE_HOVER:
    case FRAME_MSG_SHOW:
        FrameInvalidate(frameId);
        break;
    case FRAME_MSG_GAMEPAD_QUERY:
        if (state->m_checkCenter[0] >= 0 && state->m_checkCenter[1] >= 0) {
            FrameGamepadQuery& query = *(FrameGamepadQuery*)lparam;
            query.x = state->m_checkCenter[0];
            query.y = state->m_checkCenter[1];
        }
        break;
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {BORDER, BORDER, BORDER, BORDER};
        return 0;
    case FRAME_MSG_KEY_DOWN:
        if (IsOwnKey(hdr.style, *state, ((const FrameKeyDownMsg*)wparam)->key)) {
            Click(frameId);
            return 0;
        }
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.button == 0 && FrameIsEnabled(frameId)) {
            SetFlag(frameId, state, BTN_PUSHED, true);
            if (hdr.style & CTL_BTN_STYLE_CLICK_ON_PRESS) {
                Click(frameId);
                if (!FrameIsValid(frameId))
                    return 0;
            }
        }
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.buttonState & 1) {
            const bool pushed = msg.over && FrameIsEnabled(frameId);
            SetFlag(frameId, state, BTN_PUSHED, pushed);
        }
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.button == 0 && state->flags & BTN_PUSHED) {
            SetFlag(frameId, state, BTN_PUSHED, false);
            if (msg.over && !(hdr.style & CTL_BTN_STYLE_CLICK_ON_PRESS)) {
                Click(frameId);
                if (!FrameIsValid(frameId))
                    return 0;
            }
        }
        break;
    }
    case FRAME_MSG_MEASURE:
        Measure(hdr, *state, *(const FrameMeasureMsg*)wparam);
        return 0;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidateLayers(frameId, IMAGE_LAYER_MASK | TEXT_LAYER_MASK);
        FrameUpdateLayout(frameId);
        break;
    case FRAME_MSG_TEXT_DECODED:
        if (state->store.Resolve(((const FrameTextDecoded*)wparam)->text)) {
            FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
            FrameUpdateLayout(frameId);
            RegisterMnemonic(frameId, *state, true);
        }
        return 0;
    case FRAME_MSG_TIMER:
        if (((const FrameMsgTimer*)wparam)->code == BLINK_TIMER) {
            if (state->m_blinkPeriod == 0)
                return 0;
            state->flags ^= BTN_LABEL_HIDDEN;
            FrameSetTimer(frameId, BLINK_TIMER, state->m_blinkPeriod);
            FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
            return 0;
        }
        break;
    case FRAME_MSG_LANGUAGE:
        if (state->store.m_textResolvedOffset > 0) {
            RegisterMnemonic(frameId, *state, false);
            state->store.Redecode(frameId);
        }
        break;
    case CTL_BTN_MSG_CLICK:
        if (!(state->flags & BTN_PUSHED))
            Click(frameId);
        return 0;
    case CTL_BTN_MSG_SET_CHECKED:
        SetFlag(frameId, state, BTN_CHECKED, wparam != 0);
        return 0;
    case CTL_BTN_MSG_GET_CHECKED:
        CTL_CHECK(lparam, "checked");
        *(int32_t*)lparam = state->flags & BTN_CHECKED ? 1 : 0;
        return 0;
    case CTL_BTN_MSG_GET_PUSHED:
        CTL_CHECK(lparam, "pushed");
        *(int32_t*)lparam = state->flags & BTN_PUSHED ? 1 : 0;
        return 0;
    case CTL_BTN_MSG_SET_IMAGE_INDEX:
        state->m_imageIndex = (int32_t)wparam;
        FrameInvalidateLayers(frameId, IMAGE_LAYER_MASK);
        return 0;
    case CTL_BTN_MSG_SET_IMAGE_LIST: {
        HFrameImageList list = (HFrameImageList)wparam;
        HFrameImageList old = state->m_imageList;
        state->m_imageList = list ? (HFrameImageList)HandleDuplicate(list) : nullptr;
        HandleCloseOptional(old);
        FrameInvalidateLayers(frameId, IMAGE_LAYER_MASK);
        FrameUpdateLayout(frameId);
        return 0;
    }
    case CTL_BTN_MSG_SET_CODED_TEXT: {
        const char16_t* coded = (const char16_t*)wparam;
        CTL_CHECK(coded, "codedText");
        RegisterMnemonic(frameId, *state, false);
        state->store.SetCoded(frameId, coded);
        return 0;
    }
    case CTL_BTN_MSG_SET_BLINK:
        SetBlink(frameId, state, (const float*)wparam);
        return 0;
    case CTL_BTN_MSG_SET_TEXT: {
        const char16_t* text = (const char16_t*)wparam;
        CTL_CHECK(text, "text");
        RegisterMnemonic(frameId, *state, false);
        state->store.SetPlain(text, StrLen(text));
        FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
        FrameUpdateLayout(frameId);
        RegisterMnemonic(frameId, *state, true);
        return 0;
    }
    case CTL_BTN_MSG_RENDER_LABEL:
        RenderLabel(hdr, *(const TextLayoutRequest*)wparam);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void CtlBtnSetChecked(uint32_t frameId, int32_t checked) {
    FrameSendMessage(frameId, CTL_BTN_MSG_SET_CHECKED, (uintptr_t)(intptr_t)checked, 0);
}

int32_t CtlBtnIsChecked(uint32_t frameId) {
    int32_t value = 0;
    FrameSendMessage(frameId, CTL_BTN_MSG_GET_CHECKED, 0, (uintptr_t)&value);
    return value;
}

int32_t CtlBtnIsPushed(uint32_t frameId) {
    int32_t value = 0;
    FrameSendMessage(frameId, CTL_BTN_MSG_GET_PUSHED, 0, (uintptr_t)&value);
    return value;
}

void CtlBtnSetImage(uint32_t frameId, HFrameImageList imageList, uint32_t imageIndex) {
    CTL_CHECK(frameId, "frameId");
    FrameSendMessage(frameId, CTL_BTN_MSG_SET_IMAGE_LIST, (uintptr_t)imageList, 0);
    FrameSendMessage(frameId, CTL_BTN_MSG_SET_IMAGE_INDEX, imageIndex, 0);
}

void CtlBtnSetCodedText(uint32_t frameId, const char16_t* codedText) {
    CTL_CHECK(frameId, "frameId");
    CTL_CHECK(codedText, "codedText");
    FrameSendMessage(frameId, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)codedText, 0);
}

void CtlBtnSetText(uint32_t frameId, const char16_t* text) {
    CTL_CHECK(frameId, "frameId");
    CTL_CHECK(text, "text");
    FrameSendMessage(frameId, CTL_BTN_MSG_SET_TEXT, (uintptr_t)text, 0);
}
