#include "Client/Ui/Store/StoreCheckout.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StorePrice.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float LINE_FADE_SECONDS = 0.25f;
constexpr uint32_t TEXT_CHECKOUT = 37711, TEXT_MINI_CHECKOUT = 38536, TEXT_MINI_CLOSE = 40;
constexpr uint32_t TEXT_REMOVE = 40824, TEXT_QUANTITY_HINT = 34888, TEXT_CONFIRMATION = 34894;
constexpr uint32_t TEXT_SHOP_ON = 38394, TEXT_LEAVE = 38393;
constexpr uint32_t STYLE_SIZED = FRAME_STYLE_SIZE_PARENT | FRAME_STYLE_SIZE_ANCESTOR;
constexpr uint32_t BTN_STYLE = CTL_BTN_STYLE_PUSHLIKE | STYLE_SIZED;
constexpr uint32_t VIEW_STYLE_CHECKOUT = 0x20000 | STYLE_SIZED, VIEW_STYLE_MINI = 0xa0000 | STYLE_SIZED;
constexpr uint32_t LINE_ITEM_STYLE_CHECKOUT = 0x1000;
constexpr uint32_t ACCEPTED = 0x4;
constexpr uint32_t QUANTITY_CHARS = 3;
constexpr uint32_t ART_LINE_PICTURE = 200559;
constexpr float LINE_PICTURE_SIDE = 16;

StoreShopCart* GetCart() {
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    return cart;
}

bool CartHasLines(const StoreShopCart* cart) {
    return cart && cart->entries.Count() > 0;
}

uint32_t CreateButton(uint32_t parent, uint32_t code, uint32_t style, uint32_t textId) {
    uint32_t button = FrameCreate(parent, style, code, UiCtlBtnProc, 0, nullptr);
    CtlBtnSetCodedText(button, TextBuildCoded(textId));
    return button;
}

Vec2 Desired(uint32_t frame) {
    return frame ? FrameGetDesiredSize(frame) : Vec2{0, 0};
}

void SetTextColor(uint32_t frame, uint32_t argb) {
    if (frame)
        FrameSendMessage(frame, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&argb, 0);
}

// ---- Cart line.

