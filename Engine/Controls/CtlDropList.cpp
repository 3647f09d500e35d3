#include "Engine/Controls/CtlDropList.h"

#include "Base/Rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Frame/FrTimer.h"

#include <algorithm>
#include <string.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t POPUP_STYLES = FRAME_STYLE_EPHEMERAL | FRAME_STYLE_POPUP | FRAME_STYLE_SIZE_PARENT;
constexpr uint32_t GAMEPAD_FLAGS = 0x30;
constexpr float INITIAL_POPUP_HEIGHT = 2000;
constexpr float RIGHT_BORDER = 16;
constexpr uint32_t ARROW_OPEN_COLOR = 0xff8080ff;
constexpr uint32_t ARROW_COLOR = 0xff404040;
constexpr uint32_t BOX_COLOR = 0xff202020;
constexpr uint32_t POPUP_COLOR = 0xff000000;
constexpr uint32_t TYPE_AHEAD_TIMER = 0;
constexpr float TYPE_AHEAD_SECONDS = 1;
constexpr size_t TYPE_AHEAD_CHARS = 32;
constexpr uint32_t BUTTON_PRIMARY = 0;
constexpr uint32_t BUTTON_PRIMARY_HELD = 1;
constexpr uint32_t KEY_ESCAPE = 9, KEY_ENTER = 20, KEY_SPACE = 21, KEY_PAD_ENTER = 105;
constexpr uint32_t KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31;

// One request id counter for all drop lists: a decoded text finds its item by the id alone,
// and the id tells an item from any other while it lives.
int32_t s_nextRequestId = 1;

struct Item {
    int32_t requestId = 0;
    bool resolved = false;
    int32_t data = 0;
    std::u16string coded;
    std::u16string decoded;
    bool selectable = true;
};

struct DropListState {
    uint32_t frame = 0;
    std::vector<Item> items;
    std::u16string typed;  // the type-ahead text
    float maxPopupHeight = INITIAL_POPUP_HEIGHT;
    int32_t selection = CTL_DROPLIST_INDEX_NULL;
    CtlDropListCompareFunc sortFunc = nullptr;
    bool pressOpen = false;
};

int32_t Count(const DropListState& s) {
    return (int32_t)s.items.size();
}

uint32_t Popup(const DropListState& s) {
    return FrameGetChild(s.frame, CTL_LIST);
}

bool HasStyle(const DropListState& s, uint32_t style) {
    return FrameTestStyles(s.frame, style) != 0;
}

void Notify(const DropListState& s, uint32_t code, uintptr_t data) {
    FrameNotify(s.frame, code, data, 0);
}

CtlDropListPopupMetrics Metrics(const DropListState& s) {
    CtlDropListPopupMetrics metrics = {};
    FrameSendMessage(s.frame, CTL_DROP_LIST_MSG_GET_POPUP_METRICS, 0, (uintptr_t)&metrics);
    return metrics;
}

int32_t NewRequestId() {
    const int32_t id = s_nextRequestId++;
    if (s_nextRequestId <= 0)
        s_nextRequestId = 1;
    return id;
}

// A coded text the program made badly is answered at once, inside FrameDecodeText, and may
// sort the items: the request is made from copies.
void RequestDecode(DropListState& s, unsigned index) {
    Item& item = s.items[index];
    item.requestId = NewRequestId();
    item.resolved = false;
    item.decoded.clear();
    const std::u16string coded = item.coded;
    FrameDecodeText(s.frame, coded.c_str(), item.requestId);
}

void AddRow(const DropListState& s, uint32_t popup, const Item& item);

void AddItem(DropListState& s, const char16_t* text, int32_t data, bool selectable) {
    const uint32_t frameId = s.frame;
    Item item;
    item.data = data;
    item.coded = text;
    item.selectable = selectable;
    s.items.push_back(std::move(item));
    // An open pop-up shows every item, also the new one the keys and message 96 may step onto;
    // its row comes first, so that a sort by an answer given at once finds it.
    if (const uint32_t popup = Popup(s)) {
        AddRow(s, popup, s.items.back());
        if (!FrameIsValid(frameId))
            return;
    }
    RequestDecode(s, (unsigned)s.items.size() - 1);
}

// ---- The pop-up

