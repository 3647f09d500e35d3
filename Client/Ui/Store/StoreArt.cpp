#include "Client/Ui/Store/StoreArt.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Math.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <math.h>
#include <vector>

namespace {

constexpr float PI = 3.14159265358979f;
const uint32_t BUTTON_ART[STORE_ART_BUTTON_SETS] = {STORE_ART_BUTTON_SET0, STORE_ART_BUTTON_SET1, STORE_ART_BUTTON_SET2,
                                                    STORE_ART_BUTTON_SET3, STORE_ART_BUTTON_SET4};
constexpr uint32_t IMAGE_GLOW = 3;
constexpr uint32_t LAYER_BACKGROUND = 0, LAYER_DECORATION = 1, LAYER_HOVER = 5;
constexpr uint32_t LAYER_BIT_BACKGROUND = 1, LAYER_BIT_DECORATION = 2, LAYER_BIT_HOVER = 32;
constexpr float GLOW_SMOOTH_SECONDS = 0.5f;
constexpr float FLY_SMOOTH_SECONDS = 0.25f;
constexpr float FLY_END_T = 0.98f;
constexpr uint32_t BADGE_TEXT_1 = 80522, BADGE_TEXT_0 = 88096;
constexpr float BADGE_MARGIN = 5;
constexpr uint32_t BTN_CAPTION_TEXT_STYLE = 7;

std::u16string ArtPath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

// The button image sets: loaded with the first art button, freed with the last.
HFrameImageList s_buttonSets[STORE_ART_BUTTON_SETS];
unsigned s_buttonUsers;

void ButtonSetsAddRef() {
    if (s_buttonUsers++)
        return;
    for (unsigned i = 0; i < STORE_ART_BUTTON_SETS; ++i) {
        // Blended with each quad's constant colour: the disabled tint and the glow's alpha.
        s_buttonSets[i] = FrameImageListLoad(GR_FORMAT_ARGB_8888, GR_TEXOP_LOAD,
                                             GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT | GR_TEXFLAG_ARG_ALPHA_CONSTANT,
                                             {64, 64},
                                             {128, 128}, ArtPath(BUTTON_ART[i]).c_str(), 4);
    }
}

void ButtonSetsRelease() {
    if (--s_buttonUsers)
        return;
    for (HFrameImageList& list : s_buttonSets) {
        HandleCloseOptional(list);
        list = nullptr;
    }
}

// An image of a list as a quad of its own colour: the colour is set before the layer takes
// the model, so the layer draws with it.
void AddImage(uint32_t frame, const float rect[4], HFrameImageList list, uint32_t index, uint32_t color,
              uint32_t layer) {
    Vec2 texDims, texPos;
    HGrMaterial material = FrameImageListGetImage(list, index, &texDims, &texPos);
    if (!material)
        return;
    HGrModel model = FrameBuildQuad(rect, texPos, {texPos.x + texDims.x, texPos.y + texDims.y}, material);
    HandleClose(material);
    if (!model)
        return;
    GrModelSetColor(model, color);
    FrameSetContentModels(frame, 1, &model, layer);
    HandleClose(model);
}

void SetTextColor(uint32_t frame, uint32_t argb) {
    if (!frame)
        return;
    FrameSendMessage(frame, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&argb, 0);
}

class CArtButton;
std::vector<CArtButton*> s_buttons;

class CArtButton : public CCtlInstance {
public:
    CArtButton() {
        ButtonSetsAddRef();
        s_buttons.push_back(this);
    }
    ~CArtButton() {
        s_buttons.erase(std::find(s_buttons.begin(), s_buttons.end(), this));
        ButtonSetsRelease();
    }

    void OnCreate(uintptr_t createParam) {
        const char16_t* caption = (const char16_t*)createParam;
        if (caption && !TextValidateCoded(caption))
            caption = nullptr;
        uint32_t text = FrameCreate(ThisFrame(), 0, 0, CtlTextProc, (uintptr_t)caption, nullptr);
        if (FrameTestStyles(ThisFrame(), STORE_BTN_STYLE_SET0 | STORE_BTN_STYLE_SET4))
            FrameSetTextStyle(text, BTN_CAPTION_TEXT_STYLE);
        UpdateCaption();
    }