class CCartLine : public CCtlInstance {
public:
    void OnCreate(uintptr_t createParam) {
        m_row = (uint32_t)createParam;
        uint32_t frame = ThisFrame();
        CreateButton(frame, STORE_LINE_CHILD_REMOVE, BTN_STYLE, TEXT_REMOVE);
        uint32_t edit = FrameCreate(frame, CTL_EDIT_STYLE_NUMERIC, STORE_LINE_CHILD_QUANTITY, UiCtlEditProc, 0, nullptr);
        FrameSubclass(edit, StoreNoMarkupFilter, 0);
        CtlEditSetMaxChars(edit, QUANTITY_CHARS + 1);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_HINT, (uintptr_t)TextBuildCoded(TEXT_QUANTITY_HINT), 0);
        FrameCreate(frame, 0, STORE_LINE_CHILD_NAME, CtlTextProc, (uintptr_t)TextBuildCoded(NameText()), nullptr);
        FrameCreate(frame, 0x8000 | STYLE_SIZED, STORE_LINE_CHILD_PRICE, StorePriceText, 0, nullptr);
        uint32_t picture = FrameCreate(frame, 0, STORE_LINE_CHILD_PICTURE, CtlImgProc, 0, nullptr);
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, ART_LINE_PICTURE);
        if (HGrMaterial material = StoreCreateArtMaterial(path, false)) {
            CtlImgSetTexture(picture, material, {LINE_PICTURE_SIDE, LINE_PICTURE_SIDE}, {1, 1}, {0, 0});
            HandleClose(material);
        }
        const StoreShopCart* cart = GetCart();
        ShowQuantity(cart && StoreShopCartFind(cart, m_row) >= 0 ? StoreShopCartGetQuantity(cart, m_row) : 0);
        RefreshPrice();
        for (uint32_t msg : {STORE_MSG_ADD_TO_CART, STORE_MSG_REMOVE_FROM_CART, STORE_MSG_DETAILS_SELECT})
            FrameRegisterMessage(frame, msg);
    }

    uint32_t NameText() const {
        const ConstStoreItem* item = ConstStoreFindItem(m_row);
        return item ? item->name : 0;
    }

    void RefreshPrice() {
        const StoreShopCart* cart = GetCart();
        if (!cart || StoreShopCartFind(cart, m_row) < 0)
            return;
        StorePriceRecord record = StoreShopCartGetSalePrice(cart, m_row);
        FrameSendMessage(FrameGetChild(ThisFrame(), STORE_LINE_CHILD_PRICE), STORE_PRICE_MSG_SET, (uintptr_t)&record, 0);
    }

    void ColorName(uint32_t quantity) {
        SetTextColor(FrameGetChild(ThisFrame(), STORE_LINE_CHILD_NAME),
                     quantity ? STORE_LINE_NAME_COLOR : STORE_LINE_NAME_COLOR_ZERO);
    }

    // The digits need no string file, so the edit shows them at once.
    void ShowQuantity(uint32_t quantity) {
        std::u16string digits;
        for (char c : std::to_string(quantity))
            digits += (char16_t)c;
        // The edit's own change notification is not a player's typing.
        m_showing = true;
        CtlEditSetText(FrameGetChild(ThisFrame(), STORE_LINE_CHILD_QUANTITY), digits.c_str());
        m_showing = false;
        ColorName(quantity);
    }

    void OnChildNotify(const FrameNotification& note) {
        uint32_t frame = ThisFrame();
        if (note.childCode == STORE_LINE_CHILD_REMOVE && note.code == FRAME_NOTIFY_EX) {
            FrameEnable(FrameGetChild(frame, STORE_LINE_CHILD_REMOVE), false);
            FrameEnable(FrameGetChild(frame, STORE_LINE_CHILD_QUANTITY), false);
            StoreShopCart* cart = GetCart();
            if (cart && StoreShopCartFind(cart, m_row) >= 0)
                StoreShopCartRemove(cart, m_row);
            StorePlayClickSound();
        } else if (note.childCode == STORE_LINE_CHILD_QUANTITY && note.code == CTL_EDIT_NOTIFY_CHANGED && !m_showing) {
            char16_t text[QUANTITY_CHARS + 1] = {};
            CtlEditGetText(FrameGetChild(frame, STORE_LINE_CHILD_QUANTITY), QUANTITY_CHARS + 1, text);
            uint32_t value = StoreParseQuantity(text);
            StoreShopCart* cart = GetCart();
            // The cart clamps the value; a change broadcasts the kept quantity back.
            if (cart && StoreShopCartFind(cart, m_row) >= 0) {
                StoreShopCartSetQuantity(cart, m_row, value);
                value = StoreShopCartGetQuantity(cart, m_row);
            }
            ColorName(value);
        }
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_LINE_MSG_GET_ROW:
            if (lparam)
                *(uint32_t*)lparam = m_row;
            break;
        case STORE_LINE_MSG_SET_QUANTITY: ShowQuantity((uint32_t)wparam); break;
        case STORE_MSG_ADD_TO_CART:
        case STORE_MSG_REMOVE_FROM_CART: RefreshPrice(); break;
        case STORE_MSG_DETAILS_SELECT: {
            const StoreCartUpdate* change = (const StoreCartUpdate*)wparam;
            if (change && change->first == m_row) {
                m_row = change->second;
                RefreshPrice();
                CtlTextSetCodedText(FrameGetChild(ThisFrame(), STORE_LINE_CHILD_NAME), TextBuildCoded(NameText()));
            }
            break;
        }
        case FRAME_MSG_LAYOUT: Layout(*(const FrameLayoutMsg*)wparam); break;
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            float h = FrameGetFontHeight(ThisFrame()) / 2;
            float row = std::max(Desired(Child(STORE_LINE_CHILD_NAME)).y, Desired(Child(STORE_LINE_CHILD_QUANTITY)).y);
            *msg.size = {msg.width, (Checkout() ? row : 2 * row + h) + 2 * h};
            break;
        }
        default: return false;
        }
        *result = 0;
        return true;
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    bool Checkout() const { return FrameTestStyles(ThisFrame(), LINE_ITEM_STYLE_CHECKOUT) != 0; }

    // Half the font height as margin and gap; the parts are placed from the right edge.
    void Layout(const FrameLayoutMsg& msg) {
        float h = FrameGetFontHeight(ThisFrame()) / 2, w = msg.clientWidth, top = msg.clientHeight - h;
        FrameSetRect(Child(STORE_LINE_CHILD_PICTURE), {h, top - LINE_PICTURE_SIDE}, {LINE_PICTURE_SIDE, LINE_PICTURE_SIDE});
        float left = 2 * h + LINE_PICTURE_SIDE;
        Vec2 price = Desired(Child(STORE_LINE_CHILD_PRICE)), remove = Desired(Child(STORE_LINE_CHILD_REMOVE));
        Vec2 quantity = Desired(Child(STORE_LINE_CHILD_QUANTITY)), name = Desired(Child(STORE_LINE_CHILD_NAME));
        float quantityWidth = quantity.x + h + 40;
        float row = std::max({price.y, remove.y, quantity.y, name.y, LINE_PICTURE_SIDE});
        float y = top - row, right = w - h;
        auto place = [&](uint32_t code, float width, float rowY) {
            right -= width;
            FrameSetRect(Child(code), {std::max(left, right), rowY}, {width, row});
            right -= h;
        };
        if (Checkout()) {
            place(STORE_LINE_CHILD_PRICE, price.x, y);
            place(STORE_LINE_CHILD_REMOVE, remove.x, y);
            place(STORE_LINE_CHILD_QUANTITY, quantityWidth, y);
            FrameSetRect(Child(STORE_LINE_CHILD_NAME), {left, y}, {std::max(1.0f, right - left), row});
            return;
        }
        place(STORE_LINE_CHILD_PRICE, price.x, y);
        FrameSetRect(Child(STORE_LINE_CHILD_NAME), {left, y}, {std::max(1.0f, right - left), row});
        float y2 = y - row - h;
        FrameSetRect(Child(STORE_LINE_CHILD_QUANTITY), {left, y2}, {quantityWidth, row});
        float removeX = left + quantityWidth + h;
        FrameSetRect(Child(STORE_LINE_CHILD_REMOVE), {removeX, y2}, {std::max(1.0f, w - h - removeX), row});
    }

    uint32_t m_row = STORE_ROW_NONE;
    bool m_showing = false;
};

