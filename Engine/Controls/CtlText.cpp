#include "Engine/Controls/CtlText.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/Fnt/FntConvert.h"
#include "Engine/Gr/GrModel.h"

#include <algorithm>

static constexpr uint32_t TEXT_LAYER = 6;
static constexpr uint32_t TEXT_LAYER_MASK = 1u << TEXT_LAYER;
static constexpr uint32_t BACK_LAYER = 0;
static constexpr uint32_t DISABLED_TEXT_COLOR = 0xff808080;
static constexpr uint32_t MODEL_GROWTH_STEP = 64;
static constexpr uint32_t KEY_RETURN = 20, KEY_SPACE = 21, KEY_NUMPAD_ENTER = 105;
static constexpr uint32_t CURSOR_HAND = 1;
// The gamepad flags a label gives up, so that navigation passes over it.
static constexpr uint32_t LABEL_GAMEPAD_FLAGS = 48;

// ---- Text storage

const char16_t* CtlTextStore::Shown() const {
    if (m_textResolvedOffset < 0 || !m_text.Count())
        return nullptr;
    return m_text.Ptr() + m_textResolvedOffset;
}

bool CtlTextStore::HasShown() const {
    const char16_t* shown = Shown();
    return shown && *shown;
}

const char16_t* CtlTextStore::Coded() const {
    return m_textResolvedOffset != 0 && m_text.Count() ? m_text.Ptr() : nullptr;
}

void CtlTextStore::SetCoded(uint32_t frameId, const char16_t* codedText) {
    m_text.SetCount(0);
    m_text.Add(codedText, StrLen(codedText) + 1);
    m_textResolvedOffset = -1;
    FrameDecodeText(frameId, m_text.Ptr(), 0);
}

void CtlTextStore::SetPlain(const char16_t* text, unsigned count) {
    m_text.SetCount(0);
    m_text.Add(text, count);
    m_text.Add(u'\0');
    m_textResolvedOffset = 0;
}

void CtlTextStore::Clear() {
    m_text.Clear();
    m_textResolvedOffset = -1;
}

bool CtlTextStore::Resolve(const char16_t* decoded) {
    // A decode that was overtaken by a plain text or a clearing finds nothing to resolve.
    if (m_textResolvedOffset != -1 || !m_text.Count())
        return false;
    const unsigned offset = m_text.Count();
    m_text.Add(decoded, StrLen(decoded) + 1);
    m_textResolvedOffset = (int32_t)offset;
    return true;
}

bool CtlTextStore::Redecode(uint32_t frameId) {
    if (m_textResolvedOffset <= 0)
        return false;
    m_text.SetCount((unsigned)m_textResolvedOffset);
    m_textResolvedOffset = -1;
    FrameDecodeText(frameId, m_text.Ptr(), 0);
    return true;
}

void ICtlTextCopyOut(TArray<char16_t>* out, const char16_t* text) {
    out->SetCount(0);
    if (text)
        out->Add(text, StrLen(text));
    out->Add(u'\0');
}

static void CloseModels(TArray<HGrModel>* models) {
    for (unsigned i = 0; i < models->Count(); ++i)
        HandleClose((*models)[i]);
    models->SetCount(0);
}

static void TintModels(TArray<HGrModel>* models, uint32_t color) {
    for (unsigned i = 0; i < models->Count(); ++i)
        GrModelSetColor((*models)[i], color);
}

static const char16_t* CreateParamText(uintptr_t wparam) {
    return (const char16_t*)*(const uintptr_t*)wparam;
}

static void AnswerBase(uintptr_t wparam) {
    *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
}

// ---- Text label

namespace {

class CCtlTextLabel {
public:
    virtual ~CCtlTextLabel() = default;
    virtual void Destroy() { delete this; }
    virtual void BuildContent(uint32_t frameId, const FrameBuildContentMsg& msg, uint32_t layoutFlags) {
        const float rect[4] = {0, 0, msg.width, msg.height};
        FrameSetContentText(frameId, m_store.Shown(), -1, rect, layoutFlags, FRAME_TEXT_STYLE_DEFAULT, m_effects,
                            m_color, nullptr, nullptr, TEXT_LAYER);
    }

