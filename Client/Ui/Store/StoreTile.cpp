#include "Client/Ui/Store/StoreTile.h"

#include "Base/Rtl/File.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreFile.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Engine/Controls/CtlFrameList.h"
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
#include "Engine/Text/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t NAME_TEXT_STYLE = 1;
constexpr uint32_t PICTURE_MOUSE_FLAGS = 16;
constexpr int32_t MARK_LAYER = 1;
constexpr float ARROW_SIDE = 16, TEXTURE_SIDE = 256;

struct FeaturedRows {
    uint32_t bit;  // 0: the default, last
    uint8_t rows[STORE_FEATURED_SLOTS];
};
constexpr FeaturedRows FEATURED[] = {
    {0x800, {87, 49, 50, 51, 52, 53}},
    {0x1000, {70, 79, 98, 100, 100, 100}},
    {0x2000, {19, 61, 87, 89, 58, 49}},
    {0x4000, {59, 58, 87, 89, 61, 19}},
    {0x10000, {19, 87, 88, 89, 61, 58}},
    {0, {61, 58, 49, 87, 89, 19}},
};

struct PictureSize {
    uint32_t first, last;  // rows, both inclusive
    uint32_t width, height;
};
constexpr PictureSize PICTURE_SIZES[] = {
    {37, 42, 185, 256},
    {54, 54, 230, 230},
    {56, 56, 256, 256},
};

StoreShopCart* GetCart() {
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    return cart;
}

Vec2 Desired(uint32_t frame) {
    return frame ? FrameGetDesiredSize(frame) : Vec2{0, 0};
}

class CTile;
std::vector<CTile*> s_tiles;

class CTile : public CCtlInstance {
public:
    CTile() { s_tiles.push_back(this); }
    ~CTile() { s_tiles.erase(std::find(s_tiles.begin(), s_tiles.end(), this)); }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    bool Compact() const { return FrameTestStyles(ThisFrame(), STORE_TILE_STYLE_COMPACT) != 0; }
    uint32_t FirstFile() const { return m_item ? m_item->picture : 0; }

    void OnCreate(uintptr_t createParam) {
        m_row = (uint32_t)createParam;
        m_item = ConstStoreFindItem(m_row);
        uint32_t frame = ThisFrame();
        uint32_t name = FrameCreate(frame, 0, STORE_TILE_CHILD_NAME, CtlTextProc,
                                    (uintptr_t)(m_item ? TextBuildCoded(m_item->name) : nullptr), nullptr);
        FrameSetTextStyle(name, NAME_TEXT_STYLE);
        if (!Compact()) {
            uint32_t arrow = FrameCreate(frame, 0, STORE_TILE_CHILD_ARROW, CtlImgProc, 0, nullptr);
            char16_t path[FILE_ID_MAX_PATH];
            MakeArchiveFilePath(path, STORE_ART_TILE_ARROW);
            if (HGrMaterial material = StoreCreateArtMaterial(path, false)) {
                CtlImgSetTexture(arrow, material, {ARROW_SIDE, ARROW_SIDE}, {1, 1}, {0, 0});
                HandleClose(material);
            }
        }
        uint32_t picture = FrameCreate(frame, 0, STORE_TILE_CHILD_PICTURE, CtlImgProc, 0, u"ImgItem");
        FrameSubclass(picture, StoreHoverGlow, 0);
        FrameSetMouseFlags(picture, PICTURE_MOUSE_FLAGS, 0);
        if (FirstFile() && StoreFileIsReady(FirstFile()))
            SetPicture();
        FrameRegisterMessage(frame, STORE_MSG_FILE_READY);
        FrameRegisterMessage(frame, STORE_MSG_ITEM_SHOW_DETAILS);
        FrameSetMouseFlags(frame, 1, 0);
    }