    void OnDestroy() { StopGlow(); }

    uint32_t Style() const { return FrameTestStyles(ThisFrame(), 0xffffffff); }

    uint32_t Image() const {
        return StoreArtButtonImage(Style(), FrameIsEnabled(ThisFrame()), FrameIsMouseOver(ThisFrame()), m_pressed != 0);
    }

    void UpdateCaption() {
        SetTextColor(FrameGetChild(ThisFrame(), 0),
                     StoreArtButtonCaptionColor(FrameIsEnabled(ThisFrame()), FrameIsMouseOver(ThisFrame())));
    }

    // The image's square at the bottom, on its side; the caption takes the rest.
    void Square(float width, float height, float rect[4]) const {
        float side = std::min(width, height);
        float x = StoreArtButtonImageOnLeft(Style()) ? 0 : width - side;
        rect[0] = x;
        rect[1] = 0;
        rect[2] = x + side;
        rect[3] = side;
    }

    void Click() {
        m_pressed = 1;
        FrameNotify(ThisFrame(), FRAME_NOTIFY_EX, 0, 0);
        FrameInvalidate(ThisFrame());
        StorePlayClickSound();
    }

    void StartGlow() {
        m_glowOn = 1;
        m_glow = {GLOW_SMOOTH_SECONDS, 0, 1, 0};
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_PREPARE);
        FrameInvalidate(ThisFrame());
    }

    void StopGlow() {
        if (!m_glowOn)
            return;
        m_glowOn = 0;
        FrameUnregisterMessage(ThisFrame(), FRAME_MSG_PREPARE);
        FrameInvalidate(ThisFrame());
    }

    void Prepare(float seconds) {
        if (!m_glowOn)
            return;
        MathSmoothDamp1(&m_glow, seconds);
        if (m_glow.current > 0.9f && m_glow.target == 1)
            m_glow.target = 0;
        else if (m_glow.current < 0.1f && m_glow.target == 0)
            m_glow.target = 1;
        // The glow layer is built again with its new alpha.
        FrameInvalidateLayers(ThisFrame(), LAYER_BIT_DECORATION);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            HFrameImageList list = s_buttonSets[StoreArtButtonSet(Style())];
            if (!list)
                return false;
            float rect[4];
            Square(msg.width, msg.height, rect);
            if (msg.layers & LAYER_BIT_BACKGROUND)
                AddImage(ThisFrame(), rect, list, Image(),
                         FrameIsEnabled(ThisFrame()) ? 0xffffffff : STORE_BTN_TINT_DISABLED, LAYER_BACKGROUND);
            if ((msg.layers & LAYER_BIT_DECORATION) && m_glowOn) {
                uint32_t alpha = (uint32_t)(std::clamp(m_glow.current, 0.0f, 1.0f) * 255);
                AddImage(ThisFrame(), rect, list, IMAGE_GLOW, alpha << 24 | 0xffffff, LAYER_DECORATION);
            }
            return false;
        }
        case FRAME_MSG_LAYOUT: {
            FrameBox box = FrameGetClientRect(ThisFrame());
            float w = box.x1 - box.x0, h = box.y1 - box.y0, side = std::min(w, h);
            if (uint32_t text = FrameGetChild(ThisFrame(), 0)) {
                float x = StoreArtButtonImageOnLeft(Style()) ? side : 0;
                FrameSetRect(text, {x, 0}, {std::max(0.0f, w - side), h});
            }
            *result = 0;
            return true;
        }
        case FRAME_MSG_ENABLE:
        case FRAME_MSG_MOUSE_HOVER:
        case FRAME_MSG_HOVER_CHANGED:
            UpdateCaption();
            FrameInvalidate(ThisFrame());
            return false;
        case FRAME_MSG_MOUSE_DOWN:
            if (((const FrameMouseMsg*)wparam)->button == 0)
                Click();
            return false;
        case STORE_BTN_MSG_CLICK:
            Click();
            *result = 0;
            return true;
        case STORE_BTN_MSG_HIGHLIGHT:
            // A repeated value changes nothing, so a second highlight does not restart the pulse.
            if (wparam && !m_glowOn)
                StartGlow();
            else if (!wparam)
                StopGlow();
            *result = 0;
            return true;
        case STORE_BTN_MSG_PRESSED:
            m_pressed = (uint32_t)wparam;
            FrameInvalidate(ThisFrame());
            *result = 0;
            return true;
        case FRAME_MSG_PREPARE:
            Prepare(*(const float*)wparam);
            return false;
        default:
            return false;
        }
    }

    MathSmooth1 m_glow = {GLOW_SMOOTH_SECONDS, 0, 1, 0};
    uint32_t m_glowOn = 0;
    uint32_t m_pressed = 0;
};