// ---- Cart list.

class CCartList;
std::vector<CCartList*> s_lists;

class CCartList : public CCtlInstance {
public:
    CCartList() { s_lists.push_back(this); }
    ~CCartList() { s_lists.erase(std::find(s_lists.begin(), s_lists.end(), this)); }

    bool Checkout() const { return FrameTestStyles(ThisFrame(), STORE_CART_LIST_STYLE_CHECKOUT) != 0; }
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t Page() const { return CtlViewGetPageId(Child(STORE_CART_LIST_CHILD_VIEW)); }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        bool checkout = Checkout();
        uint32_t view = FrameCreate(frame, checkout ? VIEW_STYLE_CHECKOUT : VIEW_STYLE_MINI, STORE_CART_LIST_CHILD_VIEW,
                                    UiCtlViewProc, 0, nullptr);
        CtlViewSetPage(view, {STYLE_SIZED, CtlFrameListProc, 0});
        const StoreShopCart* cart = GetCart();
        if (!checkout) {
            CreateButton(frame, STORE_CART_LIST_CHILD_CHECKOUT, BTN_STYLE | (CartHasLines(cart) ? 0u : (uint32_t)FRAME_STYLE_DISABLED),
                         TEXT_MINI_CHECKOUT);
            CreateButton(frame, STORE_CART_LIST_CHILD_CLOSE, BTN_STYLE, TEXT_MINI_CLOSE);
        }
        if (cart)
            for (unsigned i = 0; i < cart->entries.Count(); ++i)
                AddLine(cart->entries[i].row->index);
        for (uint32_t msg : {STORE_MSG_ADD_TO_CART, STORE_MSG_REMOVE_FROM_CART, STORE_MSG_UPDATE_IN_CART})
            FrameRegisterMessage(frame, msg);
        FrameSubclass(frame, StorePanelFrame, checkout ? 0 : 1);
    }

    void EnableCheckout() {
        if (uint32_t button = Child(STORE_CART_LIST_CHILD_CHECKOUT))
            FrameEnable(button, StoreShopCartIsReady(GetCart()));
    }

    void AddLine(uint32_t row) {
        uint32_t page = Page();
        if (!page)
            return;
        uint32_t line = CtlFrameListAddItem(page, Checkout() ? LINE_ITEM_STYLE_CHECKOUT : 0, m_nextCode++,
                                            StoreCartLineProc, row);
        FrameFade(line, LINE_FADE_SECONDS, 0, 1, FRAME_FADE_FROM_SOURCE);
        if (!Checkout()) {
            FrameNotify(ThisFrame(), STORE_CART_LIST_NOTIFY_HAS_LINES, CartHasLines(GetCart()), 0);
            EnableCheckout();
        }
    }

    // The first line showing the row, walked from the first item.
    uint32_t FindLine(uint32_t row) const {
        uint32_t page = Page(), code = 0;
        for (uint32_t item = CtlFrameListGetRelatedItem(page, CTL_FRAME_LIST_RELATION_FIRST, 0, &code); item;
             item = CtlFrameListGetRelatedItem(page, CTL_FRAME_LIST_RELATION_NEXT, code, &code)) {
            uint32_t lineRow = STORE_ROW_NONE;
            FrameSendMessage(item, STORE_LINE_MSG_GET_ROW, 0, (uintptr_t)&lineRow);
            if (lineRow == row && !m_leaving.count(item))
                return item;
        }
        return 0;
    }

    void RemoveLine(uint32_t row) {
        if (uint32_t line = FindLine(row)) {
            // The line goes with its fade; until then it is no longer the row's.
            m_leaving.insert(line);
            FrameFade(line, LINE_FADE_SECONDS, 1, 0, FRAME_FADE_DESTROY);
        }
        FrameNotify(ThisFrame(), STORE_CART_LIST_NOTIFY_HAS_LINES, CartHasLines(GetCart()), 0);
        EnableCheckout();
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_MSG_ADD_TO_CART: AddLine((uint32_t)wparam); break;
        case STORE_MSG_REMOVE_FROM_CART: RemoveLine((uint32_t)wparam); break;
        case STORE_MSG_UPDATE_IN_CART: {
            const StoreCartUpdate* update = (const StoreCartUpdate*)wparam;
            if (update)
                if (uint32_t line = FindLine(update->first))
                    FrameSendMessage(line, STORE_LINE_MSG_SET_QUANTITY, update->second, 0);
            EnableCheckout();
            break;
        }
        case FRAME_MSG_LAYOUT: Layout(*(const FrameLayoutMsg*)wparam); break;
        default: return false;
        }
        *result = 0;
        return true;
    }

    void OnChildNotify(const FrameNotification& note) {
        if (note.code != FRAME_NOTIFY_EX)
            return;
        if (note.childCode == STORE_CART_LIST_CHILD_CHECKOUT || note.childCode == STORE_CART_LIST_CHILD_CLOSE) {
            StorePlayClickSound();
            FrameNotify(ThisFrame(),
                        note.childCode == STORE_CART_LIST_CHILD_CHECKOUT ? STORE_CART_LIST_NOTIFY_CHECKOUT
                                                                         : STORE_CART_LIST_NOTIFY_CLOSE,
                        0, 0);
        }
    }

    void Layout(const FrameLayoutMsg& msg) {
        constexpr float M = 10;
        float w = msg.clientWidth, h = msg.clientHeight;
        uint32_t view = Child(STORE_CART_LIST_CHILD_VIEW);
        if (Checkout()) {
            FrameSetRect(view, {M, 0}, {std::max(1.0f, w - M), std::max(1.0f, h - M)});
            return;
        }
        Vec2 checkout = Desired(Child(STORE_CART_LIST_CHILD_CHECKOUT)), close = Desired(Child(STORE_CART_LIST_CHILD_CLOSE));
        float buttonH = std::max(checkout.y, close.y);
        float x1 = w - M - checkout.x;
        FrameSetRect(Child(STORE_CART_LIST_CHILD_CHECKOUT), {x1, h - M - buttonH}, {checkout.x, buttonH});
        FrameSetRect(Child(STORE_CART_LIST_CHILD_CLOSE), {x1 - M - close.x, h - M - buttonH}, {close.x, buttonH});
        float viewTop = h - M - buttonH - M;
        FrameSetRect(view, {M, M}, {std::max(1.0f, w - 2 * M), std::max(1.0f, viewTop - M)});
    }

    uint32_t m_nextCode = 0;
    std::set<uint32_t> m_leaving;
};