    CtlTextStore m_store;
    uint32_t m_color = 0;
    uint32_t m_effects = 0;
};

class CCtlTextModelLabel : public CCtlTextLabel {
public:
    void Destroy() override {
        CloseModels(&m_models);
        delete this;
    }
    void BuildContent(uint32_t frameId, const FrameBuildContentMsg& msg, uint32_t layoutFlags) override {
        CloseModels(&m_models);
        const float rect[4] = {0, 0, msg.width, msg.height};
        FrameSetContentText(frameId, m_store.Shown(), -1, rect, layoutFlags, FRAME_TEXT_STYLE_DEFAULT, m_effects,
                            m_color, nullptr, &m_models, TEXT_LAYER);
        TintModels(&m_models, m_modelColor);
    }

    TArray<HGrModel> m_models{MODEL_GROWTH_STEP};
    uint32_t m_modelColor = 0xffffffff;
};

struct StyleFlag {
    uint32_t style;
    uint32_t flag;
};

const StyleFlag LABEL_LAYOUT_FLAGS[] = {
    {CTLTEXT_STYLE_CENTER, FRAME_TEXT_CENTER}, {CTLTEXT_STYLE_RIGHT, FRAME_TEXT_RIGHT},
    {CTLTEXT_STYLE_MIDDLE, FRAME_TEXT_MIDDLE}, {CTLTEXT_STYLE_BOTTOM, FRAME_TEXT_BOTTOM},
    {CTLTEXT_STYLE_SINGLE_LINE, FRAME_TEXT_SINGLE_LINE},
};

uint32_t LabelLayoutFlags(uint32_t style) {
    uint32_t flags = 0;
    for (const StyleFlag& entry : LABEL_LAYOUT_FLAGS)
        if (style & entry.style)
            flags |= entry.flag;
    return flags;
}

}  // namespace

// A decoded text arrived: the control draws and measures it, and says so.
static void TextDecoded(uint32_t frameId, CtlTextStore* store, const FrameTextDecoded& decoded, uint32_t notifyCode) {
    if (!store->Resolve(decoded.text))
        return;
    FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
    FrameUpdateLayout(frameId);
    FrameNotify(frameId, notifyCode, (uintptr_t)(uint32_t)decoded.index, 0);
}

static CCtlTextLabel* Label(const FrameMsgHdr& hdr) {
    return (CCtlTextLabel*)*hdr.param;
}

