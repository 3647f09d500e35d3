#include "Client/Ui/Store/StorePromoPage.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t TEXT_STYLE_BASE = 0x300;
constexpr uint32_t TEXT_CREATE_STYLES[STORE_PROMO_TEXTS] = {0x24000, 0x4000, 0x4000, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint32_t TEXT_STYLES[STORE_PROMO_TEXTS] = {8, 9, 7, 0, 0, 0, 0, 7, 0, 7, 0, 7};
constexpr uint32_t TEXT_COLOR = 0xffffffff;
constexpr uint32_t TEXT_MSG_FORMAT = FRAME_MSG_EX + 5;  // 90
constexpr uint32_t TEXT_FORMAT = 16;
constexpr uint32_t BANDED[] = {STORE_PROMO_CHILD_TEXT + 9, STORE_PROMO_CHILD_TEXT + 11};
constexpr uint32_t OFFER_MOUSE_FLAGS = 16;
constexpr unsigned BULLETS = 4;
constexpr float PICTURE_SIDE = 256, BULLET_SIDE = 32, TILE_SIDE = 32, BANNER_INSET = 5, SCREEN_MARGIN = 40;
constexpr uint32_t LAYER_BACKGROUND = 0, LAYER_DECORATION = 1, LAYER_BIT_BACKGROUND = 1;

std::u16string ArtPath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

void SetPicture(uint32_t frame, uint32_t fileId, float side) {
    if (HGrMaterial material = StoreCreateArtMaterial(ArtPath(fileId).c_str(), false)) {
        CtlImgSetTexture(frame, material, {side, side}, {1, 1}, {0, 0});
        HandleClose(material);
    }
}

uint32_t CartCurrency() {
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    return cart ? cart->currency : 0;
}

class CPromoPage : public CCtlInstance {
public:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    float Half() const { return FrameGetFontHeight(ThisFrame()) / 2; }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        SetPicture(FrameCreate(frame, 0, STORE_PROMO_CHILD_PICTURE, CtlImgProc, 0, nullptr), STORE_ART_PROMO_PICTURE,
                   PICTURE_SIDE);
        for (unsigned i = 0; i < BULLETS; ++i)
            SetPicture(FrameCreate(frame, 0, STORE_PROMO_CHILD_BULLET + i, CtlImgProc, 0, nullptr),
                       STORE_ART_PROMO_BULLET, BULLET_SIDE);
        const uint32_t currency = CartCurrency();
        for (unsigned i = 0; i < STORE_PROMO_TEXTS; ++i) {
            uint32_t text = FrameCreate(frame, TEXT_CREATE_STYLES[i] | TEXT_STYLE_BASE, STORE_PROMO_CHILD_TEXT + i,
                                        CtlTextProc, (uintptr_t)TextBuildCoded(StorePromoTextId(i, currency)), nullptr);
            FrameSetTextStyle(text, TEXT_STYLES[i]);
            uint32_t color = TEXT_COLOR;
            FrameSendMessage(text, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
            FrameSendMessage(text, TEXT_MSG_FORMAT, TEXT_FORMAT, 0);
        }
        uint32_t offer = Child(STORE_PROMO_CHILD_OFFER);
        FrameSubclass(offer, StoreHoverGlow, 0);
        FrameSetMouseFlags(offer, OFFER_MOUSE_FLAGS, ~OFFER_MOUSE_FLAGS);
        for (uint32_t code : BANDED)
            FrameSubclass(Child(code), StoreBandDecoration, 0);
        FrameSubclass(frame, StorePanelFrame, 0);
    }

    Vec2 Measure(uint32_t code, float width) const {
        uint32_t child = Child(code);
        return child ? FrameMeasure(child, {std::max(0.0f, width), 10000}) : Vec2{0, 0};
    }

    // The banner's height and the texts below it, half a font height apart.
    float BelowBanner(float width) const {
        const float h = Half();
        float height = h + Measure(STORE_PROMO_CHILD_TEXT + 3, width).y;
        for (unsigned i = 0; i < BULLETS; ++i)
            height += h + std::max(BULLET_SIDE, Measure(STORE_PROMO_CHILD_TEXT + 4 + i, width - BULLET_SIDE - h).y);
        for (unsigned i = 8; i < STORE_PROMO_TEXTS; ++i)
            height += h + Measure(STORE_PROMO_CHILD_TEXT + i, width).y;
        return height + h;
    }

    void Place(uint32_t code, float x, float y, Vec2 size) {
        if (uint32_t child = Child(code))
            FrameSetRect(child, {x, y}, size);
    }

    // y grows upwards: the banner at the top, the texts stacked down from under it.
    void Layout() {
        FrameBox box = FrameGetClientRect(ThisFrame());
        const float w = box.x1 - box.x0, height = box.y1 - box.y0, s = w / STORE_PROMO_DESIGN_WIDTH, h = Half();
        const float bannerBottom = height - 256 * s;
        Place(STORE_PROMO_CHILD_PICTURE, 420 * s, bannerBottom + 28 * s, {200 * s, 200 * s});
        Vec2 t0 = Measure(STORE_PROMO_CHILD_TEXT + 1, 364 * s);
        Place(STORE_PROMO_CHILD_TEXT + 1, 28 * s, bannerBottom + 10 * s, {364 * s, t0.y});
        Vec2 t2 = Measure(STORE_PROMO_CHILD_TEXT + 2, 319 * s);
        Place(STORE_PROMO_CHILD_TEXT + 2, 675 * s, bannerBottom + 60 * s, {319 * s, t2.y});
        Place(STORE_PROMO_CHILD_OFFER, 720 * s, bannerBottom + 16 * s, {220 * s, 34 * s});
        float y = bannerBottom - h;
        auto stack = [&](uint32_t code, float x, float width) {
            Vec2 size = Measure(code, width);
            y -= size.y;
            Place(code, x, y, {std::max(0.0f, width), size.y});
            y -= h;
            return size.y;
        };
        stack(STORE_PROMO_CHILD_TEXT + 3, h, w - 2 * h);
        for (unsigned i = 0; i < BULLETS; ++i) {
            const float textWidth = w - 3 * h - BULLET_SIDE;
            Vec2 size = Measure(STORE_PROMO_CHILD_TEXT + 4 + i, textWidth);
            const float line = std::max(BULLET_SIDE, size.y);
            y -= line;
            Place(STORE_PROMO_CHILD_BULLET + i, h, y + (line - BULLET_SIDE) / 2, {BULLET_SIDE, BULLET_SIDE});
            Place(STORE_PROMO_CHILD_TEXT + 4 + i, 2 * h + BULLET_SIDE, y + (line - size.y) / 2,
                  {std::max(0.0f, textWidth), size.y});
            y -= h;
        }
        for (unsigned i = 8; i < STORE_PROMO_TEXTS; ++i)
            stack(STORE_PROMO_CHILD_TEXT + i, h, w - 2 * h);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if (!(msg.layers & LAYER_BIT_BACKGROUND))
                return false;
            const float w = msg.width, height = msg.height;
            const float bannerHeight = w / 4;
            float frameRect[4] = {0, 0, w, height};
            FrameSetContentArt(ThisFrame(), frameRect, ArtPath(STORE_ART_PROMO_FRAME).c_str(), {256, 256}, {0, 0},
                               {256, 256}, GR_TEXOP_BLEND, 0, LAYER_BACKGROUND, nullptr);
            float banner[4] = {BANNER_INSET, std::max(0.0f, height - BANNER_INSET - bannerHeight), w,
                               height - BANNER_INSET};
            FrameSetContentArt(ThisFrame(), banner, ArtPath(STORE_ART_PROMO_BANNER).c_str(), {1024, 256}, {0, 0},
                               {1024, 256}, GR_TEXOP_BLEND, 0, LAYER_BACKGROUND, nullptr);
            float tile[4] = {std::max(0.0f, w - TILE_SIDE), banner[3] - TILE_SIDE, w, banner[3]};
            FrameSetContentArt(ThisFrame(), tile, ArtPath(STORE_ART_PROMO_TILE).c_str(), {32, 32}, {0, 0}, {32, 32},
                               GR_TEXOP_BLEND, 0, LAYER_BACKGROUND, nullptr);
            return false;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMouseMsg& mouse = *(const FrameMouseMsg*)wparam;
            if (mouse.button != 0)
                return false;
            StorePlayClickSound();
            if (uint32_t offer = Child(STORE_PROMO_CHILD_OFFER); offer && FrameIsMouseOver(offer))
                FrameNotify(ThisFrame(), FRAME_NOTIFY_EX, 0, 0);
            return false;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            const float width = std::min(FrameGetRootSize().x - SCREEN_MARGIN, STORE_PROMO_DESIGN_WIDTH);
            *msg.size = {width, 256 * width / STORE_PROMO_DESIGN_WIDTH + BelowBanner(width)};
            *result = 0;
            return true;
        }
        case FRAME_MSG_LAYOUT:
            Layout();
            *result = 0;
            return true;
        default:
            return false;
        }
    }
};

}  // namespace

uint32_t StorePromoPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CPromoPage>(hdr, wparam, lparam);
}

uint32_t StoreBandDecoration(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & LAYER_BIT_BACKGROUND) {
            const float quarter = FrameGetFontHeight(hdr.frameId) / 4;
            float rect[4] = {msg.frameRect[0], msg.frameRect[1] - quarter, msg.frameRect[2], msg.frameRect[3] + quarter};
            HGrModel model = nullptr;
            FrameSetContentArt(hdr.frameId, rect, ArtPath(STORE_ART_BAND).c_str(), {256, 64}, {0, 0}, {256, 64},
                               GR_TEXOP_BLEND, 0, LAYER_DECORATION, &model);
            if (model) {
                // Mirrored across: u becomes 1 - u.
                GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
                GrTransformMultiplyRows(GR_TRANSFORM_TEXTURE, {-1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0});
                GrModelSetTextureTransform(model, 0);
            }
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}