// ---- Confirmation page.

class CConfirmPage : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameCreate(frame, STYLE_SIZED, STORE_CONFIRM_CHILD_TEXT, CtlTextProc, 0, nullptr);
        FrameCreate(frame, STYLE_SIZED, STORE_CONFIRM_CHILD_TOTALS, StoreTotals, 0, nullptr);
        CreateButton(frame, STORE_CONFIRM_CHILD_SHOP_ON, BTN_STYLE, TEXT_SHOP_ON);
        CreateButton(frame, STORE_CONFIRM_CHILD_LEAVE, BTN_STYLE, TEXT_LEAVE);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_CONFIRM_MSG_REPLY:
            if (const StoreCheckoutReply* reply = (const StoreCheckoutReply*)wparam) {
                CtlTextSetCodedText(FrameGetChild(ThisFrame(), STORE_CONFIRM_CHILD_TEXT),
                                    StoreConfirmationText(reply->confirmationNumber));
                FrameSendMessage(FrameGetChild(ThisFrame(), STORE_CONFIRM_CHILD_TOTALS), STORE_TOTALS_MSG_SET,
                                 (uintptr_t)reply, 0);
            }
            break;
        case FRAME_MSG_LAYOUT: Layout(*(const FrameLayoutMsg*)wparam); break;
        default: return false;
        }
        *result = 0;
        return true;
    }

    void OnChildNotify(const FrameNotification& note) {
        if (note.code != FRAME_NOTIFY_EX)
            return;
        if (note.childCode == STORE_CONFIRM_CHILD_SHOP_ON) {
            FrameNotify(ThisFrame(), STORE_NOTIFY_SECOND, 0, 0);
            StorePlayClickSound();
        } else if (note.childCode == STORE_CONFIRM_CHILD_LEAVE) {
            FrameNotify(ThisFrame(), STORE_NOTIFY_CLICK, 0, 0);
            StorePlayClickSound();
        }
    }

    void Layout(const FrameLayoutMsg& msg) {
        uint32_t frame = ThisFrame();
        float h = FrameGetFontHeight(frame) / 2, w = msg.clientWidth, y = msg.clientHeight;
        uint32_t text = FrameGetChild(frame, STORE_CONFIRM_CHILD_TEXT), totals = FrameGetChild(frame, STORE_CONFIRM_CHILD_TOTALS);
        Vec2 textSize = Desired(text), totalsSize = Desired(totals);
        y -= textSize.y;
        FrameSetRect(text, {(w - textSize.x) / 2, y}, textSize);
        y -= 4 * h + totalsSize.y;
        FrameSetRect(totals, {(w - totalsSize.x) / 2, y}, totalsSize);
        uint32_t shopOn = FrameGetChild(frame, STORE_CONFIRM_CHILD_SHOP_ON), leave = FrameGetChild(frame, STORE_CONFIRM_CHILD_LEAVE);
        Vec2 a = Desired(shopOn), b = Desired(leave);
        float row = std::max(a.y, b.y);
        y -= 4 * h + row;
        FrameSetRect(shopOn, {w / 2 - h - a.x, y}, {a.x, row});
        FrameSetRect(leave, {w / 2 + h, y}, {b.x, row});
    }
};

}  // namespace

