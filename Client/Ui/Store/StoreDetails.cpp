#include "Client/Ui/Store/StoreDetails.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreFile.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StorePrice.h"
#include "Client/Ui/Store/StoreSkillList.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t HALF_PRICE_ROW = 63;
constexpr uint32_t URL_LINK1 = 48, URL_LINK1_REGION2 = 49, LINK1_REGION = 2;

struct RowLinks {
    uint32_t first, last;  // rows, both inclusive
    uint32_t link2, link3; // 0: none
};
constexpr RowLinks ROW_LINKS[] = {
    {58, 58, 41, 46}, {59, 59, 42, 46}, {60, 60, 43, 45}, {61, 61, 40, 0},
    {62, 62, 44, 47}, {68, 86, 50, 0},  {90, 99, 50, 0},  {87, 89, 51, 0},
};

}  // namespace

StorePriceRecord StoreDetailsPriceRecord(const StoreShopCart* cart, uint32_t rowId) {
    StorePriceRecord record = {};
    record.currency = cart->currency;
    StoreGetItemPrices(rowId, record.price);
    if (cart->currency >= NET_SHOP_CURRENCIES || !StoreShopCartIsOnSale(cart, rowId, false))
        return record;
    float full = record.price[cart->currency];
    if (rowId != HALF_PRICE_ROW) {
        record.regularPrice = StoreShopCartGetRegularPrice(cart, full);
    } else if (StoreShopCartIsOnSale(cart, HALF_PRICE_ROW, true)) {
        record.regularPrice = full;
        StoreGetItemPricesHalved(rowId, record.price);
    }
    return record;
}

StoreDetailsAddState StoreDetailsGetAddState(const StoreShopCart* cart, uint32_t rowId) {
    bool addable = StoreShopCartGetAddStatus(cart, rowId) == STORE_ADD_OK;
    return {addable, !addable && StoreShopCartFind(cart, rowId) < 0};
}

unsigned StoreDetailsLinkUrls(uint32_t rowId, uint32_t link, uint32_t region, uint32_t out[STORE_LINK_URLS_MAX]) {
    if (link == 1) {
        out[0] = region == LINK1_REGION ? URL_LINK1_REGION2 : URL_LINK1;
        return 1;
    }
    if (link != 2 && link != 3)
        return 0;
    for (const RowLinks& links : ROW_LINKS)
        if (rowId >= links.first && rowId <= links.last) {
            uint32_t url = link == 2 ? links.link2 : links.link3;
            if (!url)
                return 0;
            out[0] = url;
            return 1;
        }
    return 0;
}

uint32_t StoreDetailsTwinRow(uint32_t rowId, uint32_t storeLocale) {
    const ConstStoreItem* shown = ConstStoreFindItem(rowId);
    if (!shown || shown->locale == storeLocale)
        return STORE_ROW_NONE;
    const ConstStoreCategory* range = ConstStoreGetCategory(shown->category);
    if (!range)
        return STORE_ROW_NONE;
    uint32_t code = StoreItemGetProductCode(rowId);
    for (uint32_t slot = range->first; slot <= range->last && slot < STORE_ITEMS; ++slot) {
        const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
        if (item && StoreItemGetProductCode(item->index) == code && (item->locale == storeLocale || item->locale == 0))
            return item->index;
    }
    for (uint32_t slot = range->first; slot <= range->last && slot < STORE_ITEMS; ++slot) {
        const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
        if (item && (item->locale == shown->locale || item->locale == 0))
            return item->index;
    }
    return STORE_ROW_NONE;  // not reached: the shown row itself matches the second search
}