uint32_t CtlTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        AnswerBase(wparam);
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CCtlTextLabel* label =
            hdr.style & CTLTEXT_STYLE_MODEL ? new CCtlTextModelLabel : new CCtlTextLabel;
        *hdr.param = (uintptr_t)label;
        if (const char16_t* coded = CreateParamText(wparam))
            label->m_store.SetCoded(hdr.frameId, coded);
        // A label takes no pointer input: the frames below it get it.
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        FrameSetGamepadFlags(hdr.frameId, 0, LABEL_GAMEPAD_FLAGS);
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_LANGUAGE);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (CCtlTextLabel* label = Label(hdr))
            label->Destroy();
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    // The class-wide messages have no param word.
    CCtlTextLabel* label = hdr.param ? Label(hdr) : nullptr;
    if (!label)
        return FrameDefProc(hdr, wparam, lparam);
    CtlTextStore& store = label->m_store;
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & TEXT_LAYER_MASK && store.HasShown())
            label->BuildContent(hdr.frameId, msg, LabelLayoutFlags(hdr.style));
        break;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        if (!store.HasShown()) {
            *msg.size = {0, hdr.style & CTLTEXT_STYLE_SINGLE_LINE ? FrameGetFontHeight(hdr.frameId) : 0};
            break;
        }
        const float rect[4] = {0, 0, msg.width, msg.height};
        float size[2];
        FrameMeasureText(size, hdr.frameId, store.Shown(), -1, rect, LabelLayoutFlags(hdr.style),
                         FRAME_TEXT_STYLE_DEFAULT, label->m_effects, nullptr);
        *msg.size = {size[0], size[1]};
        break;
    }
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidate(hdr.frameId);
        FrameUpdateLayout(hdr.frameId);
        break;
    case FRAME_MSG_TEXT_DECODED:
        TextDecoded(hdr.frameId, &store, *(const FrameTextDecoded*)wparam, CTL_TEXT_NOTIFY_DECODED);
        break;
    case FRAME_MSG_LANGUAGE:
        store.Redecode(hdr.frameId);
        break;
    case CTL_TEXT_MSG_GET_CODED_TEXT:
        CTL_CHECK(lparam, "codedText");
        ICtlTextCopyOut((TArray<char16_t>*)lparam, store.Coded());
        return 0;
    case CTL_TEXT_MSG_GET_COLOR:
        CTL_CHECK(lparam, "color");
        *(uint32_t*)lparam = label->m_color;
        return 0;
    case CTL_TEXT_MSG_GET_TEXT:
        ICtlTextCopyOut((TArray<char16_t>*)lparam, store.Shown());
        return 0;
    case CTL_TEXT_MSG_SET_MODEL_COLOR: {
        CTL_CHECK(FrameTestStyles(hdr.frameId, CTLTEXT_STYLE_MODEL), "FrameTestStyles(hdr.frameId, CTLTEXT_STYLE_MODEL)");
        CCtlTextModelLabel* model = static_cast<CCtlTextModelLabel*>(label);
        const uint32_t color = *(const uint32_t*)wparam;
        if (color != model->m_modelColor) {
            model->m_modelColor = color;
            TintModels(&model->m_models, color);
        }
        return 0;
    }
    case CTL_TEXT_MSG_SET_COLOR: {
        const uint32_t color = *(const uint32_t*)wparam;
        if (color != label->m_color) {
            label->m_color = color;
            FrameInvalidateLayers(hdr.frameId, TEXT_LAYER_MASK);
        }
        return 0;
    }
    case CTL_TEXT_MSG_SET_EFFECTS:
        if ((uint32_t)wparam != label->m_effects) {
            label->m_effects = (uint32_t)wparam;
            FrameInvalidateLayers(hdr.frameId, TEXT_LAYER_MASK);
            FrameUpdateLayout(hdr.frameId);
        }
        return 0;
    case CTL_TEXT_MSG_SET_CODED_TEXT:
        store.SetCoded(hdr.frameId, (const char16_t*)wparam);
        return 0;
    case CTL_TEXT_MSG_SET_TEXT: {
        const char16_t* text = (const char16_t*)wparam;
        store.SetPlain(text, StrLen(text));
        FrameInvalidateLayers(hdr.frameId, TEXT_LAYER_MASK);
        FrameUpdateLayout(hdr.frameId);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void CtlTextGetCodedText(uint32_t frameId, TArray<char16_t>* codedText) {
    FrameSendMessage(frameId, CTL_TEXT_MSG_GET_CODED_TEXT, 0, (uintptr_t)codedText);
}

void CtlTextGetDecodedText(uint32_t frameId, TArray<char16_t>* decodedText) {
    CTL_CHECK(decodedText, "decodedText");
    ICtlTextCopyOut(decodedText, nullptr);
    FrameSendMessage(frameId, CTL_TEXT_MSG_GET_TEXT, 0, (uintptr_t)decodedText);
}

void CtlTextSetCodedText(uint32_t frameId, const char16_t* codedText) {
    CTL_CHECK(codedText, "codedText");
    FrameSendMessage(frameId, CTL_TEXT_MSG_SET_CODED_TEXT, (uintptr_t)codedText, 0);
}

void CtlTextSetText(uint32_t frameId, const char16_t* text) {
    CTL_CHECK(text, "text");
    FrameSendMessage(frameId, CTL_TEXT_MSG_SET_TEXT, (uintptr_t)text, 0);
}

// ---- Text button

namespace {

struct CtlTextBtnState {
    uint32_t flags = 0;  // bit 0 pressed
    CtlTextStore store;
    uint32_t color = 0xff64beeb;
    uint32_t hoverColor = 0xff78d2ff;
    uint32_t effects = GR_FONT_UNDERLINE;
    TArray<HGrModel> models{MODEL_GROWTH_STEP};
    uint32_t modelColor = 0xffffffff;
};

constexpr uint32_t TEXT_BTN_PRESSED = 0x1;

bool IsTextBtnKey(uint32_t key) {
    return key == KEY_RETURN || key == KEY_SPACE || key == KEY_NUMPAD_ENTER;
}

}  // namespace

// A press: pressed, and with the notify-on-press style the click at once.
static void TextBtnPress(const FrameMsgHdr& hdr, CtlTextBtnState* state, uint32_t secondWord) {
    state->flags |= TEXT_BTN_PRESSED;
    if (hdr.style & CTL_TEXT_BTN_STYLE_NOTIFY_ON_PRESS)
        FrameNotify(hdr.frameId, CTL_TEXT_BTN_NOTIFY_CLICKED, 0, secondWord & 1);
}

static void TextBtnRelease(const FrameMsgHdr& hdr, CtlTextBtnState* state, bool inside) {
    const bool wasPressed = state->flags & TEXT_BTN_PRESSED;
    state->flags &= ~TEXT_BTN_PRESSED;
    if (wasPressed && inside && !(hdr.style & CTL_TEXT_BTN_STYLE_NOTIFY_ON_PRESS))
        FrameNotify(hdr.frameId, CTL_TEXT_BTN_NOTIFY_CLICKED, 0, 0);
}

uint32_t CtlTextBtnProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        AnswerBase(wparam);
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CtlTextBtnState* state = new CtlTextBtnState;
        *hdr.param = (uintptr_t)state;
        if (const char16_t* coded = CreateParamText(wparam))
            state->store.SetCoded(hdr.frameId, coded);
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_LANGUAGE);
        FrameSetCursor(hdr.frameId, CURSOR_HAND);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (CtlTextBtnState* state = (CtlTextBtnState*)*hdr.param) {
            CloseModels(&state->models);
            delete state;
        }
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    CtlTextBtnState* state = hdr.param ? (CtlTextBtnState*)*hdr.param : nullptr;
    if (!state)
        return FrameDefProc(hdr, wparam, lparam);
    CtlTextStore& store = state->store;
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (!(msg.layers & TEXT_LAYER_MASK) || !store.HasShown())
            break;
        const float rect[4] = {0, 0, msg.width, msg.height};
        const uint32_t color = FrameIsMouseOver(hdr.frameId) ? state->hoverColor : state->color;
        const bool keep = hdr.style & CTL_TEXT_BTN_STYLE_MODEL;
        if (keep)
            CloseModels(&state->models);
        FrameSetContentText(hdr.frameId, store.Shown(), -1, rect, FRAME_TEXT_MIDDLE, FRAME_TEXT_STYLE_DEFAULT,
                            state->effects, color, nullptr, keep ? &state->models : nullptr, TEXT_LAYER);
        if (keep)
            TintModels(&state->models, state->modelColor);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        float size[2] = {0, 0};
        if (store.HasShown()) {
            const float rect[4] = {0, 0, msg.width, msg.height};
            FrameMeasureText(size, hdr.frameId, store.Shown(), -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, state->effects,
                             nullptr);
        }
        *msg.size = {size[0], size[1]};
        break;
    }
    case FRAME_MSG_KEY_DOWN: {
        const FrameKeyDownMsg& msg = *(const FrameKeyDownMsg*)wparam;
        if (IsTextBtnKey(msg.key))
            TextBtnPress(hdr, state, msg.repeat);
        break;
    }
    case FRAME_MSG_KEY_UP: {
        const FrameKeyUpMsg& msg = *(const FrameKeyUpMsg*)wparam;
        // A withdrawn release (the frame was disabled) is no click.
        if (IsTextBtnKey(msg.key))
            TextBtnRelease(hdr, state, msg.released != 0);
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.button == 0) {
            const uint32_t frameId = hdr.frameId;
            TextBtnPress(hdr, state, msg.flags);
            if (!FrameIsValid(frameId))
                return 0;
        }
        break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.buttonState & 1) {
            if (msg.over)
                state->flags |= TEXT_BTN_PRESSED;
            else
                state->flags &= ~TEXT_BTN_PRESSED;
        }
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.button == 0) {
            const uint32_t frameId = hdr.frameId;
            TextBtnRelease(hdr, state, msg.over != 0);
            if (!FrameIsValid(frameId))
                return 0;
        }
        break;
    }
    case FRAME_MSG_FOCUS:
        FrameInvalidate(hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_HOVER: {
        const uint32_t frameId = hdr.frameId;
        FrameInvalidate(frameId);
        FrameNotify(frameId, CTL_TEXT_BTN_NOTIFY_HOVER, wparam, 0);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    }
    case FRAME_MSG_TEXT_DECODED:
        TextDecoded(hdr.frameId, &store, *(const FrameTextDecoded*)wparam, CTL_TEXT_BTN_NOTIFY_DECODED);
        break;
    case FRAME_MSG_LANGUAGE:
        store.Redecode(hdr.frameId);
        break;
    case CTL_TEXT_BTN_MSG_CLICK:
        if (!(state->flags & TEXT_BTN_PRESSED))
            FrameNotify(hdr.frameId, CTL_TEXT_BTN_NOTIFY_CLICKED, 0, 0);
        return 0;
    case CTL_TEXT_BTN_MSG_GET_COLOR:
        *(uint32_t*)wparam = state->color;
        return 0;
    case CTL_TEXT_BTN_MSG_GET_HOVER_COLOR:
        *(uint32_t*)wparam = state->hoverColor;
        return 0;
    case CTL_TEXT_BTN_MSG_GET_TEXT: {
        const CtlTextBtnBuffer& out = *(const CtlTextBtnBuffer*)wparam;
        const char16_t* shown = store.Shown();
        StrCopy(out.buffer, shown ? shown : u"", out.charCount);
        return 0;
    }
    case CTL_TEXT_BTN_MSG_GET_TEXT_LENGTH: {
        CTL_CHECK(wparam, "textLen");
        const char16_t* shown = store.Shown();
        *(uint32_t*)wparam = shown ? StrLen(shown) : 0;
        return 0;
    }
    case CTL_TEXT_BTN_MSG_SET_COLOR:
        state->color = *(const uint32_t*)wparam;
        FrameInvalidate(hdr.frameId);
        return 0;
    case CTL_TEXT_BTN_MSG_SET_EFFECTS:
        state->effects = *(const uint32_t*)wparam;
        FrameInvalidate(hdr.frameId);
        FrameUpdateLayout(hdr.frameId);
        return 0;
    case CTL_TEXT_BTN_MSG_SET_HOVER_COLOR:
        state->hoverColor = *(const uint32_t*)wparam;
        FrameInvalidate(hdr.frameId);
        return 0;
    case CTL_TEXT_BTN_MSG_SET_MODEL_COLOR:
        state->modelColor = *(const uint32_t*)wparam;
        TintModels(&state->models, state->modelColor);
        return 0;
    case CTL_TEXT_BTN_MSG_SET_CODED_TEXT:
        store.SetCoded(hdr.frameId, *(const char16_t* const*)wparam);
        return 0;
    case CTL_TEXT_BTN_MSG_SET_TEXT: {
        const CtlTextBtnText& in = *(const CtlTextBtnText*)wparam;
        store.SetPlain(in.text, std::min(StrLen(in.text), in.maxChars));
        FrameInvalidateLayers(hdr.frameId, TEXT_LAYER_MASK);
        FrameUpdateLayout(hdr.frameId);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void CtlTextBtnGetText(uint32_t frameId, char16_t* text, uint32_t charCount) {
    CTL_CHECK(text, "text");
    CtlTextBtnBuffer out = {text, charCount};
    FrameSendMessage(frameId, CTL_TEXT_BTN_MSG_GET_TEXT, (uintptr_t)&out, 0);
}

uint32_t CtlTextBtnGetTextLength(uint32_t frameId) {
    uint32_t length = 0;
    FrameSendMessage(frameId, CTL_TEXT_BTN_MSG_GET_TEXT_LENGTH, (uintptr_t)&length, 0);
    return length;
}

void CtlTextBtnSetTextStyle(uint32_t frameId, uint32_t effects) {
    FrameSendMessage(frameId, CTL_TEXT_BTN_MSG_SET_EFFECTS, (uintptr_t)&effects, 0);
}

void CtlTextBtnSetCodedText(uint32_t frameId, const char16_t* codedText) {
    CTL_CHECK(codedText, "codedText");
    FrameSendMessage(frameId, CTL_TEXT_BTN_MSG_SET_CODED_TEXT, (uintptr_t)&codedText, 0);
}

void CtlTextBtnSetText(uint32_t frameId, const char16_t* text, uint32_t maxChars) {
    CTL_CHECK(text, "text");
    CtlTextBtnText in = {text, maxChars};
    FrameSendMessage(frameId, CTL_TEXT_BTN_MSG_SET_TEXT, (uintptr_t)&in, 0);
}

// ---- Selectable text

namespace {

struct CtlTextSelState {
    int32_t m_selected = 0;
    int32_t m_selectable = 1;
    CtlTextStore store;
    uint32_t layoutFlags = 0;
    int32_t number = -1;
    float columnWidth = 0;
};

constexpr uint32_t SELECTED_HOVER_BACK = 0xff969696;
constexpr uint32_t SELECTED_BACK = 0xff808080;
constexpr uint32_t HOVER_BACK = 0xff404040;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

static void SelChanged(uint32_t frameId) {
    FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
    FrameUpdateLayout(frameId);
}

static void SelBack(uint32_t frameId, const FrameBuildContentMsg& msg, const CtlTextSelState& state) {
    if (!(msg.layers & 1u << BACK_LAYER) || !state.m_selectable)
        return;
    const bool over = FrameIsMouseOver(frameId);
    uint32_t color;
    if (state.m_selected)
        color = over ? SELECTED_HOVER_BACK : SELECTED_BACK;
    else if (over)
        color = HOVER_BACK;
    else
        return;
    CtlSetContentColor(frameId, msg.frameRect, color, BACK_LAYER, nullptr);
}

uint32_t CtlTextSelectableProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        AnswerBase(wparam);
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CtlTextSelState* state = new CtlTextSelState;
        *hdr.param = (uintptr_t)state;
        state->layoutFlags = hdr.style & CTL_TEXT_SEL_STYLE_SINGLE_LINE ? (uint32_t)FRAME_TEXT_SINGLE_LINE : 0u;
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_LANGUAGE);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete (CtlTextSelState*)*hdr.param;
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    CtlTextSelState* state = hdr.param ? (CtlTextSelState*)*hdr.param : nullptr;
    if (!state)
        return FrameDefProc(hdr, wparam, lparam);
    CtlTextStore& store = state->store;
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & TEXT_LAYER_MASK) {
            float left = msg.clientRect[0];
            const float right = msg.clientRect[2];
            if (state->number != -1) {
                char16_t digits[16];
                StrPrintf(digits, 16, u"%i", state->number);
                const float column = std::min(left + state->columnWidth, right);
                const float rect[4] = {left, msg.clientRect[1], column, msg.clientRect[3]};
                FrameSendTextMessage(frameId, CTL_TEXT_SEL_MSG_RENDER_NUMBER, digits, -1, rect, 0, 0, 0, nullptr,
                                     nullptr);
                if (!FrameIsValid(frameId))
                    return 0;
                left = column;
            }
            if (store.HasShown()) {
                const float rect[4] = {left, msg.clientRect[1], right, msg.clientRect[3]};
                FrameSendTextMessage(frameId, CTL_TEXT_SEL_MSG_RENDER_TEXT, store.Shown(), -1, rect,
                                     state->layoutFlags, 0, 0, nullptr, nullptr);
                if (!FrameIsValid(frameId))
                    return 0;
            }
        }
        FrameSendMessage(frameId, CTL_TEXT_SEL_MSG_RENDER_BACK, wparam, 0);
        break;
    }
    case CTL_TEXT_SEL_MSG_RENDER_TEXT:
    case CTL_TEXT_SEL_MSG_RENDER_NUMBER: {
        const TextLayoutRequest& request = *(const TextLayoutRequest*)wparam;
        const uint32_t color = FrameIsEnabled(frameId) ? 0 : DISABLED_TEXT_COLOR;
        FrameSetContentText(frameId, request.text, request.count, request.rect, request.layoutFlags,
                            FRAME_TEXT_STYLE_DEFAULT, request.fontEffects, color, request.params, request.models,
                            TEXT_LAYER);
        return 0;
    }
    case CTL_TEXT_SEL_MSG_RENDER_BACK:
        SelBack(frameId, *(const FrameBuildContentMsg*)wparam, *state);
        return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        const float fontHeight = FrameGetFontHeight(frameId);
        float size[2] = {0, 0};
        if (store.HasShown()) {
            const float rect[4] = {0, 0, msg.width, msg.height};
            FrameMeasureText(size, frameId, store.Shown(), -1, rect, state->layoutFlags, FRAME_TEXT_STYLE_DEFAULT, 0,
                             nullptr);
        } else if (hdr.style & CTL_TEXT_SEL_STYLE_SINGLE_LINE) {
            size[1] = std::min(fontHeight, msg.height);
        }
        if (state->number != -1) {
            size[0] = std::min(size[0] + state->columnWidth, msg.width);
            size[1] = std::min(std::max(size[1], fontHeight), msg.height);
        }
        *msg.size = {size[0], size[1]};
        break;
    }
    case FRAME_MSG_GET_BORDERS: {
        FrameBorders& borders = *(FrameBorders*)lparam;
        borders = {1, 2, 1, 0};  // left, bottom, right, top
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.button == 0 && state->m_selectable) {
            if (!state->m_selected) {
                FrameNotify(frameId, CTL_TEXT_SEL_NOTIFY_SELECT, 0, 0);
                if (!FrameIsValid(frameId))
                    return 0;
            }
            if (!(hdr.style & CTL_TEXT_SEL_STYLE_ACTIVATE_ON_RELEASE)) {
                FrameNotify(frameId, CTL_TEXT_SEL_NOTIFY_ACTIVATE, wparam, 0);
                if (!FrameIsValid(frameId))
                    return 0;
            }
        }
        break;
    }
    case FRAME_MSG_MOUSE_UP: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.button == 0 && msg.over && hdr.style & CTL_TEXT_SEL_STYLE_ACTIVATE_ON_RELEASE) {
            FrameNotify(frameId, CTL_TEXT_SEL_NOTIFY_ACTIVATE, wparam, 0);
            if (!FrameIsValid(frameId))
                return 0;
        }
        break;
    }
    case FRAME_MSG_MOUSE_MOVE:
        if (hdr.style & CTL_TEXT_SEL_STYLE_SELECT_ON_MOVE && state->m_selectable && !state->m_selected &&
            ((const FrameMouseMsg*)wparam)->over) {
            FrameNotify(frameId, CTL_TEXT_SEL_NOTIFY_SELECT, 0, 0);
            if (!FrameIsValid(frameId))
                return 0;
        }
        break;
    case FRAME_MSG_MOUSE_HOVER:
        if (state->m_selectable)
            FrameInvalidate(frameId);
        break;
    case FRAME_MSG_ENABLE:
        FrameInvalidateLayers(frameId, TEXT_LAYER_MASK);
        if (!wparam && state->m_selected) {
            FrameNotify(frameId, CTL_TEXT_SEL_NOTIFY_LOST, 0, 0);
            if (!FrameIsValid(frameId))
                return 0;
        }
        break;
    case FRAME_MSG_TEXT_DECODED:
        TextDecoded(frameId, &store, *(const FrameTextDecoded*)wparam, CTL_TEXT_SEL_NOTIFY_DECODED);
        break;
    case FRAME_MSG_LANGUAGE:
        store.Redecode(frameId);
        break;
    case CTL_TEXT_SEL_MSG_DESELECT:
        CTL_CHECK(state->m_selected, "m_selected");
        state->m_selected = 0;
        FrameInvalidate(frameId);
        return 0;
    case CTL_TEXT_SEL_MSG_SELECT:
        CTL_CHECK(!state->m_selected, "!m_selected");
        CTL_CHECK(state->m_selectable, "m_selectable");
        state->m_selected = 1;
        FrameInvalidate(frameId);
        return 0;
    case CTL_TEXT_SEL_MSG_GET_NUMBER:
        *(CtlTextSelNumber*)lparam = {state->number, state->columnWidth};
        return 0;
    case CTL_TEXT_SEL_MSG_IS_SELECTABLE:
        *(int32_t*)lparam = state->m_selectable;
        return 0;
    case CTL_TEXT_SEL_MSG_IS_SELECTED:
        *(int32_t*)lparam = state->m_selected;
        return 0;
    case CTL_TEXT_SEL_MSG_GET_TEXT:
        ICtlTextCopyOut((TArray<char16_t>*)lparam, store.Shown());
        return 0;
    case CTL_TEXT_SEL_MSG_SET_NUMBER: {
        const CtlTextSelNumber& in = *(const CtlTextSelNumber*)wparam;
        if (in.number != state->number || in.columnWidth != state->columnWidth) {
            state->number = in.number;
            state->columnWidth = in.columnWidth;
            SelChanged(frameId);
        }
        return 0;
    }
    case CTL_TEXT_SEL_MSG_SET_SELECTABLE: {
        const int32_t selectable = wparam ? 1 : 0;
        if (selectable != state->m_selectable) {
            state->m_selectable = selectable;
            FrameInvalidate(frameId);
            if (!selectable && state->m_selected)
                FrameNotify(frameId, CTL_TEXT_SEL_NOTIFY_LOST, 0, 0);
        }
        return 0;
    }
    case CTL_TEXT_SEL_MSG_SET_CODED_TEXT: {
        const char16_t* coded = (const char16_t*)wparam;
        if (!coded) {
            store.Clear();
            SelChanged(frameId);
        } else if (!store.Coded() || StrCmp(store.Coded(), coded)) {
            store.SetCoded(frameId, coded);
        }
        return 0;
    }
    case CTL_TEXT_SEL_MSG_SET_TEXT: {
        const char16_t* text = (const char16_t*)wparam;
        if (!text) {
            store.Clear();
            SelChanged(frameId);
        } else if (store.m_textResolvedOffset != 0 || StrCmp(store.Shown(), text)) {
            store.SetPlain(text, StrLen(text));
            SelChanged(frameId);
        }
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void CtlTextSelectableGetText(uint32_t frameId, TArray<char16_t>* text) {
    CTL_CHECK(text, "unencodedText");
    ICtlTextCopyOut(text, nullptr);
    FrameSendMessage(frameId, CTL_TEXT_SEL_MSG_GET_TEXT, 0, (uintptr_t)text);
}

void CtlTextSelectableSetNumber(uint32_t frameId, int32_t number, float columnWidth) {
    CtlTextSelNumber in = {number, columnWidth};
    FrameSendMessage(frameId, CTL_TEXT_SEL_MSG_SET_NUMBER, (uintptr_t)&in, 0);
}

int32_t CtlTextSelectableIsSelectable(uint32_t frameId) {
    int32_t value = 0;
    FrameSendMessage(frameId, CTL_TEXT_SEL_MSG_IS_SELECTABLE, 0, (uintptr_t)&value);
    return value;
}

int32_t CtlTextSelectableIsSelected(uint32_t frameId) {
    int32_t value = 0;
    FrameSendMessage(frameId, CTL_TEXT_SEL_MSG_IS_SELECTED, 0, (uintptr_t)&value);
    return value;
}

// Two remembered numbers decide only when the rest of the strings agrees, up to the next
// pair of digit runs or to the end.
int CtlTextSelectableCompareText(const char16_t* str1, const char16_t* str2) {
    CTL_CHECK(str1, "str1");
    CTL_CHECK(str2, "str2");
    uint32_t number1 = 0, number2 = 0;
    for (;;) {
        if (IsDigit(*str1) && IsDigit(*str2)) {
            if (number1 != number2)
                return number1 > number2 ? 1 : -1;
            number1 = StrToUnsigned(str1, &str1, 10);
            number2 = StrToUnsigned(str2, &str2, 10);
            // A run too long for 32 bits still ends at its last digit.
            while (IsDigit(*str1))
                ++str1;
            while (IsDigit(*str2))
                ++str2;
        }
        if (*str1 != *str2)
            return *str1 > *str2 ? 1 : -1;
        if (!*str1) {
            if (number1 == number2)
                return 0;
            return number1 > number2 ? 1 : -1;
        }
        ++str1;
        ++str2;
    }
}

bool CtlTextSelectableCompareFrames(uint32_t frameIdA, uint32_t frameIdB) {
    TArray<char16_t> a, b;
    CtlTextSelectableGetText(frameIdA, &a);
    CtlTextSelectableGetText(frameIdB, &b);
    return CtlTextSelectableCompareText(a.Ptr(), b.Ptr()) > 0;
}
