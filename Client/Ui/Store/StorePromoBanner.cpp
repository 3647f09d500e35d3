#include "Client/Ui/Store/StorePromoBanner.h"

#include "Base/Rtl/File.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t ART_STRIP = 296965, TEXT_BUTTON = 80950;
constexpr uint32_t TEXT_STYLES = 0x4300, TEXT_STYLE = 9, TEXT_STYLE_ALT = 10, WHITE = 0xffffffff;
constexpr int32_t TEXT_LAYER = 1, BACK_LAYER = -1;
constexpr float STRIP_SIDE = 64, BUTTON_MIN_WIDTH = 120;

constexpr StoreBannerSpec SPECS[STORE_BANNER_TYPES] = {
    {0, 0, false, false, 337049, 0, 0, 0},
    {78769, 78771, false, false, 347722, 0.05f, 0.375f, 0.85f},
    {80948, 80949, false, false, 341300, 0.6667f, 0.2833f, 0.6f},
    {78770, 78772, false, false, 0, 0.6667f, 0.2833f, 0.6f},
    {0, 88095, true, false, 352364, 0.0f, 0.6f, 0.6f},
    {0, 88928, false, false, 353690, 0.625f, 0.35f, 0.37f},
    {0, 89037, false, false, 354847, 0.625f, 0.35f, 0.47f},
    {0, 90035, false, false, 357498, 0.625f, 0.35f, 0.5f},
    {0, 92286, false, false, 361133, 0.625f, 0.35f, 0.5f},
    {0, 92295, false, false, 368340, 0.625f, 0.35f, 0.5f},
    {93367, 92304, true, false, 353690, 0.41f, 0.75f, 0.45f},
    {0, 93056, false, false, 365004, 0.625f, 0.35f, 0.5f},
    {0, 94066, false, false, 369093, 0.625f, 0.35f, 0.5f},
    {0, 94706, false, true, 369569, 0.575f, 0.4f, 0.47f},
    {0, 94706, false, true, 369567, 0.575f, 0.4f, 0.47f},
    {0, 94706, false, true, 369559, 0.575f, 0.4f, 0.47f},
    {94703, 94699, false, true, 369565, 0.575f, 0.4f, 0.47f},
    {94704, 94699, false, true, 369563, 0.575f, 0.4f, 0.47f},
    {94705, 94699, false, true, 369561, 0.575f, 0.4f, 0.47f},
    {0, 96305, false, false, 371688, 0.625f, 0.35f, 0.5f},
    {0, 97690, false, false, 373561, 0.625f, 0.35f, 0.5f},
    {0, 97841, false, false, 375812, 0.625f, 0.35f, 0.5f},
};

Vec2 Desired(uint32_t frame) {
    return frame ? FrameGetDesiredSize(frame) : Vec2{0, 0};
}

bool SetArt(uint32_t image, uint32_t fileId, Vec2 size) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrMaterial material = StoreCreateArtMaterial(path, false);
    if (!material)
        return false;
    CtlImgSetTexture(image, material, size, {1, 1}, {0, 0});
    HandleClose(material);
    return true;
}

class CBanner;
std::vector<CBanner*> s_banners;