CArtButton* FindButton(uint32_t frameId) {
    for (CArtButton* button : s_buttons)
        if (button->ThisFrame() == frameId)
            return button;
    return nullptr;
}

class CFlyToCart;
std::vector<CFlyToCart*> s_flights;

class CFlyToCart : public CCtlInstance {
public:
    CFlyToCart() { s_flights.push_back(this); }
    ~CFlyToCart() { s_flights.erase(std::find(s_flights.begin(), s_flights.end(), this)); }

    void OnCreate(uintptr_t createParam) {
        if (createParam)
            m_param = *(const StoreFlyToCartParam*)createParam;
        m_art = ArtPath(m_param.fileId);
        FrameSetMouseFlags(ThisFrame(), 0, 0xffffffff);
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_PREPARE);
        m_moving = true;
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if (msg.layers & LAYER_BIT_BACKGROUND)
                FrameSetContentArt(ThisFrame(), msg.clientRect, m_art.c_str(), {256, 256}, {0, 0}, {256, 256}, 0, 0,
                                   LAYER_BACKGROUND, nullptr);
        } else if (hdr.msgId == FRAME_MSG_PREPARE && m_moving) {
            MathSmoothDamp1(&m_fader, *(const float*)wparam);
            Vec2 position, size;
            StoreFlyToCartPlace(m_param, m_fader.current, &position, &size);
            FrameSetRect(ThisFrame(), position, size);
            if (m_fader.current > FLY_END_T) {
                m_moving = false;
                FrameFade(ThisFrame(), 0.25f, 1, 0, 0);
                FrameUnregisterMessage(ThisFrame(), FRAME_MSG_PREPARE);
            }
        }
        return false;
    }

    StoreFlyToCartParam m_param = {};
    std::u16string m_art;
    MathSmooth1 m_fader = {FLY_SMOOTH_SECONDS, 0, 1, 0};
    bool m_moving = false;
};

class CBadge : public CCtlInstance {
public:
    void OnCreate(uintptr_t createParam) {
        m_art = ArtPath(STORE_ART_BADGE);
        uint32_t text = FrameCreate(ThisFrame(), 0x24000, 0, CtlTextProc,
                                    (uintptr_t)TextBuildCoded(StoreBadgeTextId(createParam)), nullptr);
        FrameSetTextStyle(text, 8);
    }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if (msg.layers & LAYER_BIT_BACKGROUND)
                FrameSetContentArt(ThisFrame(), msg.clientRect, m_art.c_str(), {STORE_BADGE_SIDE, STORE_BADGE_SIDE},
                                   {0, 0}, {STORE_BADGE_SIDE, STORE_BADGE_SIDE}, 0, 0, LAYER_BACKGROUND, nullptr);
            return false;
        }
        case FRAME_MSG_MEASURE:
            *((const FrameMeasureMsg*)wparam)->size = {(float)STORE_BADGE_SIDE, (float)STORE_BADGE_SIDE};
            *result = 0;
            return true;
        case FRAME_MSG_LAYOUT: {
            FrameBox box = FrameGetClientRect(ThisFrame());
            if (uint32_t text = FrameGetChild(ThisFrame(), 0))
                FrameSetRect(text, {BADGE_MARGIN, BADGE_MARGIN},
                             {std::max(0.0f, box.x1 - box.x0 - 2 * BADGE_MARGIN),
                              std::max(0.0f, box.y1 - box.y0 - 2 * BADGE_MARGIN)});
            *result = 0;
            return true;
        }
        default:
            return false;
        }
    }
    std::u16string m_art;
};