namespace {

constexpr uint32_t ADD_STYLE = 0x40302, TOGGLE_STYLE = 0x10301;
constexpr uint32_t ADD_TEXT = 32948, MESSAGE_TEXT = 54242, TOGGLE_TEXT = 54218;
constexpr uint32_t TEXT_STYLE = 7;
constexpr uint32_t KIND_TEXT = 0, KIND_TEXT_LEFT = 1, KIND_NONE = 2, KIND_SKILLS = 3;
constexpr float RIGHT_FREE = 30, PICTURE_SIDE = 128, PICTURE_ROW_EXTRA = 25;
constexpr uint32_t NOTIFY_CLOSE = 8;
constexpr uint32_t SKILL_LIST_LAYER = 1;
constexpr uint32_t STACKED[] = {STORE_DETAILS_CHILD_MESSAGE, STORE_DETAILS_CHILD_PRICE, STORE_DETAILS_CHILD_BADGE0,
                                STORE_DETAILS_CHILD_BADGE1};

StoreShopCart* GetCart() {
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    return cart;
}

class CDetails;
std::vector<CDetails*> s_pages;

class CDetails : public CCtlInstance {
public:
    CDetails() { s_pages.push_back(this); }
    ~CDetails() { s_pages.erase(std::find(s_pages.begin(), s_pages.end(), this)); }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    const ConstStoreItem* Item() const { return m_row == STORE_ROW_NONE ? nullptr : ConstStoreFindItem(m_row); }
    uint32_t Kind() const {
        const ConstStoreItem* item = Item();
        return item ? item->previewKind : KIND_NONE;
    }
    float Half() const { return FrameGetFontHeight(ThisFrame()) / 2; }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        uint32_t add = FrameCreate(frame, ADD_STYLE, STORE_DETAILS_CHILD_ADD, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetCodedText(add, TextBuildCoded(ADD_TEXT));
        FrameCreate(frame, 0, STORE_DETAILS_CHILD_PICTURE, CtlImgProc, 0, nullptr);
        uint32_t message = FrameCreate(frame, 0, STORE_DETAILS_CHILD_MESSAGE, CtlTextProc,
                                       (uintptr_t)TextBuildCoded(MESSAGE_TEXT), nullptr);
        FrameSetTextStyle(message, TEXT_STYLE);
        uint32_t color = STORE_DETAILS_MESSAGE_COLOR;
        FrameSendMessage(message, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        uint32_t price = FrameCreate(frame, 0, STORE_DETAILS_CHILD_PRICE, StorePriceText, 0, nullptr);
        FrameSetTextStyle(price, TEXT_STYLE);
        if (StoreShopCart* cart = GetCart()) {
            StorePriceRecord zero = {};
            zero.currency = cart->currency;
            FrameSendMessage(price, STORE_PRICE_MSG_SET, (uintptr_t)&zero, 0);
        }
        for (uint32_t i = 0; i < 2; ++i)
            FrameShow(FrameCreate(frame, 0, STORE_DETAILS_CHILD_BADGE0 + i, StoreBadge, i, nullptr), false);
        FrameCreate(frame, 0, STORE_DETAILS_CHILD_DESCRIPTION, CtlTextMlProc, 0, nullptr);
        uint32_t toggle = FrameCreate(frame, TOGGLE_STYLE, STORE_DETAILS_CHILD_SKILLS_TOGGLE, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetCodedText(toggle, TextBuildCoded(TOGGLE_TEXT));
        uint32_t skills = FrameCreate(frame, 0, STORE_DETAILS_CHILD_SKILLS, StoreSkillList, 0, nullptr);
        FrameSubclass(skills, UiCtlDlgProc, 1);
        FrameSetLayer(skills, SKILL_LIST_LAYER);
        FrameShow(skills, false);
        FrameShow(toggle, false);
        FrameShow(Child(STORE_DETAILS_CHILD_PICTURE), false);
        for (uint32_t msg : {STORE_MSG_ADD_TO_CART, STORE_MSG_REMOVE_FROM_CART, STORE_MSG_UPDATE_IN_CART,
                             STORE_MSG_DETAILS_SELECT, STORE_MSG_DETAILS_RESET})
            FrameRegisterMessage(frame, msg);
        UpdateAddState();
    }

    void UpdateAddState() {
        StoreShopCart* cart = GetCart();
        StoreDetailsAddState state = {false, false};
        if (cart && m_row != STORE_ROW_NONE)
            state = StoreDetailsGetAddState(cart, m_row);
        FrameEnable(Child(STORE_DETAILS_CHILD_ADD), state.addEnabled);
        FrameShow(Child(STORE_DETAILS_CHILD_PRICE), state.addEnabled);
        FrameShow(Child(STORE_DETAILS_CHILD_MESSAGE), state.messageShown);
    }

    void SetDescription(const ConstStoreItem& item) {
        std::u16string title = TextBuildCoded(item.name);
        const char16_t* text;
        if (item.previewKind == KIND_SKILLS)
            text = TextBuildCodedArgs(item.description, {{TEXT_PARAM_NUM1, item.picture},
                                                         {TEXT_PARAM_NUM2, item.previewFiles[0]},
                                                         {TEXT_PARAM_NUM3, m_counts.a + m_counts.b},
                                                         {TEXT_PARAM_NUM4, m_counts.a},
                                                         {TEXT_PARAM_NUM5, m_counts.b},
                                                         {TEXT_PARAM_NUM6, item.previewFiles[1]},
                                                         {TEXT_PARAM_CODED1, title.c_str()}});
        else
            text = TextBuildCodedArgs(item.description, {{TEXT_PARAM_NUM1, item.picture},
                                                         {TEXT_PARAM_NUM2, item.previewFiles[0]},
                                                         {TEXT_PARAM_NUM3, item.previewFiles[1]},
                                                         {TEXT_PARAM_CODED1, title.c_str()}});
        FrameSendMessage(Child(STORE_DETAILS_CHILD_DESCRIPTION), CTL_TEXT_ML_MSG_SET_CODED_TEXT, (uintptr_t)text, 0);
    }

    void SetPicture(uint32_t fileId) {
        uint32_t picture = Child(STORE_DETAILS_CHILD_PICTURE);
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileId);
        if (HGrMaterial material = fileId ? StoreCreateArtMaterial(path, false) : nullptr) {
            CtlImgSetTexture(picture, material, {PICTURE_SIDE, PICTURE_SIDE}, {1, 1}, {0, 0});
            HandleClose(material);
        }
        FrameShow(picture, true);
    }

    void Show(uint32_t row) {
        m_row = row;
        UpdateAddState();
        const ConstStoreItem* item = Item();
        if (StoreShopCart* cart = GetCart(); cart && item) {
            StorePriceRecord record = StoreDetailsPriceRecord(cart, row);
            FrameSendMessage(Child(STORE_DETAILS_CHILD_PRICE), STORE_PRICE_MSG_SET, (uintptr_t)&record, 0);
        }
        FrameShow(Child(STORE_DETAILS_CHILD_BADGE0), false);
        FrameShow(Child(STORE_DETAILS_CHILD_BADGE1), false);
        if (item) {
            // Starts fetching the pictures the description shows.
            for (uint32_t file : {item->picture, item->previewFiles[0], item->previewFiles[1], item->previewFiles[2]})
                if (file)
                    StoreFileIsReady(file);
            switch (item->previewKind) {
            case KIND_TEXT:
            case KIND_TEXT_LEFT:
                SetDescription(*item);
                FrameShow(Child(STORE_DETAILS_CHILD_SKILLS_TOGGLE), false);
                FrameShow(Child(STORE_DETAILS_CHILD_PICTURE), false);
                break;
            case KIND_SKILLS:
                m_counts = {0, 0};
                FrameSendMessage(Child(STORE_DETAILS_CHILD_SKILLS), STORE_SKILL_LIST_MSG_FILL, row,
                                 (uintptr_t)&m_counts);
                SetDescription(*item);
                FrameShow(Child(STORE_DETAILS_CHILD_SKILLS_TOGGLE), true);
                CtlBtnSetChecked(Child(STORE_DETAILS_CHILD_SKILLS_TOGGLE), 0);
                SetPicture(item->previewFiles[2]);
                break;
            default:
                break;
            }
        }
        FrameShow(Child(STORE_DETAILS_CHILD_SKILLS), false);
        FrameInvalidate(ThisFrame());
        FrameInvalidateLayout(ThisFrame());
    }

    void Added() {
        const ConstStoreItem* item = Item();
        if (!item)
            return;
        FrameBox box = FrameGetFrameRect(Child(STORE_DETAILS_CHILD_DESCRIPTION));
        StoreDetailsAdded added = {item->picture, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
        const uint32_t row = m_row, frame = ThisFrame();
        FrameNotify(frame, FRAME_NOTIFY_EX, (uintptr_t)&added, 0);
        if (!FrameIsValid(frame))
            return;
        if (StoreShopCart* cart = GetCart())
            StoreShopCartAdd(cart, row);
        UpdateAddState();
        StorePlayClickSound();
    }

    void OpenLink(uint32_t link) {
        uint32_t urls[STORE_LINK_URLS_MAX] = {};
        unsigned count = StoreDetailsLinkUrls(m_row, link, NetGameClientGetRegion(), urls);
        for (unsigned i = 0; i < count; ++i)
            UiOpenUrlById(urls[i]);
    }

    // Returns the notification's answer when the page takes it.
    bool ChildNotify(const FrameNotification& n, uint32_t* result) {
        switch (n.childCode) {
        case STORE_DETAILS_CHILD_ADD:
            if (n.code == FRAME_NOTIFY_EX && m_row != STORE_ROW_NONE)
                Added();
            return false;
        case STORE_DETAILS_CHILD_SKILLS_TOGGLE:
            if (n.code == FRAME_NOTIFY_EX) {
                uint32_t skills = Child(STORE_DETAILS_CHILD_SKILLS);
                FrameShow(skills, !FrameIsVisible(skills));
                FrameInvalidateLayout(ThisFrame());
                StorePlayClickSound();
            }
            return false;
        case STORE_DETAILS_CHILD_SKILLS:
            if (n.code == NOTIFY_CLOSE && n.data == 1) {
                FrameShow(Child(STORE_DETAILS_CHILD_SKILLS), false);
                CtlBtnSetChecked(Child(STORE_DETAILS_CHILD_SKILLS_TOGGLE), 0);
                *result = 1;
                return true;
            }
            return false;
        case STORE_DETAILS_CHILD_DESCRIPTION:
            if (n.code == CTL_TEXT_ML_NOTIFY_ANCHOR)
                OpenLink((uint32_t)n.data);
            return false;
        default:
            return false;
        }
    }

    bool Shown(uint32_t code) const {
        uint32_t child = Child(code);
        return child && FrameIsVisible(child);
    }
    Vec2 Measure(uint32_t code, float width) const {
        uint32_t child = Child(code);
        return child ? FrameMeasure(child, {std::max(0.0f, width), 10000}) : Vec2{0, 0};
    }

    // The stacked controls' height over the button (a gap of h above each one shown).
    float StackHeight(float width, float h) const {
        float height = 0;
        for (uint32_t code : STACKED)
            if (Shown(code))
                height += h + Measure(code, width).y;
        return height;
    }

    Vec2 MeasurePage(float width, float height) const {
        const uint32_t kind = Kind();
        if (kind == KIND_NONE)
            return {width, height};
        const float h = Half();
        float total = h + Measure(STORE_DETAILS_CHILD_DESCRIPTION, width - RIGHT_FREE).y + h +
                      Measure(STORE_DETAILS_CHILD_ADD, width).y + StackHeight(width, h);
        if (kind == KIND_TEXT_LEFT)
            total += PICTURE_SIDE + h;
        else if (kind == KIND_SKILLS)
            total += 2 * h + PICTURE_ROW_EXTRA +
                     std::max(PICTURE_SIDE, Measure(STORE_DETAILS_CHILD_SKILLS_TOGGLE, width).y);
        return {width, total};
    }

    void Place(uint32_t code, float x, float y, Vec2 size) {
        if (uint32_t child = Child(code))
            FrameSetRect(child, {x, y}, size);
    }

    // y grows upwards: the description at the top, the button at the bottom.
    void Layout() {
        const uint32_t kind = Kind();
        if (kind == KIND_NONE)
            return;
        FrameBox box = FrameGetClientRect(ThisFrame());
        const float w = box.x1 - box.x0, height = box.y1 - box.y0, h = Half();
        Vec2 desc = Measure(STORE_DETAILS_CHILD_DESCRIPTION, w - 2 * h - RIGHT_FREE);
        float top = height - h - desc.y;
        Place(STORE_DETAILS_CHILD_DESCRIPTION, h, top, {std::max(0.0f, w - 2 * h - RIGHT_FREE), desc.y});
        if (kind == KIND_SKILLS) {
            top -= h + PICTURE_SIDE;
            Place(STORE_DETAILS_CHILD_PICTURE, h, top, {PICTURE_SIDE, PICTURE_SIDE});
            Vec2 toggle = Measure(STORE_DETAILS_CHILD_SKILLS_TOGGLE, w - 3 * h - PICTURE_SIDE);
            Place(STORE_DETAILS_CHILD_SKILLS_TOGGLE, 2 * h + PICTURE_SIDE, top + (PICTURE_SIDE - toggle.y) / 2, toggle);
            Place(STORE_DETAILS_CHILD_SKILLS, 0.1f * w, 0.1f * height, {0.8f * w, 0.8f * height});
        }
        Vec2 button = Measure(STORE_DETAILS_CHILD_ADD, w - 2 * h);
        const bool right = kind == KIND_TEXT;
        const float buttonX = right ? std::max(h, w - h - button.x) : h;
        Place(STORE_DETAILS_CHILD_ADD, buttonX, h, button);
        float y = h + button.y;
        for (uint32_t code : STACKED) {
            if (!Shown(code))
                continue;
            Vec2 size = Measure(code, w - 2 * h);
            y += h;
            Place(code, right ? std::max(h, w - h - size.x) : h, y, size);
            y += size.y;
        }
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_DETAILS_MSG_SHOW:
            Show((uint32_t)wparam);
            break;
        case STORE_MSG_ADD_TO_CART:
        case STORE_MSG_REMOVE_FROM_CART:
        case STORE_MSG_UPDATE_IN_CART:
            if (m_row != STORE_ROW_NONE)
                Show(m_row);
            break;
        case STORE_MSG_DETAILS_SELECT:
            if (const StoreCartUpdate* update = (const StoreCartUpdate*)wparam; update && update->first == m_row)
                Show(update->second);
            break;
        case STORE_MSG_DETAILS_RESET:
            if (m_row != STORE_ROW_NONE) {
                uint32_t twin = StoreDetailsTwinRow(m_row, StoreGetLocale());
                if (twin != STORE_ROW_NONE)
                    Show(twin);
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            return wparam && ChildNotify(*(const FrameNotification*)wparam, result);
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            *msg.size = MeasurePage(msg.width, msg.height);
            break;
        }
        case FRAME_MSG_LAYOUT:
            Layout();
            break;
        default:
            return false;
        }
        *result = 0;
        return true;
    }

    uint32_t m_row = STORE_ROW_NONE;
    StoreSkillCounts m_counts = {0, 0};
};

}  // namespace

uint32_t StoreDetailsPage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CDetails>(hdr, wparam, lparam);
}

uint32_t IStoreDetailsGetRow(uint32_t pageFrame) {
    for (CDetails* page : s_pages)
        if (page->ThisFrame() == pageFrame)
            return page->m_row;
    return STORE_ROW_NONE;
}

bool IStoreDetailsGetCounts(uint32_t pageFrame, uint32_t* a, uint32_t* b) {
    for (CDetails* page : s_pages)
        if (page->ThisFrame() == pageFrame) {
            *a = page->m_counts.a;
            *b = page->m_counts.b;
            return true;
        }
    return false;
}