class CBanner : public CCtlInstance {
public:
    CBanner() { s_banners.push_back(this); }
    ~CBanner() { s_banners.erase(std::find(s_banners.begin(), s_banners.end(), this)); }
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void OnCreate(uintptr_t createParam) {
        m_type = (uint32_t)createParam;
        StoreBannerSpec spec = StorePromoBannerSpec(m_type);
        uint32_t frame = ThisFrame();
        uint32_t picture = FrameCreate(frame, 0, STORE_BANNER_CHILD_PICTURE, CtlImgProc, 0, nullptr);
        FrameSetMouseFlags(picture, 0, FRAME_MOUSE_FLAGS_ALL);
        if (spec.art)
            m_hasPicture = SetArt(picture, spec.art, {STORE_BANNER_WIDTH, STORE_BANNER_HEIGHT});
        for (uint32_t code : {STORE_BANNER_CHILD_STRIP_LEFT, STORE_BANNER_CHILD_STRIP_RIGHT}) {
            uint32_t strip = FrameCreate(frame, 0, code, CtlImgProc, 0, nullptr);
            FrameSetLayer(strip, BACK_LAYER);
            FrameSetMouseFlags(strip, 0, FRAME_MOUSE_FLAGS_ALL);
            SetArt(strip, ART_STRIP, {STRIP_SIDE, STRIP_SIDE});
        }
        FrameSetMouseFlags(frame, 1, 0);
        if (m_type == 0)
            return;
        uint32_t title = FrameCreate(frame, TEXT_STYLES, STORE_BANNER_CHILD_TITLE, CtlTextProc,
                                     (uintptr_t)(spec.title ? TextBuildCoded(spec.title) : nullptr), nullptr);
        uint32_t subtitle = FrameCreate(frame, TEXT_STYLES, STORE_BANNER_CHILD_SUBTITLE, CtlTextProc,
                                        (uintptr_t)(spec.subtitle ? TextBuildCoded(spec.subtitle) : nullptr), nullptr);
        m_subtitleColor = spec.gold ? STORE_BANNER_GOLD : WHITE;
        for (uint32_t text : {title, subtitle}) {
            FrameSetLayer(text, TEXT_LAYER);
            FrameSetMouseFlags(text, 0, FRAME_MOUSE_FLAGS_ALL);
            uint32_t color = text == subtitle ? m_subtitleColor : WHITE;
            FrameSendMessage(text, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        }
        FrameSetTextStyle(title, TEXT_STYLE);
        FrameSetTextStyle(subtitle, spec.alt ? TEXT_STYLE_ALT : TEXT_STYLE);
        if (StorePromoBannerHasButton(m_type)) {
            uint32_t button = FrameCreate(frame, 0, STORE_BANNER_CHILD_BUTTON, StorePromoBannerButton, 0, nullptr);
            FrameSetLayer(button, TEXT_LAYER);
            FrameSetMouseFlags(button, 0, 1);
        }
    }

    void Layout(const FrameLayoutMsg& msg) {
        float screen = msg.clientWidth, w = STORE_BANNER_WIDTH, h = STORE_BANNER_HEIGHT, top = msg.clientHeight;
        float strip = StorePromoBannerStripWidth(screen, w), left = strip;
        FrameSetRect(Child(STORE_BANNER_CHILD_PICTURE), {left, top - h}, {w, h});
        FrameSetRect(Child(STORE_BANNER_CHILD_STRIP_LEFT), {0, top - h}, {strip, h});
        FrameSetRect(Child(STORE_BANNER_CHILD_STRIP_RIGHT), {left + w, top - h}, {strip, h});
        if (m_type == 0)
            return;
        StoreBannerSpec spec = StorePromoBannerSpec(m_type);
        float x = left + spec.columnLeft * w, cw = spec.columnWidth * w, font = FrameGetFontHeight(ThisFrame());
        Vec2 sub = Desired(Child(STORE_BANNER_CHILD_SUBTITLE)), title = Desired(Child(STORE_BANNER_CHILD_TITLE));
        // y grows upwards: the subtitle's bottom lies spec.bottom of the height below the top.
        float subBottom = top - spec.bottom * h;
        FrameSetRect(Child(STORE_BANNER_CHILD_SUBTITLE), {x, subBottom}, {cw, sub.y});
        float titleBottom = subBottom + sub.y + (font - 10);
        FrameSetRect(Child(STORE_BANNER_CHILD_TITLE), {x, titleBottom}, {cw, title.y});
        if (uint32_t button = Child(STORE_BANNER_CHILD_BUTTON)) {
            Vec2 size = Desired(button);
            float buttonTop = titleBottom + title.y + 2 * font;
            FrameSetRect(button, {x + (cw - size.x) / 2, buttonTop - size.y}, size);
        }
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            if (!wparam || ((const FrameMouseMsg*)wparam)->button != 0)
                return false;
            FrameNotify(ThisFrame(), FRAME_NOTIFY_EX, m_type, 0);
            StorePlayClickSound();
            break;
        case FRAME_MSG_LAYOUT: Layout(*(const FrameLayoutMsg*)wparam); break;
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            *msg.size = {FrameGetRootSize().x, STORE_BANNER_HEIGHT};
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }

    uint32_t m_type = 0;
    bool m_hasPicture = false;
    uint32_t m_subtitleColor = WHITE;
};

class CButton : public CCtlInstance {
public:
    uint32_t Text() const { return FrameGetChild(ThisFrame(), 0); }
    void OnCreate(uintptr_t) {
        uint32_t text = FrameCreate(ThisFrame(), 0, 0, CtlTextProc, (uintptr_t)TextBuildCoded(TEXT_BUTTON), nullptr);
        FrameSetMouseFlags(text, 0, FRAME_MOUSE_FLAGS_ALL);
    }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_LAYOUT: {
            const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
            Vec2 size = Desired(Text());
            FrameSetRect(Text(), {(msg.clientWidth - size.x) / 2, (msg.clientHeight - size.y) / 2}, size);
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            Vec2 size = Desired(Text());
            float font = FrameGetFontHeight(ThisFrame());
            *msg.size = {std::max(size.x, BUTTON_MIN_WIDTH) + font, size.y + font};
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }
};

CBanner* FindBanner(uint32_t frameId) {
    for (CBanner* banner : s_banners)
        if (banner->ThisFrame() == frameId)
            return banner;
    return nullptr;
}

}  // namespace

StoreBannerSpec StorePromoBannerSpec(uint32_t type) {
    return type < STORE_BANNER_TYPES ? SPECS[type] : StoreBannerSpec{};
}

bool StorePromoBannerHasButton(uint32_t type) {
    return type == 2 || type == 3 || type >= STORE_BANNER_TYPES;
}

float StorePromoBannerStripWidth(float screenWidth, float pictureWidth) {
    return std::max(0.0f, (screenWidth - pictureWidth) / 2);
}

uint32_t StorePromoBanner(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CBanner>(hdr, wparam, lparam);
}

uint32_t StorePromoBannerButton(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CButton>(hdr, wparam, lparam);
}

uint32_t IStorePromoBannerGetType(uint32_t frameId) {
    CBanner* banner = FindBanner(frameId);
    return banner ? banner->m_type : 0;
}

bool IStorePromoBannerHasPicture(uint32_t frameId) {
    CBanner* banner = FindBanner(frameId);
    return banner && banner->m_hasPicture;
}

uint32_t IStorePromoBannerGetSubtitleColor(uint32_t frameId) {
    CBanner* banner = FindBanner(frameId);
    return banner ? banner->m_subtitleColor : 0;
}