// ---- Checkout page.

namespace IUi {
namespace Store {
namespace Checkout {

class CCheckout;
std::vector<CCheckout*> s_pages;

class CCheckout : public UiCtlInstance {
public:
    CCheckout() { s_pages.push_back(this); }
    ~CCheckout() { s_pages.erase(std::find(s_pages.begin(), s_pages.end(), this)); }

    static void OnClassCreate(const FrameClassCreate& create) {
        LogWriteW(LOG_TYPE_PERF, u"%s FRAME_MSG_CLASS_CREATE", CLASS);
        *create.baseProc = CtlDefDlgProc;
    }

    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != STORE_CHECKOUT_MSG_GET && hdr.msgId != STORE_MSG_UPDATE_CART &&
            hdr.msgId != STORE_MSG_CHECKOUT_COMPLETE)
            return false;
        CCheckout* page = static_cast<CCheckout*>(UiCtlInstanceGet(hdr));
        switch (hdr.msgId) {
        case STORE_CHECKOUT_MSG_GET:
            LogWriteW(LOG_TYPE_PERF, u"%s STORE_CHECKOUT_MSG_GET", CLASS);
            page->FillRequest((StoreCheckoutRequest*)wparam);
            break;
        case STORE_MSG_UPDATE_CART:
            LogWriteW(LOG_TYPE_PERF, u"%s STORE_MSG_UPDATE_CART", CLASS);
            page->SetAccepted(false);
            break;
        default:
            LogWriteW(LOG_TYPE_PERF, u"%s STORE_MSG_CHECKOUT_COMPLETE", CLASS);
            FrameEnable(page->List(), true);
            break;
        }
        *result = 0;
        return true;
    }