// The row of the pop-up under a point of its own coordinates, -1 for none.
int32_t PopupRowAt(uint32_t popup, Vec2 point) {
    int32_t row = CTL_LIST_INDEX_NULL, column = -1;
    CtlListHitTest hit = {point.x, point.y, &row, &column};
    FrameSendMessage(popup, CTL_LIST_MSG_HIT_TEST, (uintptr_t)&hit, 0);
    return row;
}

// The pop-up without a skin: a list on black.
uint32_t PopupProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlListProc;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element != 0)
            break;
        CtlSetContentColor(hdr.frameId, msg.rect, POPUP_COLOR, msg.layer, msg.model);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// On top of the pop-up, whatever its skin: the row under a pointer that moves without a
// button follows it.
uint32_t PopupHoverProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_MOUSE_MOVE) {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (!msg.buttonState) {
            const int32_t row = PopupRowAt(hdr.frameId, {msg.x, msg.y});
            if (row >= 0)
                FrameSendMessage(hdr.frameId, CTL_LIST_MSG_SELECT, (uintptr_t)(intptr_t)row, 0);
            if (!FrameIsValid(hdr.frameId))
                return 0;
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void AddRow(const DropListState& s, uint32_t popup, const Item& item) {
    const int32_t textFlag = HasStyle(s, CTL_DROP_LIST_STYLE_ROW_TEXT_FLAG) ? CtlListItem::STYLE_TEXT_FLAG : 0;
    std::u16string coded = item.coded;
    CtlListItem row = {};
    row.fieldMask = CtlListItem::FIELD_STYLE | CtlListItem::FIELD_TEXT;
    row.style = (item.selectable ? 0 : CtlListItem::STYLE_NOT_SELECTABLE) | textFlag;
    row.text = coded.data();
    FrameSendMessage(popup, CTL_LIST_MSG_ADD_ROW, (uintptr_t)&row, 0);
}

void FillPopup(const DropListState& s, uint32_t popup) {
    for (const Item& item : s.items) {
        AddRow(s, popup, item);
        if (!FrameIsValid(popup))
            return;
    }
    if (s.selection >= 0)
        FrameSendMessage(popup, CTL_LIST_MSG_SELECT, (uintptr_t)(intptr_t)s.selection, 0);
}

void Open(DropListState& s) {
    const uint32_t frameId = s.frame;
    CTL_CHECK(!Popup(s), "!FrameGetChild(frameId, CTL_LIST)");
    const CtlDropListPopupMetrics metrics = Metrics(s);
    // A skin may have destroyed the drop list while answering.
    if (!FrameIsValid(frameId))
        return;
    const uint32_t popup =
        FrameCreate(frameId, POPUP_STYLES, CTL_LIST, metrics.popupProc ? metrics.popupProc : PopupProc, 0, nullptr);
    if (!FrameIsValid(popup))
        return;
    FrameSubclass(popup, PopupHoverProc, 0);
    if (FrameIsValid(popup))
        FillPopup(s, popup);
}

// The rest follows from the pop-up's destroyed notify, whoever destroys it.
void Close(const DropListState& s) {
    if (const uint32_t popup = Popup(s))
        FrameDestroy(popup);
}

void PlacePopup(const DropListState& s, uint32_t popup, const FrameLayoutMsg& msg) {
    const FrameBox& rect = msg.frameRect;
    CTL_CHECK(rect.x0 <= rect.x1 && rect.y0 <= rect.y1, "MathRectIsValid(rect)");
    const CtlDropListPopupMetrics metrics = Metrics(s);
    if (!FrameIsValid(popup))
        return;
    const float width = rect.x1 - rect.x0;
    const float height = FrameMeasure(popup, {width, s.maxPopupHeight}).y;
    Vec2 position = {rect.x0 + metrics.leftInset, rect.y0 - height + metrics.offsetBelow};
    // Below the box it would leave the screen at the bottom: above it instead.
    if (FrameMapPoint(s.frame, position, 0).y < 0)
        position.y = rect.y1 + metrics.offsetAbove;
    FrameSetRect(popup, position, {width - metrics.leftInset + metrics.widthExtension, height});
}

// ---- Selection

// Stores a new selection; with the notify the frame may be gone on return.
void ChangeSelection(DropListState& s, int32_t index, bool notify) {
    if (index == s.selection)
        return;
    const uint32_t frameId = s.frame;
    s.selection = index;
    FrameInvalidate(frameId);
    if (const uint32_t popup = Popup(s))
        FrameSendMessage(popup, CTL_LIST_MSG_SELECT, (uintptr_t)(intptr_t)index, 0);
    if (notify && FrameIsValid(frameId))
        Notify(s, CTL_DROP_LIST_NOTIFY_SELECT, (uintptr_t)(intptr_t)index);
}

// A row the user chose in the pop-up, which closes.
void Pick(DropListState& s, int32_t row) {
    const uint32_t frameId = s.frame;
    ChangeSelection(s, row, true);
    if (FrameIsValid(frameId))
        Close(s);
}

std::vector<int32_t> Order(const DropListState& s) {
    std::vector<int32_t> ids;
    for (const Item& item : s.items)
        ids.push_back(item.requestId);
    return ids;
}

// Decoded items are sorted among themselves in the places decoded items hold; the undecoded
// keep theirs until their texts arrive and sort again. The selection stays on its item (its
// index would name another once they moved), and an open pop-up is filled again when the
// order changed, so that its rows stay the items.
void Sort(DropListState& s) {
    CTL_CHECK(s.sortFunc, "prop->sortFunc");
    const CtlDropListCompareFunc after = s.sortFunc;
    const int32_t selectedId = s.selection >= 0 ? s.items[s.selection].requestId : 0;
    const std::vector<int32_t> before = Order(s);
    std::vector<unsigned> places;
    std::vector<Item> sorted;
    for (unsigned i = 0; i < s.items.size(); ++i)
        if (s.items[i].resolved) {
            places.push_back(i);
            sorted.push_back(std::move(s.items[i]));
        }
    // An insertion sort: stable, and bounded whatever the compare function answers.
    for (size_t i = 1; i < sorted.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            const Item& a = sorted[j - 1];
            const Item& b = sorted[j];
            if (!after(a.decoded.c_str(), a.data, b.decoded.c_str(), b.data))
                break;
            std::swap(sorted[j - 1], sorted[j]);
        }
    for (size_t i = 0; i < places.size(); ++i)
        s.items[places[i]] = std::move(sorted[i]);
    if (Order(s) == before)
        return;
    for (int32_t i = 0; selectedId && i < Count(s); ++i)
        if (s.items[i].requestId == selectedId)
            s.selection = i;
    if (const uint32_t popup = Popup(s)) {
        FrameSendMessage(popup, CTL_LIST_MSG_CLEAR, 0, 0);
        if (FrameIsValid(popup))
            FillPopup(s, popup);
    }
}

// ---- Input

void OpenByUser(DropListState& s) {
    const uint32_t frameId = s.frame;
    Open(s);
    if (FrameIsValid(frameId))
        Notify(s, CTL_DROP_LIST_NOTIFY_OPENED, 0);
}

void TypeAhead(DropListState& s, uint32_t key) {
    if (s.typed.size() < TYPE_AHEAD_CHARS)
        s.typed.push_back(key == KEY_SPACE ? u' ' : (char16_t)key);
    int32_t found = CTL_DROPLIST_INDEX_NULL;
    for (int32_t i = 0; i < Count(s) && found < 0; ++i) {
        const Item& item = s.items[i];
        if (item.resolved && !StrCmpI(item.decoded.c_str(), s.typed.c_str(), (unsigned)s.typed.size()))
            found = i;
    }
    FrameStopTimer(s.frame, TYPE_AHEAD_TIMER);
    FrameSetTimer(s.frame, TYPE_AHEAD_TIMER, TYPE_AHEAD_SECONDS);
    if (found >= 0)
        ChangeSelection(s, found, true);
}

// False for the keys the base gets.
bool KeyDown(DropListState& s, uint32_t key) {
    const bool open = Popup(s) != 0;
    const int32_t count = Count(s);
    switch (key) {
    case KEY_ESCAPE:
    case KEY_ENTER:
    case KEY_PAD_ENTER:
        if (!open)
            return false;
        Close(s);
        return true;
    case KEY_DOWN:
    case KEY_RIGHT:
        if (!open)
            OpenByUser(s);
        else if (count)
            ChangeSelection(s, s.selection < 0 ? 0 : std::min(s.selection + 1, count - 1), true);
        return true;
    case KEY_LEFT:
    case KEY_UP:
        if (!open)
            return false;
        if (count)
            ChangeSelection(s, s.selection < 0 ? count - 1 : std::max(s.selection - 1, 0), true);
        return true;
    default:
        // Alt, Control and Shift type nothing: held for a capital, they would end the search.
        if (!open || !HasStyle(s, CTL_DROP_LIST_STYLE_TYPE_AHEAD) || key <= FRAME_KEY_SHIFT)
            return false;
        TypeAhead(s, key);
        return true;
    }
}

void MouseDown(DropListState& s, const FrameMouseMsg& msg) {
    if (msg.button != BUTTON_PRIMARY)
        return;
    if (Popup(s))
        Close(s);
    else if (msg.flags & FRAME_MOUSE_FROM_TOUCH)
        s.pressOpen = true;  // a touch opens at its release
    else
        OpenByUser(s);
}

void MouseMove(const DropListState& s, const FrameMouseMsg& msg) {
    const uint32_t popup = Popup(s);
    if (!popup || !(msg.buttonState & BUTTON_PRIMARY_HELD))
        return;
    const int32_t row = PopupRowAt(popup, FrameMapPoint(s.frame, {msg.x, msg.y}, popup));
    if (row >= 0)
        FrameSendMessage(popup, CTL_LIST_MSG_SELECT, (uintptr_t)(intptr_t)row, 0);
}

// A release over a row picks it even when the row cannot be pressed in the pop-up.
void MouseUp(DropListState& s, const FrameMouseMsg& msg) {
    if (msg.button != BUTTON_PRIMARY)
        return;
    const bool pressOpen = s.pressOpen;
    s.pressOpen = false;
    if (const uint32_t popup = Popup(s)) {
        const int32_t row = PopupRowAt(popup, FrameMapPoint(s.frame, {msg.x, msg.y}, popup));
        if (row >= 0 && row < Count(s))
            Pick(s, row);
    } else if (pressOpen && msg.over) {
        OpenByUser(s);
    }
}

// True for the pop-up's notifies the drop list takes.
bool PopupNotify(DropListState& s, const FrameNotification& n) {
    const uint32_t frameId = s.frame;
    switch (n.code) {
    case FRAME_NOTIFY_CREATED:
        FrameInvalidate(frameId);
        FrameInvalidateLayout(frameId);
        return true;
    case FRAME_NOTIFY_DESTROYED:
        // However the pop-up went (closed here, Escape, a press elsewhere), the keys go back.
        if (HasStyle(s, CTL_DROP_LIST_STYLE_TYPE_AHEAD))
            FrameUnregisterAnyKey(frameId);
        FrameInvalidate(frameId);
        FrameInvalidateLayout(frameId);
        Notify(s, CTL_DROP_LIST_NOTIFY_CLOSED, 0);
        return true;
    case CTL_LIST_NOTIFY_ACTIVATE:
    case CTL_LIST_NOTIFY_CONTEXT: {
        const int32_t row = ((const CtlListRowPoint*)n.data)->row;
        if (row >= 0 && row < Count(s))
            Pick(s, row);
        return true;
    }
    default:
        return false;
    }
}

// ---- Drawing and measuring

void RenderBox(const DropListState& s, const FrameRenderContentMsg& msg) {
    const float* r = msg.rect;
    const float square = std::min(r[3] - r[1], r[2] - r[0]);
    const float arrow[4] = {r[2] - square, r[1], r[2], r[3]};
    const float rest[4] = {r[0], r[1], r[2] - square, r[3]};
    CtlSetContentColor(s.frame, arrow, Popup(s) ? ARROW_OPEN_COLOR : ARROW_COLOR, msg.layer, nullptr);
    CtlSetContentColor(s.frame, rest, BOX_COLOR, msg.layer, nullptr);
}

void Build(const DropListState& s, const FrameBuildContentMsg& msg) {
    if (!(msg.layers & (1u << FRAME_CONTENT_TEXT_LAYER)) || s.selection < 0)
        return;
    const Item& item = s.items[s.selection];
    if (!item.resolved)
        return;
    const std::u16string text = item.decoded;
    FrameSendTextMessage(s.frame, CTL_DROP_LIST_MSG_TEXT, text.c_str(), -1, msg.clientRect, 0, 0, 0, nullptr,
                         nullptr);
}

Vec2 Measure(const DropListState& s, const FrameMeasureMsg& msg) {
    const float fontHeight = FrameGetFontHeight(s.frame);
    Vec2 size = {fontHeight, fontHeight};
    const float rect[4] = {0, 0, msg.width, msg.height};
    for (const Item& item : s.items) {
        if (!item.resolved)
            continue;
        float text[2] = {0, 0};
        FrameMeasureText(text, s.frame, item.decoded.c_str(), -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
        size.x = std::max(size.x, text[0]);
    }
    return size;
}

// ---- Texts

void TextDecoded(DropListState& s, const FrameTextDecoded& decoded) {
    const uint32_t frameId = s.frame;
    for (Item& item : s.items) {
        if (item.requestId != decoded.index)
            continue;
        CTL_CHECK(!item.resolved, "ptr->offset == (unsigned)-1");
        item.decoded = decoded.text ? decoded.text : u"";
        item.resolved = true;
        if (s.sortFunc)
            Sort(s);
        if (!FrameIsValid(frameId))
            return;
        FrameInvalidate(frameId);
        FrameUpdateLayout(frameId);
        return;
    }
}

void Language(DropListState& s) {
    const uint32_t frameId = s.frame;
    FrameCancelTextDecodes(frameId);
    // Every item takes its new id before any request goes out.
    std::vector<std::pair<int32_t, std::u16string>> requests;
    for (Item& item : s.items) {
        item.requestId = NewRequestId();
        item.resolved = false;
        item.decoded.clear();
        requests.emplace_back(item.requestId, item.coded);
    }
    for (const auto& request : requests) {
        if (!FrameIsValid(frameId))
            return;
        FrameDecodeText(frameId, request.second.c_str(), request.first);
    }
    if (!FrameIsValid(frameId))
        return;
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

// ---- Creation

void Create(DropListState& s, const char16_t* texts) {
    for (const char16_t* text = texts; text && *text; text += StrLen(text) + 1)
        AddItem(s, text, 0, true);
    s.selection = s.items.empty() ? CTL_DROPLIST_INDEX_NULL : 0;
    FrameRegisterMessage(s.frame, FRAME_MSG_LANGUAGE);
    FrameSetGamepadFlags(s.frame, GAMEPAD_FLAGS, 0);
}

void Clear(DropListState& s) {
    const uint32_t frameId = s.frame;
    Close(s);
    if (!FrameIsValid(frameId))
        return;
    FrameCancelTextDecodes(frameId);
    s.items.clear();
    s.selection = CTL_DROPLIST_INDEX_NULL;
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

DropListState* State(const FrameMsgHdr& hdr) {
    return (DropListState*)*hdr.param;
}

}  // namespace

uint32_t CtlDropListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!prop");
        DropListState* s = new DropListState;
        s->frame = frameId;
        *hdr.param = (uintptr_t)s;
        Create(*s, (const char16_t*)*(const uintptr_t*)wparam);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (DropListState* s = hdr.param ? State(hdr) : nullptr) {
            *hdr.param = 0;
            // Answers still on their way find no items.
            FrameCancelTextDecodes(frameId);
            delete s;
        }
        return 0;
    default:
        break;
    }
    if (!hdr.param || !*hdr.param)
        return CtlDefProc(hdr, wparam, lparam);
    DropListState& s = *State(hdr);

    switch (hdr.msgId) {
    case FRAME_MSG_RENDER_CONTENT:
        if (((const FrameRenderContentMsg*)wparam)->element != 0)
            break;
        RenderBox(s, *(const FrameRenderContentMsg*)wparam);
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const uint32_t result = CtlDefProc(hdr, wparam, lparam);
        if (FrameIsValid(frameId))
            Build(s, *(const FrameBuildContentMsg*)wparam);
        return result;
    }
    case FRAME_MSG_GET_BORDERS: {
        FrameBorders& borders = *(FrameBorders*)lparam;
        borders = {0, 0, RIGHT_BORDER, 0};
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = Measure(s, msg);
        return 0;
    }
    case FRAME_MSG_LAYOUT:
        if (const uint32_t popup = Popup(s))
            PlacePopup(s, popup, *(const FrameLayoutMsg*)wparam);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_KEY_DOWN:
        if (KeyDown(s, ((const FrameKeyDownMsg*)wparam)->key))
            return 0;
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        // The base takes the focus first.
        const uint32_t result = CtlDefProc(hdr, wparam, lparam);
        if (FrameIsValid(frameId))
            MouseDown(s, *(const FrameMouseMsg*)wparam);
        return result;
    }
    case FRAME_MSG_MOUSE_MOVE:
        MouseMove(s, *(const FrameMouseMsg*)wparam);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_MOUSE_UP:
        MouseUp(s, *(const FrameMouseMsg*)wparam);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == CTL_LIST && PopupNotify(s, n))
            return 0;
        break;
    }
    case FRAME_MSG_FOCUS:
        if (wparam == 0)
            Close(s);
        if (!FrameIsValid(frameId))
            return 0;
        FrameInvalidate(frameId);
        break;
    case FRAME_MSG_SHOW:
        if (wparam == 0)
            Close(s);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_TIMER:
        if (((const FrameMsgTimer*)wparam)->code == TYPE_AHEAD_TIMER) {
            s.typed.clear();
            return 0;
        }
        break;
    case FRAME_MSG_TEXT_DECODED:
        TextDecoded(s, *(const FrameTextDecoded*)wparam);
        return 0;
    case FRAME_MSG_LANGUAGE:
        Language(s);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_TEXT_STYLE:
        FrameInvalidate(frameId);
        FrameUpdateLayout(frameId);
        break;
    case CTL_DROP_LIST_MSG_ADD_ITEM:
    case CTL_DROP_LIST_MSG_ADD_DISABLED_ITEM: {
        const CtlDropListItemMsg* msg = (const CtlDropListItemMsg*)wparam;
        CTL_CHECK(msg && msg->text, "text");
        AddItem(s, msg->text, msg->data, hdr.msgId == CTL_DROP_LIST_MSG_ADD_ITEM);
        return 0;
    }
    case CTL_DROP_LIST_MSG_CLEAR:
        Clear(s);
        return 0;
    case CTL_DROP_LIST_MSG_CLOSE:
        Close(s);
        return 0;
    case CTL_DROP_LIST_MSG_GET_COUNT:
        CTL_CHECK(wparam, "msg");
        *(uint32_t*)wparam = (uint32_t)s.items.size();
        return 0;
    case CTL_DROP_LIST_MSG_GET_POPUP_METRICS:
        return 0;
    case CTL_DROP_LIST_MSG_GET_SELECTION:
        CTL_CHECK(wparam, "msg");
        *(int32_t*)wparam = s.selection;
        return 0;
    case CTL_DROP_LIST_MSG_GET_TEXT: {
        const CtlDropListGetTextMsg* msg = (const CtlDropListGetTextMsg*)wparam;
        CTL_CHECK(msg, "msg");
        CTL_CHECK(msg->index < s.items.size(), "msg->index < prop->items.Count()");
        if (!msg->bufferChars || !msg->buffer)
            return 0;
        const Item& item = s.items[msg->index];
        const size_t chars = item.resolved ? std::min<size_t>(item.decoded.size(), msg->bufferChars - 1) : 0;
        memcpy(msg->buffer, item.decoded.data(), chars * sizeof(char16_t));
        msg->buffer[chars] = 0;
        return 0;
    }
    case CTL_DROP_LIST_MSG_GET_DATA: {
        const CtlDropListGetDataMsg* msg = (const CtlDropListGetDataMsg*)wparam;
        CTL_CHECK(msg && msg->data, "msg");
        CTL_CHECK(msg->index < s.items.size(), "msg->index < prop->items.Count()");
        *msg->data = s.items[msg->index].data;
        return 0;
    }
    case CTL_DROP_LIST_MSG_OPEN:
        if (Popup(s))
            return 0;
        Open(s);
        // Only a pop-up that lived through its making takes the keys: its end gives them back.
        if (FrameIsValid(frameId) && Popup(s) && HasStyle(s, CTL_DROP_LIST_STYLE_TYPE_AHEAD)) {
            FrameRegisterAnyKey(frameId, 0);
            FrameSetFocus(frameId);
        }
        return 0;
    case CTL_DROP_LIST_MSG_SET_MAX_HEIGHT:
        CTL_CHECK(wparam, "msg");
        s.maxPopupHeight = *(const float*)wparam;
        if (Popup(s))
            FrameInvalidateLayout(frameId);
        return 0;
    case CTL_DROP_LIST_MSG_SELECT: {
        const uint32_t index = (uint32_t)wparam == (uint32_t)-1 ? (uint32_t)s.items.size() - 1 : (uint32_t)wparam;
        CTL_CHECK(index == (uint32_t)-1 || index < s.items.size(),
                  "selection == (unsigned)-1 || selection < prop->items.Count()");
        ChangeSelection(s, (int32_t)index, false);
        return 0;
    }
    case CTL_DROP_LIST_MSG_SET_SORT_FUNC: {
        const CtlDropListCompareFunc func = (CtlDropListCompareFunc)wparam;
        if (func == s.sortFunc)
            return 0;
        s.sortFunc = func;
        if (func)
            Sort(s);
        return 0;
    }
    case CTL_DROP_LIST_MSG_SET_DATA: {
        const CtlDropListSetDataMsg* msg = (const CtlDropListSetDataMsg*)wparam;
        CTL_CHECK(msg, "msg");
        CTL_CHECK(msg->index == (uint32_t)-1 || msg->index < s.items.size(),
                  "msg.index == (unsigned)-1 || msg.index < prop->items.Count()");
        const size_t index = msg->index == (uint32_t)-1 ? s.items.size() - 1 : msg->index;
        // -1 with no items at all names no item either.
        CTL_CHECK(index < s.items.size(), "msg.index == (unsigned)-1 || msg.index < prop->items.Count()");
        s.items[index].data = msg->data;
        return 0;
    }
    case CTL_DROP_LIST_MSG_TEXT:
        FrameSetContentTextParams(frameId, (const TextLayoutRequest*)wparam);
        return 0;
    default:
        break;
    }
    return CtlDefProc(hdr, wparam, lparam);
}

