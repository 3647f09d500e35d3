// The item tip frames: a title over a body (two such pairs for a comparison, a stack line
// under the stack tip's), on the tooltip frame look, refilled when their item changes.

#include "Client/Ui/Game/GmTipItem.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliPvp.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Game/GmItemHelpers.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

#include <algorithm>

namespace {

constexpr uint32_t TEXT_STYLE = 0x300;
constexpr uint32_t STACK_STYLE = 0;
constexpr int32_t TITLE_TEXT_STYLE = 7;
constexpr uint32_t STRING_EMPTY = 1;
constexpr uint32_t STRING_ELEMENT = 2457;
constexpr uint32_t STRING_ELEMENT_ALT = 2458;
// A box side of 0 or less is unbounded; this stands in for it in the sums.
constexpr float UNBOUNDED = 1e9f;

enum class Kind { Element, Item, Detail, Compare, Stack };
enum : uint32_t { MODE_ITEM, MODE_PVP, MODE_UNLOCK };

struct ItemTip {
    uint32_t frame;
    Kind kind;
    uint32_t mode;
    uint32_t items[2];
    uint32_t extra;  // the detail word or the stack size
    uint32_t flags;
    uint32_t style;  // the tip frame's
};

uint32_t MakeText(uint32_t tip, uint32_t code, uint32_t style) {
    const uint32_t text = FrameCreate(tip, style, code, CtlTextMlProc, 0, nullptr);
    FrameSetMouseFlags(text, 0, FRAME_MOUSE_FLAGS_ALL);
    return text;
}

void SetPair(uint32_t tip, uint32_t titleCode, uint32_t bodyCode, const char16_t* title, const char16_t* body) {
    const uint32_t titleText = FrameGetChild(tip, titleCode);
    FrameSetTextStyle(titleText, TITLE_TEXT_STYLE);
    CtlTextMlSetCodedText(titleText, title ? title : TextBuildCoded(STRING_EMPTY));
    CtlTextMlSetCodedText(FrameGetChild(tip, bodyCode), body ? body : TextBuildCoded(STRING_EMPTY));
}

uint32_t OwnerLevel(const ItemTip& tip) {
    if (!(tip.style & GM_TIP_ITEM_STYLE_OWNER_LEVEL))
        return 0;
    const uint32_t inventory = ItemCliGetInventoryOf(tip.items[0]);
    const uint32_t owner = inventory ? GmItemGetInventoryAgent(inventory) : 0;
    return owner && AvIsKnown(owner) ? AvCharGetLevel(owner) : 0;
}

// A tip set up for an item that has since left the client (its window's record outlives it)
// shows nothing rather than asking about an id the item client no longer has.
bool ItemKnown(uint32_t itemId) {
    if (ItemCliValidate(itemId))
        return true;
    LogWrite(LOG_TYPE_ERROR, "GmTipItem: item %u is no longer known", itemId);
    return false;
}

void Fill(const ItemTip& tip) {
    const char16_t* title = nullptr;
    const char16_t* body = nullptr;
    const bool itemMode = tip.kind != Kind::Element && !(tip.kind == Kind::Item && tip.mode != MODE_ITEM);
    if (itemMode && tip.items[0] && !ItemKnown(tip.items[0])) {
        SetPair(tip.frame, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_BODY, nullptr, nullptr);
        if (tip.kind == Kind::Compare)
            SetPair(tip.frame, GM_TIP_CHILD_TITLE2, GM_TIP_CHILD_BODY2, nullptr, nullptr);
        if (tip.kind == Kind::Stack)
            CtlTextMlSetCodedText(FrameGetChild(tip.frame, GM_TIP_CHILD_STACK), TextBuildCoded(STRING_EMPTY));
        return;
    }
    switch (tip.kind) {
    case Kind::Element: {
        const ConstItemElement* row = ConstItemGetElement(tip.items[0]);
        TArray<char16_t> name;
        TextEncodeString(&name, row->name);
        const uint32_t text = FrameGetChild(tip.frame, GM_TIP_CHILD_TITLE);
        FrameSetTextStyle(text, TITLE_TEXT_STYLE);
        CtlTextMlSetCodedText(text, name.Ptr());
        CtlTextMlSetCodedText(FrameGetChild(tip.frame, GM_TIP_CHILD_BODY),
                              TextBuildCoded(row->kind & 1 ? STRING_ELEMENT_ALT : STRING_ELEMENT));
        return;
    }
    case Kind::Item:
        ASSERT_MSG(tip.items[0], "itemId");
        if (tip.mode == MODE_PVP)
            ItemCliGetPvpItemDescription(tip.items[0], tip.flags, &title, &body);
        else if (tip.mode == MODE_UNLOCK)
            AccountCliUnlockGetDescription(tip.items[0], tip.flags, &title, &body);
        else
            ItemCliGetDescription(tip.items[0], tip.flags, 0, OwnerLevel(tip), &title, &body);
        break;
    case Kind::Detail:
        ItemCliGetDescription(tip.items[0], tip.flags, tip.extra, 0, &title, &body);
        break;
    case Kind::Compare:
        // The composer's texts last only until its next description: the first pair is set
        // before the second is asked for.
        ItemCliGetDescription(tip.items[0], tip.flags, 0, 0, &title, &body);
        SetPair(tip.frame, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_BODY, title, body);
        title = body = nullptr;
        if (ItemKnown(tip.items[1]))
            ItemCliGetDescription(tip.items[1], tip.flags, 0, 0, &title, &body);
        SetPair(tip.frame, GM_TIP_CHILD_TITLE2, GM_TIP_CHILD_BODY2, title, body);
        return;
    case Kind::Stack: {
        ItemCliGetDescription(tip.items[0], tip.flags, 0, 0, &title, &body);
        SetPair(tip.frame, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_BODY, title, body);
        TArray<char16_t> line;
        GmTipItemStackLine(&line, ItemCliGetName(tip.items[0], tip.flags, 0), ItemCliGetQuantity(tip.items[0]),
                           tip.extra);
        CtlTextMlSetCodedText(FrameGetChild(tip.frame, GM_TIP_CHILD_STACK), line.Ptr());
        return;
    }
    }
    SetPair(tip.frame, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_BODY, title, body);
}

// The pieces from the top down: {child, gap before it}.
struct Piece {
    uint32_t code;
    float gapBefore;
};

unsigned Pieces(const ItemTip& tip, Piece out[4]) {
    const float font = FrameGetFontHeight(tip.frame);
    unsigned n = 0;
    out[n++] = {GM_TIP_CHILD_TITLE, 0};
    out[n++] = {GM_TIP_CHILD_BODY, GM_TIP_TITLE_GAP};
    if (tip.kind == Kind::Compare) {
        out[n++] = {GM_TIP_CHILD_TITLE2, font / 2};
        out[n++] = {GM_TIP_CHILD_BODY2, GM_TIP_TITLE_GAP};
    } else if (tip.kind == Kind::Stack) {
        out[n++] = {GM_TIP_CHILD_STACK, font};
    }
    return n;
}

// The measured size of a tip in an available box (a side of 0 or less unbounded), and each
// piece's size for the layout.
Vec2 Measure(const ItemTip& tip, Vec2 available, Vec2 sizes[4]) {
    available.x = available.x > 0 ? GmTipAvailableWidth(available.x) : GM_TIP_MAX_WIDTH;
    const bool bounded = available.y > 0;
    if (!bounded)
        available.y = UNBOUNDED;
    // The children are measured unbounded in height when the tip is.
    auto room = [&](float used) { return bounded ? std::max(available.y - used, 0.0f) : 0.0f; };
    Piece pieces[4];
    const unsigned n = Pieces(tip, pieces);
    Vec2 total = {0, 0};
    for (unsigned i = 0; i < n; i += 2) {
        if (i)
            total.y = std::min(total.y + pieces[i].gapBefore, available.y);
        if (pieces[i].code == GM_TIP_CHILD_STACK) {
            const Vec2 line = FrameMeasure(FrameGetChild(tip.frame, GM_TIP_CHILD_STACK), {available.x, room(total.y)});
            sizes[i] = line;
            total.x = std::max(total.x, std::min(line.x, available.x));
            total.y = std::min(total.y + line.y, available.y);
            break;
        }
        const Vec2 title = FrameMeasure(FrameGetChild(tip.frame, pieces[i].code), {available.x, room(total.y)});
        const Vec2 body = FrameMeasure(FrameGetChild(tip.frame, pieces[i + 1].code),
                                       {available.x, room(total.y + title.y)});
        sizes[i] = title;
        sizes[i + 1] = body;
        const Vec2 pair = GmTipMeasurePair(title, body, {available.x, available.y - total.y});
        total.x = std::max(total.x, pair.x);
        total.y = std::min(total.y + pair.y, available.y);
    }
    return total;
}

void Layout(const ItemTip& tip, float w, float h) {
    Vec2 sizes[4] = {};
    Measure(tip, {w, 0}, sizes);
    Piece pieces[4];
    const unsigned n = Pieces(tip, pieces);
    // Frame coordinates grow upwards: each piece hangs below the one before it.
    float top = h;
    for (unsigned i = 0; i < n; ++i) {
        // The gap after a title counts only over a body that shows.
        if (i && !(pieces[i].gapBefore == GM_TIP_TITLE_GAP && sizes[i].y == 0))
            top -= pieces[i].gapBefore;
        const Vec2 size = {std::min(sizes[i].x, w), sizes[i].y};
        FrameSetRect(FrameGetChild(tip.frame, pieces[i].code), {0, top - size.y}, size);
        top -= size.y;
    }
}

bool Shows(const ItemTip& tip, uint32_t itemId) {
    switch (tip.kind) {
    case Kind::Item:
    case Kind::Detail:
    case Kind::Stack: return tip.items[0] == itemId;
    case Kind::Compare: return tip.items[0] == itemId || tip.items[1] == itemId;
    case Kind::Element: return false;
    }
    return false;
}

template <typename Record>
const Record& CreateRecord(uintptr_t wparam) {
    const Record* record = *(const Record* const*)wparam;
    ASSERT_MSG(record, "msg.createParam");
    return *record;
}

ItemTip* Create(const FrameMsgHdr& hdr, Kind kind, uint32_t mode, uintptr_t wparam) {
    ASSERT_MSG(!*hdr.param, "!obj");
    ItemTip tip = {hdr.frameId, kind, mode, {0, 0}, 0, 0, hdr.style};
    switch (kind) {
    case Kind::Element: {
        const uint32_t element = (uint32_t) * (const uintptr_t*)wparam;
        ASSERT_MSG(element < ITEM_ELEMENTS, "element < ITEM_ELEMENTS");
        tip.items[0] = element;
        break;
    }
    case Kind::Item: {
        const GmTipItemParam& p = CreateRecord<GmTipItemParam>(wparam);
        tip.items[0] = p.itemId;
        tip.flags = p.flags;
        break;
    }
    case Kind::Detail: {
        const GmTipItemDetailParam& p = CreateRecord<GmTipItemDetailParam>(wparam);
        tip.items[0] = p.itemId;
        tip.extra = p.extra;
        tip.flags = p.flags;
        break;
    }
    case Kind::Compare: {
        const GmTipItemCompareParam& p = CreateRecord<GmTipItemCompareParam>(wparam);
        tip.items[0] = p.firstItemId;
        tip.items[1] = p.secondItemId;
        tip.flags = p.flags;
        break;
    }
    case Kind::Stack: {
        const GmTipItemStackParam& p = CreateRecord<GmTipItemStackParam>(wparam);
        ASSERT_MSG(p.stackSize, "stackSize");
        tip.items[0] = p.itemId;
        tip.extra = p.stackSize;
        tip.flags = p.flags;
        break;
    }
    }
    ItemTip* obj = new ItemTip(tip);
    *hdr.param = (uintptr_t)obj;
    if (kind == Kind::Item) {
        const uint32_t action[2] = {hdr.frameId, tip.items[0]};
        FrameBroadcastMessage(UI_MSG_ITEM_TIP_ACTION, (uintptr_t)action, 0);
    }
    MakeText(hdr.frameId, GM_TIP_CHILD_TITLE, TEXT_STYLE);
    MakeText(hdr.frameId, GM_TIP_CHILD_BODY, TEXT_STYLE);
    if (kind == Kind::Compare) {
        MakeText(hdr.frameId, GM_TIP_CHILD_TITLE2, TEXT_STYLE);
        MakeText(hdr.frameId, GM_TIP_CHILD_BODY2, TEXT_STYLE);
    } else if (kind == Kind::Stack) {
        MakeText(hdr.frameId, GM_TIP_CHILD_STACK, STACK_STYLE);
    }
    if (kind != Kind::Element)
        FrameRegisterMessage(hdr.frameId, UI_MSG_ITEM_CHANGED);
    Fill(*obj);
    return obj;
}

uint32_t TipProc(Kind kind, uint32_t mode, const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    ItemTip* tip = hdr.param ? (ItemTip*)*hdr.param : nullptr;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlTipFrameProc;
        return 0;
    case FRAME_MSG_CREATE:
        Create(hdr, kind, mode, wparam);
        return 0;
    case FRAME_MSG_DESTROY:
        delete tip;
        *hdr.param = 0;
        break;
    case FRAME_MSG_LAYOUT:
        if (tip) {
            const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
            Layout(*tip, msg.clientWidth, msg.clientHeight);
            return 0;
        }
        break;
    case FRAME_MSG_MEASURE:
        if (tip) {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            Vec2 sizes[4];
            *msg.size = Measure(*tip, {msg.width, msg.height}, sizes);
            return 0;
        }
        break;
    case UI_MSG_ITEM_CHANGED:
        if (tip && Shows(*tip, *(const uint32_t*)wparam)) {
            Fill(*tip);
            FrameUpdateLayout(hdr.frameId);
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

}  // namespace

uint32_t GmTipItemElementProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return TipProc(Kind::Element, MODE_ITEM, hdr, wparam, lparam);
}
uint32_t GmTipItemProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return TipProc(Kind::Item, MODE_ITEM, hdr, wparam, lparam);
}
uint32_t GmTipPvpItemProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return TipProc(Kind::Item, MODE_PVP, hdr, wparam, lparam);
}
uint32_t GmTipUnlockProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return TipProc(Kind::Item, MODE_UNLOCK, hdr, wparam, lparam);
}
uint32_t GmTipItemDetailProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return TipProc(Kind::Detail, MODE_ITEM, hdr, wparam, lparam);
}
uint32_t GmTipItemCompareProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return TipProc(Kind::Compare, MODE_ITEM, hdr, wparam, lparam);
}
uint32_t GmTipItemStackProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return TipProc(Kind::Stack, MODE_ITEM, hdr, wparam, lparam);
}