    uint32_t List() const { return FrameGetChild(ThisFrame(), STORE_CHECKOUT_CHILD_LIST); }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        FrameCreate(frame, STORE_CART_LIST_STYLE_CHECKOUT | STYLE_SIZED, STORE_CHECKOUT_CHILD_LIST, StoreCartListProc, 0,
                    nullptr);
        uint32_t totals = FrameCreate(frame, STYLE_SIZED, STORE_CHECKOUT_CHILD_TOTALS, StoreTotals, 0, nullptr);
        FrameSubclass(totals, StorePanelFrame, 0);
        FrameCreate(frame, STYLE_SIZED, STORE_CHECKOUT_CHILD_TEXT, CtlTextProc, (uintptr_t)TextBuildCoded(TEXT_CHECKOUT),
                    nullptr);
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        FrameRegisterMessage(frame, STORE_MSG_CHECKOUT_COMPLETE);
        m_flags |= ACCEPTED;
        SetAccepted(false);
    }

    void OnFrameEnable(uintptr_t) override { LogWriteW(LOG_TYPE_PERF, u"%s FRAME_MSG_ENABLE", CLASS); }

    // Lines of quantity 0 buy nothing and are left out; with none left nothing is asked, so
    // no time-out is started and the list stays enabled.
    void FillRequest(StoreCheckoutRequest* request) {
        if (!request)
            return;
        request->count = 0;
        const StoreShopCart* cart = GetCart();
        if (cart)
            for (unsigned i = 0; i < cart->entries.Count() && request->count < NET_SHOP_CHECKOUT_ITEMS; ++i) {
                const StoreCartLine& line = cart->entries[i];
                if (!line.quantity)
                    continue;
                request->productCode[request->count] = StoreItemGetProductCode(line.row->index);
                request->quantity[request->count] = line.quantity;
                ++request->count;
            }
        if (!request->count)
            return;
        FrameEnable(List(), false);
        FrameStopTimer(ThisFrame(), STORE_CHECKOUT_TIMER);
        FrameSetTimer(ThisFrame(), STORE_CHECKOUT_TIMER, STORE_CHECKOUT_TIMEOUT_SECONDS);
    }