    void SetPicture() {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, FirstFile());
        HGrMaterial material = StoreCreateArtMaterial(path, false);
        if (!material)
            return;
        uint32_t w = 0, h = 0;
        StoreTilePictureSize(m_row, &w, &h);
        CtlImgSetTexture(Child(STORE_TILE_CHILD_PICTURE), material, {(float)w, (float)h},
                         {w / TEXTURE_SIDE, h / TEXTURE_SIDE}, {0, 0});
        HandleClose(material);
        m_hasPicture = true;
        FrameInvalidate(ThisFrame());
    }

    void Mark(uint32_t row) {
        if (Compact())
            return;
        uint32_t mark = Child(STORE_TILE_CHILD_MARK);
        if (row == m_row) {
            if (!mark) {
                mark = FrameCreate(ThisFrame(), 0, STORE_TILE_CHILD_MARK, FrameDefProc, 0, nullptr);
                FrameSetLayer(mark, MARK_LAYER);
            }
        } else if (mark) {
            FrameDestroy(mark);
        }
        FrameInvalidate(ThisFrame());
    }

    void Click() {
        if (!m_item)
            return;
        FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, m_item->category, 0);
        FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, m_row, 0);
        StorePlayClickSound();
    }

    // Half the font height as margins; y grows upwards, so the top is the client height.
    void Layout(const FrameLayoutMsg& msg) {
        float m = FrameGetFontHeight(ThisFrame()) / 2, s = STORE_TILE_PICTURE_SIDE;
        float w = msg.clientWidth, top = msg.clientHeight;
        Vec2 name = Desired(Child(STORE_TILE_CHILD_NAME));
        if (Compact()) {
            FrameSetRect(Child(STORE_TILE_CHILD_PICTURE), {(w - s) / 2, top - m - s}, {s, s});
            FrameSetRect(Child(STORE_TILE_CHILD_NAME), {m, top - 2 * m - s - name.y},
                         {std::max(0.0f, w - 2 * m), name.y});
        } else {
            float row = std::max({ARROW_SIDE, s, name.y});
            FrameSetRect(Child(STORE_TILE_CHILD_ARROW), {m, top - (row + ARROW_SIDE) / 2}, {ARROW_SIDE, ARROW_SIDE});
            float x = 2 * m + ARROW_SIDE;
            FrameSetRect(Child(STORE_TILE_CHILD_PICTURE), {x, top - (row + s) / 2}, {s, s});
            x += s + m;
            FrameSetRect(Child(STORE_TILE_CHILD_NAME), {x, top - (row + name.y) / 2},
                         {std::max(0.0f, w - x - m), name.y});
        }
        if (uint32_t mark = Child(STORE_TILE_CHILD_MARK))
            FrameSetRect(mark, {0, 0}, {w, top});
    }

    void Measure(const FrameMeasureMsg& msg) {
        float m = FrameGetFontHeight(ThisFrame()) / 2, s = STORE_TILE_PICTURE_SIDE;
        Vec2 name = Desired(Child(STORE_TILE_CHILD_NAME));
        if (Compact())
            *msg.size = {std::max(s, name.x) + 2 * m, s + name.y + 3 * m};
        else
            *msg.size = {ARROW_SIDE + s + name.x + 4 * m, std::max({ARROW_SIDE, s, name.y})};
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_TILE_MSG_GET_ROW: *result = m_row; return true;
        case STORE_TILE_MSG_MARK:
        case STORE_MSG_ITEM_SHOW_DETAILS: Mark((uint32_t)wparam); break;
        case STORE_MSG_FILE_READY:
            if (FirstFile() && (uint32_t)wparam == FirstFile())
                SetPicture();
            break;
        case FRAME_MSG_MOUSE_DOWN:
            if (wparam && ((const FrameMouseMsg*)wparam)->button == 0)
                Click();
            break;
        case FRAME_MSG_LAYOUT: Layout(*(const FrameLayoutMsg*)wparam); break;
        case FRAME_MSG_MEASURE: Measure(*(const FrameMeasureMsg*)wparam); break;
        default: return false;
        }
        *result = 0;
        return true;
    }

    uint32_t m_row = STORE_ROW_NONE;
    const ConstStoreItem* m_item = nullptr;
    bool m_hasPicture = false;
};

CTile* FindTile(uint32_t frameId) {
    for (CTile* tile : s_tiles)
        if (tile->ThisFrame() == frameId)
            return tile;
    return nullptr;
}

}  // namespace

const uint8_t* StoreFeaturedRows(uint32_t promotionFlags) {
    for (const FeaturedRows& featured : FEATURED)
        if (!featured.bit || (promotionFlags & featured.bit))
            return featured.rows;
    return FEATURED[0].rows;  // not reached: the last entry matches every flag set
}

void StoreTilePictureSize(uint32_t rowId, uint32_t* width, uint32_t* height) {
    for (const PictureSize& size : PICTURE_SIZES)
        if (rowId >= size.first && rowId <= size.last) {
            *width = size.width;
            *height = size.height;
            return;
        }
    const ConstStoreItem* item = ConstStoreFindItem(rowId);
    bool tall = item && (item->previewKind == 1 || item->previewKind == 3);
    *width = tall ? 185 : 256;
    *height = 256;
}

uint32_t StoreItemTile(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CTile>(hdr, wparam, lparam);
}

void StoreStartSectionFill(uint32_t sectionFrameId) {
    uint32_t list = FrameGetChild(sectionFrameId, 1);
    if (!list)
        return;
    StoreShopCart* cart = GetCart();
    FrameSendMessage(list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
    uint32_t locale = StoreGetLocale();
    const uint8_t* rows = StoreFeaturedRows(cart ? cart->promotionFlags : 0);
    for (uint32_t slot = 0; slot < STORE_FEATURED_SLOTS; ++slot) {
        uint32_t row = rows[slot];
        const ConstStoreItem* item = ConstStoreFindItem(row);
        if (row == STORE_ROW_NONE || !item || (item->locale != 0 && item->locale != locale))
            continue;
        if (cart && StoreItemIsAvailable(cart, row))
            CtlFrameListAddItem(list, STORE_FEATURED_STYLES, row, StoreItemTile, row);
    }
}

bool IStoreTileIsMarked(uint32_t frameId) {
    return FrameGetChild(frameId, STORE_TILE_CHILD_MARK) != 0;
}

bool IStoreTileHasPicture(uint32_t frameId) {
    CTile* tile = FindTile(frameId);
    return tile && tile->m_hasPicture;
}