void CtlDropListAddItem(uint32_t frameId, const char16_t* text, int32_t data) {
    CTL_CHECK(text, "text");
    const CtlDropListItemMsg msg = {text, data};
    FrameSendMessage(frameId, CTL_DROP_LIST_MSG_ADD_ITEM, (uintptr_t)&msg, 0);
}

void CtlDropListAddDisabledItem(uint32_t frameId, const char16_t* text, int32_t data) {
    CTL_CHECK(text, "text");
    const CtlDropListItemMsg msg = {text, data};
    FrameSendMessage(frameId, CTL_DROP_LIST_MSG_ADD_DISABLED_ITEM, (uintptr_t)&msg, 0);
}

uint32_t CtlDropListGetCount(uint32_t frameId) {
    uint32_t count = 0;
    FrameSendMessage(frameId, CTL_DROP_LIST_MSG_GET_COUNT, (uintptr_t)&count, 0);
    return count;
}

int32_t CtlDropListGetSelection(uint32_t frameId) {
    int32_t selection = CTL_DROPLIST_INDEX_NULL;
    FrameSendMessage(frameId, CTL_DROP_LIST_MSG_GET_SELECTION, (uintptr_t)&selection, 0);
    return selection;
}

int32_t CtlDropListGetItemData(uint32_t frameId, uint32_t index) {
    int32_t data = 0;
    const CtlDropListGetDataMsg msg = {index, &data};
    FrameSendMessage(frameId, CTL_DROP_LIST_MSG_GET_DATA, (uintptr_t)&msg, 0);
    return data;
}

void CtlDropListSetItemData(uint32_t frameId, uint32_t index, int32_t data) {
    const CtlDropListSetDataMsg msg = {index, data};
    FrameSendMessage(frameId, CTL_DROP_LIST_MSG_SET_DATA, (uintptr_t)&msg, 0);
}

void CtlDropListOpen(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_DROP_LIST_MSG_OPEN, 0, 0);
}

bool CtlDropListIsOpen(uint32_t frameId) {
    CTL_CHECK(frameId, "frameId");
    return FrameGetChild(frameId, CTL_LIST) != 0;
}

void CtlDropListSetMaxHeight(uint32_t frameId, float height) {
    FrameSendMessage(frameId, CTL_DROP_LIST_MSG_SET_MAX_HEIGHT, (uintptr_t)&height, 0);
}