    void SetAccepted(bool accepted) {
        uint32_t flags = accepted ? m_flags | ACCEPTED : m_flags & ~ACCEPTED;
        if (flags == m_flags)
            return;
        m_flags = flags;
        FrameNotify(ThisFrame(), FRAME_NOTIFY_EX, 0, 0);
    }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_SHOP_CHECKOUT)
            return;
        // The request is answered: a later visit must not time out on it.
        FrameStopTimer(ThisFrame(), STORE_CHECKOUT_TIMER);
        StoreCheckoutReply reply;
        if (!StoreShopReadCheckout(posted.data, posted.bytes, &reply))
            LogWriteW(LOG_TYPE_ERROR, u"%s: a reply outside the protocol is a failed checkout", NET_CLASS);
        switch (reply.error) {
        case NET_SUCCESS:
            LogWriteW(LOG_TYPE_PERF, u"%s NET_SUCCESS", NET_CLASS);
            SetAccepted(true);
            break;
        case NET_ERR_TRANSACTION_IN_PROGRESS:
            LogWriteW(LOG_TYPE_PERF, u"%s NET_ERR_TRANSACTION_IN_PROGRESS", NET_CLASS);
            SetAccepted(false);
            break;
        default:
            LogWriteW(LOG_TYPE_PERF, u"%s default", NET_CLASS);
            if (uint32_t old = FrameGetChild(ThisFrame(), STORE_CHECKOUT_CHILD_ERROR))
                FrameDestroy(old);
            UiErrorCreateFromResult(ThisFrame(), STORE_CHECKOUT_CHILD_ERROR, GC_EVENT_SHOP_CHECKOUT,
                                    {&reply, sizeof(reply)});
            break;
        }
    }

    void OnFrameTimer(uintptr_t wparam) override {
        const FrameMsgTimer* timer = (const FrameMsgTimer*)wparam;
        if (timer && timer->code == STORE_CHECKOUT_TIMER)
            FrameNotify(ThisFrame(), STORE_NOTIFY_SECOND, 0, 0);
    }

    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        uint32_t frame = ThisFrame();
        float h = FrameGetFontHeight(frame), w = msg.clientWidth, inner = std::max(1.0f, w - 2 * h);
        uint32_t text = FrameGetChild(frame, STORE_CHECKOUT_CHILD_TEXT);
        uint32_t totals = FrameGetChild(frame, STORE_CHECKOUT_CHILD_TOTALS);
        float y = msg.clientHeight - h;
        float textH = Desired(text).y;
        y -= textH;
        FrameSetRect(text, {h, y}, {inner, textH});
        float totalsH = Desired(totals).y;
        y -= h + totalsH;
        FrameSetRect(totals, {h, y}, {inner, totalsH});
        y -= h;
        FrameSetRect(List(), {h, h}, {inner, std::max(1.0f, y - h)});
    }

    static constexpr const char16_t* CLASS = u"IUi::Store::Checkout::CCheckout::FrameProc";
    static constexpr const char16_t* NET_CLASS = u"IUi::Store::Checkout::CCheckout::OnFrameNet";
    uint32_t m_flags = 0;
};

}  // namespace Checkout
}  // namespace Store
}  // namespace IUi

using IUi::Store::Checkout::CCheckout;

uint32_t StoreCheckoutPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCheckout>(hdr, wparam, lparam);
}

uint32_t StoreCartListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCartList>(hdr, wparam, lparam);
}

uint32_t StoreCartLineProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCartLine>(hdr, wparam, lparam);
}

uint32_t StoreConfirmPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CConfirmPage>(hdr, wparam, lparam);
}

uint32_t StoreParseQuantity(const char16_t* text) {
    if (!text || !*text)
        return 0;
    uint32_t value = 0;
    for (unsigned i = 0; text[i]; ++i) {
        if (i >= QUANTITY_CHARS || text[i] < u'0' || text[i] > u'9')
            return 0;
        value = value * 10 + (uint32_t)(text[i] - u'0');
    }
    return value;
}

const char16_t* StoreConfirmationText(uint32_t confirmationNumber) {
    if (!confirmationNumber)
        return TextBuildCodedArgs(TEXT_CONFIRMATION, {{TEXT_PARAM_STR1, u""}});
    std::u16string digits;
    for (char c : std::to_string(confirmationNumber))
        digits += (char16_t)c;
    return TextBuildCodedArgs(TEXT_CONFIRMATION, {{TEXT_PARAM_STR1, digits.c_str()}});
}

bool IStoreCheckoutIsAccepted(uint32_t pageId) {
    for (const CCheckout* page : IUi::Store::Checkout::s_pages)
        if (page->ThisFrame() == pageId)
            return (page->m_flags & ACCEPTED) != 0;
    return false;
}

uint32_t IStoreCartListGetPage(uint32_t listId) {
    for (const CCartList* list : s_lists)
        if (list->ThisFrame() == listId)
            return list->Page();
    return 0;
}

unsigned IStoreCartListGetLines(uint32_t listId, uint32_t* lines, unsigned max) {
    for (const CCartList* list : s_lists) {
        if (list->ThisFrame() != listId)
            continue;
        uint32_t page = list->Page(), code = 0;
        unsigned count = 0;
        for (uint32_t item = CtlFrameListGetRelatedItem(page, CTL_FRAME_LIST_RELATION_FIRST, 0, &code); item;
             item = CtlFrameListGetRelatedItem(page, CTL_FRAME_LIST_RELATION_NEXT, code, &code))
            if (!list->m_leaving.count(item) && count < max)
                lines[count++] = item;
        return count;
    }
    return 0;
}