// The error line's icons: loaded with the first line, freed with the last.
HFrameImageList s_errorIcons;
unsigned s_errorUsers;

class CError;
std::vector<CError*> s_errors;

class CError : public CCtlInstance {
public:
    CError() {
        if (!s_errorUsers++) {
            ASSERT_MSG(!s_errorIcons, "!sm_imageList");
            s_errorIcons = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {32, 32}, {64, 64},
                                              ArtPath(STORE_ART_ERROR_ICONS).c_str(), 4);
        }
        s_errors.push_back(this);
    }
    ~CError() {
        s_errors.erase(std::find(s_errors.begin(), s_errors.end(), this));
        if (!--s_errorUsers) {
            HandleCloseOptional(s_errorIcons);
            s_errorIcons = nullptr;
        }
    }
    void OnCreate(uintptr_t createParam) {
        FrameCreate(ThisFrame(), 0, 1, CtlTextProc, (uintptr_t)TextBuildCoded((uint32_t)createParam), nullptr);
    }
    float Gap() const { return FrameGetFontHeight(ThisFrame()) / 2; }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if ((msg.layers & LAYER_BIT_BACKGROUND) && s_errorIcons) {
                float top = std::max(0.0f, (msg.height - 32) / 2);
                float rect[4] = {0, top, 32, top + 32};
                FrameSetContentImage(ThisFrame(), rect, s_errorIcons, m_icon, LAYER_BACKGROUND, nullptr);
            }
            return false;
        }
        case FRAME_MSG_LAYOUT: {
            FrameBox box = FrameGetClientRect(ThisFrame());
            float x = 32 + Gap();
            if (uint32_t text = FrameGetChild(ThisFrame(), 1))
                FrameSetRect(text, {x, 0}, {std::max(0.0f, box.x1 - box.x0 - x), box.y1 - box.y0});
            *result = 0;
            return true;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            Vec2 text = {0, 0};
            if (uint32_t child = FrameGetChild(ThisFrame(), 1))
                text = FrameMeasure(child, {msg.width, msg.height});
            *msg.size = {32 + Gap() + text.x, std::max(32.0f, text.y)};
            *result = 0;
            return true;
        }
        case STORE_ERROR_MSG_ICON:
            m_icon = wparam ? 3 : 1;
            FrameInvalidate(ThisFrame());
            *result = 0;
            return true;
        default:
            return false;
        }
    }
    uint32_t m_icon = 1;
};

}  // namespace

void StorePlayClickSound() {
    HSound sound = UiPlaySound(ArtPath(STORE_SOUND_CLICK).c_str(), false);
    (void)sound;
}

HGrMaterial StoreCreateArtMaterial(const char16_t* artPath, bool dimmed) {
    HGrTexture texture = GrTextureCreateFromFile(artPath, dimmed ? 112 : 48);
    if (!texture)
        return nullptr;
    if (dimmed)
        GrTextureAdjustColor(texture, 0, 1, 0, 0.3f, 0.8f);
    const uint32_t texOp = 7, texFlags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x20003e0, 0);
    HandleClose(texture);
    return material;
}

unsigned StoreArtButtonSet(uint32_t style) {
    if (style & STORE_BTN_STYLE_SET0)
        return 0;
    if (style & STORE_BTN_STYLE_SET4)
        return 4;
    if (style & STORE_BTN_STYLE_SET2)
        return 2;
    if (style & STORE_BTN_STYLE_SET1)
        return 1;
    if (style & STORE_BTN_STYLE_SET3)
        return 3;
    return 0;
}

bool StoreArtButtonImageOnLeft(uint32_t style) {
    if (style & (STORE_BTN_STYLE_SET0 | STORE_BTN_STYLE_SET4))
        return true;
    return !(style & (STORE_BTN_STYLE_SET1 | STORE_BTN_STYLE_SET2 | STORE_BTN_STYLE_SET3));
}

uint32_t StoreArtButtonImage(uint32_t style, bool enabled, bool underMouse, bool pressed) {
    if (!enabled)
        return 0;
    if (underMouse)
        return 1;
    if (pressed && (style & (STORE_BTN_STYLE_SET0 | STORE_BTN_STYLE_SET4)))
        return 2;
    return 0;
}

uint32_t StoreArtButtonCaptionColor(bool enabled, bool underMouse) {
    if (!enabled)
        return STORE_BTN_CAPTION_DISABLED;
    return underMouse ? STORE_BTN_CAPTION_HOT : STORE_BTN_CAPTION_NORMAL;
}

uint32_t StoreArtButton(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CArtButton>(hdr, wparam, lparam);
}

uint32_t StorePanelFrame(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_GET_BORDERS: {
        if (FrameBorders* borders = (FrameBorders*)lparam)
            *borders = {5, 5, 5, 5};
        return 1;
    }
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if ((msg.layers & LAYER_BIT_BACKGROUND) && (msg.layers & LAYER_BIT_DECORATION)) {
            // Widened past the frame so the art's shadow falls outside it (y grows upwards).
            float rect[4] = {msg.frameRect[0] - 13, msg.frameRect[1] - 26, msg.frameRect[2] + 11,
                             msg.frameRect[3] + 16};
            uint32_t variant = hdr.flags & 1;
            FrameSetContentArtGrid(hdr.frameId, rect,
                                   ArtPath(variant ? STORE_ART_PANEL1 : STORE_ART_PANEL0).c_str(), {128, 128}, 7, 0,
                                   LAYER_BACKGROUND, nullptr);
        }
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t StoreHoverGlow(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if ((msg.layers & LAYER_BIT_HOVER) && FrameIsMouseOver(hdr.frameId)) {
            float rect[4] = {msg.clientRect[0] - 4, msg.clientRect[1] - 4, msg.clientRect[2] + 4,
                             msg.clientRect[3] + 4};
            FrameSetContentArtGrid(hdr.frameId, rect, ArtPath(STORE_ART_HOVER_GLOW).c_str(), {32, 32}, 14, 0,
                                   LAYER_HOVER, nullptr);
        }
        break;
    }
    case FRAME_MSG_MOUSE_HOVER:
    case FRAME_MSG_HOVER_CHANGED:
        FrameInvalidate(hdr.frameId);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t StoreBadgeTextId(uintptr_t createParam) {
    return createParam == 1 ? BADGE_TEXT_1 : BADGE_TEXT_0;
}

uint32_t StoreBadge(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CBadge>(hdr, wparam, lparam);
}

void StoreFlyToCartPlace(const StoreFlyToCartParam& param, float t, Vec2* position, Vec2* size) {
    size->x = param.startW + (param.endSide - param.startW) * t;
    size->y = param.startH + (param.endSide - param.startH) * t;
    position->x = param.startX + (param.endX - param.startX) * t + cosf(2 * PI * t + PI / 2) * param.startW / 2;
    position->y = param.startY + (param.endY - param.startY) * t + sinf(2 * PI * t) * param.startH / 2;
}

uint32_t StoreFlyToCart(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CFlyToCart>(hdr, wparam, lparam);
}

uint32_t StoreError(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CError>(hdr, wparam, lparam);
}

HFrameImageList IStoreArtGetImageList(unsigned set) {
    return set < STORE_ART_BUTTON_SETS ? s_buttonSets[set] : s_errorIcons;
}

bool IStoreArtButtonGetGlow(uint32_t frameId, float* current, float* target) {
    CArtButton* button = FindButton(frameId);
    if (!button)
        return false;
    *current = button->m_glow.current;
    *target = button->m_glow.target;
    return button->m_glowOn != 0;
}

uint32_t IStoreArtButtonGetImage(uint32_t frameId) {
    CArtButton* button = FindButton(frameId);
    return button ? button->Image() : 0;
}

bool IStoreFlyToCartIsMoving(uint32_t frameId) {
    for (CFlyToCart* flight : s_flights)
        if (flight->ThisFrame() == frameId)
            return flight->m_moving;
    return false;
}

uint32_t IStoreErrorGetIcon(uint32_t frameId) {
    for (CError* line : s_errors)
        if (line->ThisFrame() == frameId)
            return line->m_icon;
    return 0;
}
