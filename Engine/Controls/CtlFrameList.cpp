#include "Engine/Controls/CtlFrameList.h"

#include "Base/Rtl/Array.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

namespace {

constexpr unsigned ITEMS_GROWTH_STEP = 50;
// Items stretch their list: a change of their desired size reaches it.
constexpr uint32_t ITEM_STYLES = FRAME_STYLE_SIZE_PARENT | FRAME_STYLE_SIZE_ANCESTOR;
// The item notifies the selectable list keeps for itself.
constexpr uint32_t ITEM_NOTIFY_LOST = 7;    // the item can no longer be selected
constexpr uint32_t ITEM_NOTIFY_SELECT = 8;  // the item asks to be selected

struct CtlFrameListState {
    uint32_t m_frameId = 0;
    CtlFrameListLayoutProc m_layoutProc = nullptr;
    CtlFrameListMeasureProc m_measureProc = nullptr;
    CtlFrameListSortProc m_sortHandler = nullptr;
};

struct CtlFrameListSelState {
    uint32_t m_frameId = 0;
    bool m_selected = false;
    uint32_t m_selectedCode = 0;
};

uint32_t FirstItem(uint32_t listId) {
    return FrameGetRelative(listId, FRAME_RELATION_FIRST_CHILD, 0);
}

uint32_t LastItem(uint32_t listId) {
    return FrameGetRelative(listId, FRAME_RELATION_LAST_CHILD, 0);
}

uint32_t NextItem(uint32_t listId, uint32_t itemId) {
    return FrameGetRelative(listId, FRAME_RELATION_NEXT_SIBLING, itemId);
}

uint32_t PrevItem(uint32_t listId, uint32_t itemId) {
    return FrameGetRelative(listId, FRAME_RELATION_PREV_SIBLING, itemId);
}

// From itemId on in the direction of the sibling relation, the first shown item (0 none).
uint32_t ShownFrom(uint32_t listId, uint32_t itemId, uint32_t siblingRelation) {
    while (itemId && !FrameIsShown(itemId))
        itemId = FrameGetRelative(listId, siblingRelation, itemId);
    return itemId;
}

// The items the layout and the measure work on, in order.
void GatherItems(uint32_t listId, uint32_t style, TArray<uint32_t>* items) {
    const bool all = style & CTL_FRAME_LIST_STYLE_LAYOUT_HIDDEN;
    for (uint32_t item = FirstItem(listId); item; item = NextItem(listId, item))
        if (all || FrameIsShown(item))
            items->Add(item);
}

uint32_t GetItem(uint32_t listId, uint32_t itemCode) {
    const uint32_t itemFrameId = FrameGetChild(listId, itemCode);
    CTL_CHECK(itemFrameId, "itemFrameId");
    return itemFrameId;
}

// ---- Sorting

void SortItem(const CtlFrameListState& state, uint32_t itemId) {
    const uint32_t listId = state.m_frameId;
    const CtlFrameListSortProc after = state.m_sortHandler;
    uint32_t target = 0;
    for (uint32_t next = NextItem(listId, itemId); next && after(itemId, next); next = NextItem(listId, next))
        target = next;
    if (target) {
        FrameReorder(itemId, FRAME_REORDER_AFTER, target);
        FrameInvalidateLayout(listId);
        return;
    }
    for (uint32_t prev = PrevItem(listId, itemId); prev && after(prev, itemId); prev = PrevItem(listId, prev))
        target = prev;
    if (target) {
        FrameReorder(itemId, FRAME_REORDER_BEFORE, target);
        FrameInvalidateLayout(listId);
    }
}

// A bottom-up merge sort: a right item goes first only when the left one belongs after it,
// so equal items keep their order.
void MergeSort(CtlFrameListSortProc after, TArray<uint32_t>* items) {
    const unsigned n = items->Count();
    TArray<uint32_t> buffer(ITEMS_GROWTH_STEP);
    buffer.SetCount(n);
    uint32_t* src = items->Ptr();
    uint32_t* dst = buffer.Ptr();
    for (unsigned width = 1; width < n; width *= 2) {
        for (unsigned lo = 0; lo < n; lo += 2 * width) {
            const unsigned mid = lo + width < n ? lo + width : n;
            const unsigned hi = lo + 2 * width < n ? lo + 2 * width : n;
            unsigned i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                dst[k++] = after(src[i], src[j]) ? src[j++] : src[i++];
            while (i < mid)
                dst[k++] = src[i++];
            while (j < hi)
                dst[k++] = src[j++];
        }
        uint32_t* swap = src;
        src = dst;
        dst = swap;
    }
    if (src != items->Ptr())
        for (unsigned i = 0; i < n; ++i)
            (*items)[i] = src[i];
}

void SortAll(const CtlFrameListState& state) {
    CTL_CHECK(state.m_sortHandler, "m_sortHandler");
    const uint32_t listId = state.m_frameId;
    TArray<uint32_t> items(ITEMS_GROWTH_STEP);
    for (uint32_t item = FirstItem(listId); item; item = NextItem(listId, item))
        items.Add(item);
    TArray<uint32_t> sorted(ITEMS_GROWTH_STEP);
    sorted.Add(items.Ptr(), items.Count());
    MergeSort(state.m_sortHandler, &sorted);
    bool moved = false;
    for (unsigned i = 0; i < items.Count(); ++i)
        moved = moved || items[i] != sorted[i];
    if (!moved)
        return;
    // Each to the end in turn leaves them in the sorted order.
    for (unsigned i = 0; i < sorted.Count(); ++i)
        FrameReorder(sorted[i], FRAME_REORDER_BEFORE, 0);
    FrameInvalidateLayout(listId);
}

// The new item's place in a sorted list: before the first or after the last without a
// search when it belongs there. It goes before the first only when the first belongs after
// it, so that an item equal to the first lands behind it, in the order of adding.
void PlaceNewItem(const CtlFrameListState& state, uint32_t itemId) {
    const uint32_t listId = state.m_frameId;
    const CtlFrameListSortProc after = state.m_sortHandler;
    const uint32_t first = FirstItem(listId), last = LastItem(listId);
    if (first && first != itemId && after(first, itemId)) {
        FrameReorder(itemId, FRAME_REORDER_BEFORE, first);
    } else if (last && last != itemId && !after(last, itemId)) {
        FrameReorder(itemId, FRAME_REORDER_AFTER, last);
        FrameInvalidateLayout(listId);
    } else {
        SortItem(state, itemId);
    }
}

// ---- Messages of the frame list

uint32_t AddItem(const CtlFrameListState& state, const CtlFrameListAddItemMsg& msg) {
    const uint32_t listId = state.m_frameId;
    const uint32_t itemId = FrameCreate(listId, msg.styles | ITEM_STYLES, msg.itemCode, msg.proc, msg.createParam,
                                        nullptr);
    // The item's create may have destroyed it, or the list and with it the state: a living
    // item means a living list.
    if (itemId && FrameIsValid(itemId) && state.m_sortHandler)
        PlaceNewItem(state, itemId);
    return itemId;
}

void GetRelated(uint32_t listId, const CtlFrameListRelatedMsg& msg, bool shownOnly) {
    uint32_t found = 0;
    switch (msg.relation) {
    case CTL_FRAME_LIST_RELATION_NEXT:
    case CTL_FRAME_LIST_RELATION_PREV: {
        const uint32_t siblingFrameId = FrameGetChild(listId, msg.siblingCode);
        CTL_CHECK(siblingFrameId, "siblingFrameId");
        const uint32_t relation =
            msg.relation == CTL_FRAME_LIST_RELATION_NEXT ? FRAME_RELATION_NEXT_SIBLING : FRAME_RELATION_PREV_SIBLING;
        found = FrameGetRelative(listId, relation, siblingFrameId);
        if (shownOnly)
            found = ShownFrom(listId, found, relation);
        break;
    }
    case CTL_FRAME_LIST_RELATION_FIRST:
        found = FirstItem(listId);
        if (shownOnly)
            found = ShownFrom(listId, found, FRAME_RELATION_NEXT_SIBLING);
        break;
    case CTL_FRAME_LIST_RELATION_LAST:
        found = LastItem(listId);
        if (shownOnly)
            found = ShownFrom(listId, found, FRAME_RELATION_PREV_SIBLING);
        break;
    default:
        ASSERT_SWITCH(msg.relation);
    }
    if (msg.frameId)
        *msg.frameId = found;
    if (msg.itemCode)
        *msg.itemCode = found ? FrameGetChildCode(found) : 0;
}

void MoveItem(uint32_t listId, const CtlFrameListMoveMsg& msg) {
    const uint32_t itemId = GetItem(listId, msg.itemCode);
    switch (msg.relation) {
    case CTL_FRAME_LIST_RELATION_NEXT:
    case CTL_FRAME_LIST_RELATION_PREV: {
        const uint32_t siblingFrameId = FrameGetChild(listId, msg.siblingCode);
        CTL_CHECK(siblingFrameId, "siblingFrameId");
        FrameReorder(itemId, msg.relation == CTL_FRAME_LIST_RELATION_NEXT ? FRAME_REORDER_AFTER : FRAME_REORDER_BEFORE,
                     siblingFrameId);
        break;
    }
    case CTL_FRAME_LIST_RELATION_FIRST:
        FrameReorder(itemId, FRAME_REORDER_AFTER, 0);
        break;
    case CTL_FRAME_LIST_RELATION_LAST:
        FrameReorder(itemId, FRAME_REORDER_BEFORE, 0);
        break;
    default:
        ASSERT_SWITCH(msg.relation);
    }
    FrameInvalidateLayout(listId);
}

void GetItemRect(uint32_t listId, uint32_t itemCode, FrameBox* rect) {
    const uint32_t itemId = FrameGetChild(listId, itemCode);
    if (!itemId)
        return;
    const FrameBox item = FrameGetFrameRect(itemId);
    const FrameBox client = FrameGetClientRect(listId);
    *rect = {item.x0 - client.x0, item.y0 - client.y0, item.x1 - client.x0, item.y1 - client.y0};
}

void ShowItem(uint32_t listId, uint32_t style, const CtlFrameListShowMsg& msg) {
    const uint32_t itemId = GetItem(listId, msg.itemCode);
    const bool show = msg.show != 0;
    const bool changed = FrameIsShown(itemId) != show;
    FrameShow(itemId, show);
    if (!changed || style & CTL_FRAME_LIST_STYLE_LAYOUT_HIDDEN || !FrameIsValid(listId))
        return;
    FrameUpdateLayout(listId);
    if (FrameIsValid(listId))
        FrameInvalidateLayout(listId);
}

// Stacked from the top, each item at the full width and its measured height.
void Layout(const CtlFrameListState& state, uint32_t style, const FrameLayoutMsg& msg) {
    TArray<uint32_t> items(ITEMS_GROWTH_STEP);
    GatherItems(state.m_frameId, style, &items);
    if (state.m_layoutProc) {
        state.m_layoutProc(items.Ptr(), items.Count(), msg);
        return;
    }
    const float w = msg.clientWidth;
    float y = msg.clientHeight;
    for (unsigned i = 0; i < items.Count(); ++i) {
        if (!FrameIsValid(items[i]))
            continue;
        const float height = FrameMeasure(items[i], {w, 0}).y;
        if (!FrameIsValid(items[i]))
            continue;
        y -= height;
        FrameSetRect(items[i], {0, y}, {w, height});
    }
}

void Measure(const CtlFrameListState& state, uint32_t style, const FrameMeasureMsg& msg) {
    TArray<uint32_t> items(ITEMS_GROWTH_STEP);
    GatherItems(state.m_frameId, style, &items);
    if (state.m_measureProc) {
        state.m_measureProc(items.Ptr(), items.Count(), msg);
        return;
    }
    Vec2 size = {0, 0};
    for (unsigned i = 0; i < items.Count(); ++i) {
        if (!FrameIsValid(items[i]))
            continue;
        const Vec2 item = FrameMeasure(items[i], {msg.width, 0});
        size.x = item.x > size.x ? item.x : size.x;
        size.y += item.y;
    }
    if (!(style & CTL_FRAME_LIST_STYLE_FIT_WIDTH))
        size.x = msg.width;
    *msg.size = size;
}

void NotifyItem(uint32_t listId, const FrameNotification& n) {
    const CtlFrameListItemNotify record = {n.frameId, n.childCode, n.code, n.data, n.param};
    FrameNotify(listId, CTL_FRAME_LIST_NOTIFY_ITEM, (uintptr_t)&record, 0);
}

uint32_t ListMessage(const FrameMsgHdr& hdr, CtlFrameListState* state, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_LAYOUT:
        Layout(*state, hdr.style, *(const FrameLayoutMsg*)wparam);
        return 0;
    case FRAME_MSG_MEASURE:
        Measure(*state, hdr.style, *(const FrameMeasureMsg*)wparam);
        return 0;
    case FRAME_MSG_GAMEPAD_QUERY:
        ((FrameGamepadQuery*)lparam)->targetFrameId = FirstItem(frameId);
        return 0;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX)
            NotifyItem(frameId, n);
        return 0;
    }
    case CTL_FRAME_LIST_MSG_CLEAR:
        FrameDestroyChildren(frameId);
        return 0;
    case CTL_FRAME_LIST_MSG_ADD_ITEM: {
        CTL_CHECK(wparam, "msg");
        const uint32_t itemId = AddItem(*state, *(const CtlFrameListAddItemMsg*)wparam);
        if (lparam)
            *(uint32_t*)lparam = itemId;
        return 0;
    }
    case CTL_FRAME_LIST_MSG_REMOVE_ITEM:
        FrameDestroy(GetItem(frameId, (uint32_t)wparam));
        return 0;
    case CTL_FRAME_LIST_MSG_GET_RELATED:
    case CTL_FRAME_LIST_MSG_GET_RELATED_SHOWN:
        CTL_CHECK(wparam, "msg");
        GetRelated(frameId, *(const CtlFrameListRelatedMsg*)wparam,
                   hdr.msgId == CTL_FRAME_LIST_MSG_GET_RELATED_SHOWN);
        return 0;
    case CTL_FRAME_LIST_MSG_GET_ITEM_FRAME:
        CTL_CHECK(lparam, "itemFrameId");
        *(uint32_t*)lparam = FrameGetChild(frameId, (uint32_t)wparam);
        return 0;
    case CTL_FRAME_LIST_MSG_GET_ITEM_RECT:
        CTL_CHECK(lparam, "itemRect");
        GetItemRect(frameId, (uint32_t)wparam, (FrameBox*)lparam);
        return 0;
    case CTL_FRAME_LIST_MSG_IS_EMPTY:
        CTL_CHECK(lparam, "isEmpty");
        *(bool*)lparam = FirstItem(frameId) == 0;
        return 0;
    case CTL_FRAME_LIST_MSG_IS_ITEM_SHOWN: {
        CTL_CHECK(lparam, "isShown");
        const uint32_t itemId = FrameGetChild(frameId, (uint32_t)wparam);
        *(bool*)lparam = itemId && FrameIsShown(itemId);
        return 0;
    }
    case CTL_FRAME_LIST_MSG_MOVE_ITEM:
        CTL_CHECK(wparam, "msg");
        MoveItem(frameId, *(const CtlFrameListMoveMsg*)wparam);
        return 0;
    case CTL_FRAME_LIST_MSG_SORT:
        if (state->m_sortHandler)
            SortAll(*state);
        return 0;
    case CTL_FRAME_LIST_MSG_SORT_ITEM:
        if (state->m_sortHandler)
            SortItem(*state, GetItem(frameId, (uint32_t)wparam));
        return 0;
    case CTL_FRAME_LIST_MSG_SET_LAYOUT_PROC: {
        const CtlFrameListLayoutProc proc = (CtlFrameListLayoutProc)wparam;
        if (proc != state->m_layoutProc) {
            state->m_layoutProc = proc;
            FrameInvalidateLayout(frameId);
        }
        return 0;
    }
    case CTL_FRAME_LIST_MSG_SET_MEASURE_PROC: {
        const CtlFrameListMeasureProc proc = (CtlFrameListMeasureProc)wparam;
        if (proc != state->m_measureProc) {
            state->m_measureProc = proc;
            FrameUpdateLayout(frameId);
        }
        return 0;
    }
    case CTL_FRAME_LIST_MSG_SET_SORT_PROC: {
        const CtlFrameListSortProc proc = (CtlFrameListSortProc)wparam;
        if (proc != state->m_sortHandler) {
            state->m_sortHandler = proc;
            if (proc)
                SortAll(*state);
        }
        return 0;
    }
    case CTL_FRAME_LIST_MSG_SHOW_ITEM:
        CTL_CHECK(wparam, "msg");
        ShowItem(frameId, hdr.style, *(const CtlFrameListShowMsg*)wparam);
        return 0;
    default:
        return 0;
    }
}

// ---- Selection

// False when the list did not survive telling its item and its parent.
bool Deselect(CtlFrameListSelState* state) {
    if (!state->m_selected)
        return true;
    const uint32_t listId = state->m_frameId;
    const uint32_t code = state->m_selectedCode;
    state->m_selected = false;
    // The item may have been destroyed without the list's knowing.
    if (const uint32_t itemId = FrameGetChild(listId, code)) {
        FrameSendMessage(itemId, CTL_FRAME_LIST_ITEM_MSG_DESELECTED, 0, 0);
        if (!FrameIsValid(listId))
            return false;
    }
    FrameNotify(listId, CTL_FRAME_LIST_NOTIFY_DESELECTED, code, 0);
    return FrameIsValid(listId);
}

void Select(CtlFrameListSelState* state, uint32_t itemCode) {
    if (state->m_selected && state->m_selectedCode == itemCode)
        return;
    const uint32_t listId = state->m_frameId;
    const uint32_t itemFrameId = FrameGetChild(listId, itemCode);
    CTL_CHECK(itemFrameId, "itemFrameId");
    CTL_CHECK(FrameIsShown(itemFrameId), "FrameIsShown(itemFrameId)");
    if (!Deselect(state))
        return;
    // Those told of the deselection may have taken the item away or hidden it: it stays
    // unselected.
    if (!FrameIsValid(itemFrameId) || !FrameIsShown(itemFrameId))
        return;
    state->m_selected = true;
    state->m_selectedCode = itemCode;
    FrameSendMessage(itemFrameId, CTL_FRAME_LIST_ITEM_MSG_SELECTED, 0, 0);
    if (FrameIsValid(listId))
        FrameNotify(listId, CTL_FRAME_LIST_NOTIFY_SELECTED, itemCode, 0);
}

// The selected item goes away (removed, hidden or no longer selectable); false when the
// list did not survive.
bool LoseSelection(CtlFrameListSelState* state, uint32_t style) {
    const uint32_t listId = state->m_frameId;
    const uint32_t itemId = FrameGetChild(listId, state->m_selectedCode);
    uint32_t heir = 0;
    if (style & CTL_FRAME_LIST_STYLE_KEEP_SELECTION && itemId) {
        heir = ShownFrom(listId, NextItem(listId, itemId), FRAME_RELATION_NEXT_SIBLING);
        if (!heir)
            heir = ShownFrom(listId, PrevItem(listId, itemId), FRAME_RELATION_PREV_SIBLING);
    }
    if (heir)
        Select(state, FrameGetChildCode(heir));
    else
        Deselect(state);
    return FrameIsValid(listId);
}

// Before the selected item is removed or hidden: true when nothing is left for the base to
// do, the list or the item having gone with the notifies.
bool LoseSelectionOf(CtlFrameListSelState* state, uint32_t style, uint32_t itemCode) {
    const uint32_t itemId = FrameGetChild(state->m_frameId, itemCode);
    if (!LoseSelection(state, style))
        return true;
    return itemId && !FrameIsValid(itemId);
}

bool IsSelected(const CtlFrameListSelState& state, uint32_t itemCode) {
    return state.m_selected && state.m_selectedCode == itemCode;
}

// Answered when the message ends here; otherwise it goes on to the frame list.
bool SelMessage(const FrameMsgHdr& hdr, CtlFrameListSelState* state, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code == ITEM_NOTIFY_SELECT) {
            Select(state, n.childCode);
            return true;
        }
        if (n.code == ITEM_NOTIFY_LOST) {
            if (IsSelected(*state, n.childCode))
                LoseSelection(state, hdr.style);
            return true;
        }
        return false;
    }
    case CTL_FRAME_LIST_MSG_CLEAR:
        return !Deselect(state);
    case CTL_FRAME_LIST_MSG_ADD_ITEM: {
        uint32_t itemId = 0;
        FrameDefProc(hdr, wparam, (uintptr_t)&itemId);
        if (lparam)
            *(uint32_t*)lparam = itemId;
        if (!FrameIsValid(frameId) || !(hdr.style & CTL_FRAME_LIST_STYLE_SELECT_FIRST))
            return true;
        // An item added hidden cannot be selected: it is left so rather than stopping.
        const uint32_t first = FirstItem(frameId);
        if (first && !NextItem(frameId, first) && FrameIsShown(first))
            Select(state, FrameGetChildCode(first));
        return true;
    }
    case CTL_FRAME_LIST_MSG_REMOVE_ITEM:
        if (IsSelected(*state, (uint32_t)wparam))
            return LoseSelectionOf(state, hdr.style, (uint32_t)wparam);
        return false;
    case CTL_FRAME_LIST_MSG_SHOW_ITEM: {
        CTL_CHECK(wparam, "msg");
        const CtlFrameListShowMsg& msg = *(const CtlFrameListShowMsg*)wparam;
        if (!msg.show && IsSelected(*state, msg.itemCode))
            return LoseSelectionOf(state, hdr.style, msg.itemCode);
        return false;
    }
    case CTL_FRAME_LIST_MSG_CLEAR_SELECTION:
        Deselect(state);
        return true;
    case CTL_FRAME_LIST_MSG_GET_SELECTION: {
        CtlFrameListSelection* selection = (CtlFrameListSelection*)lparam;
        CTL_CHECK(selection, "selection");
        *selection = {state->m_selected ? 1u : 0u, state->m_selectedCode};
        return true;
    }
    case CTL_FRAME_LIST_MSG_SELECT_ITEM:
        Select(state, (uint32_t)wparam);
        return true;
    default:
        return false;
    }
}

}  // namespace

uint32_t CtlFrameListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CtlFrameListState* state = new CtlFrameListState;
        state->m_frameId = hdr.frameId;
        *hdr.param = (uintptr_t)state;
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete (CtlFrameListState*)*hdr.param;
        *hdr.param = 0;
        return 0;
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
    case FRAME_MSG_GAMEPAD_QUERY:
    case FRAME_MSG_CHILD_NOTIFY:
        break;
    default:
        if (hdr.msgId < FRAME_MSG_EX)
            return 0;
        break;
    }
    CtlFrameListState* state = hdr.param ? (CtlFrameListState*)*hdr.param : nullptr;
    CTL_CHECK(state, "ptr");
    return ListMessage(hdr, state, wparam, lparam);
}

uint32_t CtlFrameListSelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlFrameListProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CtlFrameListSelState* state = new CtlFrameListSelState;
        state->m_frameId = hdr.frameId;
        *hdr.param = (uintptr_t)state;
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete (CtlFrameListSelState*)*hdr.param;
        *hdr.param = 0;
        return 0;
    case FRAME_MSG_CHILD_NOTIFY:
        break;
    default:
        if (hdr.msgId < FRAME_MSG_EX)
            return FrameDefProc(hdr, wparam, lparam);
        break;
    }
    CtlFrameListSelState* state = hdr.param ? (CtlFrameListSelState*)*hdr.param : nullptr;
    CTL_CHECK(state, "ptr");
    if (SelMessage(hdr, state, wparam, lparam))
        return 0;
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t CtlFrameListAddItem(uint32_t frameId, uint32_t styles, uint32_t itemCode, FrameProc proc,
                             uintptr_t createParam) {
    const CtlFrameListAddItemMsg msg = {styles, itemCode, proc, createParam};
    uint32_t itemId = 0;
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_ADD_ITEM, (uintptr_t)&msg, (uintptr_t)&itemId);
    return itemId;
}

static uint32_t GetRelatedItem(uint32_t frameId, uint32_t msgId, uint32_t relation, uint32_t siblingCode,
                               uint32_t* itemCode) {
    uint32_t itemId = 0;
    const CtlFrameListRelatedMsg msg = {relation, siblingCode, &itemId, itemCode};
    FrameSendMessage(frameId, msgId, (uintptr_t)&msg, 0);
    return itemId;
}

uint32_t CtlFrameListGetRelatedItem(uint32_t frameId, uint32_t relation, uint32_t siblingCode, uint32_t* itemCode) {
    return GetRelatedItem(frameId, CTL_FRAME_LIST_MSG_GET_RELATED, relation, siblingCode, itemCode);
}

uint32_t CtlFrameListGetRelatedShownItem(uint32_t frameId, uint32_t relation, uint32_t siblingCode,
                                         uint32_t* itemCode) {
    return GetRelatedItem(frameId, CTL_FRAME_LIST_MSG_GET_RELATED_SHOWN, relation, siblingCode, itemCode);
}

uint32_t CtlFrameListGetItemFrameId(uint32_t frameId, uint32_t itemCode) {
    uint32_t itemId = 0;
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_GET_ITEM_FRAME, itemCode, (uintptr_t)&itemId);
    return itemId;
}

void CtlFrameListGetItemRect(uint32_t frameId, uint32_t itemCode, FrameBox* itemRect) {
    CTL_CHECK(itemRect, "itemRect");
    *itemRect = {0, 0, 0, 0};
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_GET_ITEM_RECT, itemCode, (uintptr_t)itemRect);
}

bool CtlFrameListIsEmpty(uint32_t frameId) {
    bool isEmpty = false;
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_IS_EMPTY, 0, (uintptr_t)&isEmpty);
    return isEmpty;
}

bool CtlFrameListIsItemShown(uint32_t frameId, uint32_t itemCode) {
    bool isShown = false;
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_IS_ITEM_SHOWN, itemCode, (uintptr_t)&isShown);
    return isShown;
}

void CtlFrameListMoveItem(uint32_t frameId, uint32_t itemCode, uint32_t relation, uint32_t siblingCode) {
    const CtlFrameListMoveMsg msg = {itemCode, relation, siblingCode};
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_MOVE_ITEM, (uintptr_t)&msg, 0);
}

void CtlFrameListSort(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_SORT, 0, 0);
}

void CtlFrameListSortItem(uint32_t frameId, uint32_t itemCode) {
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_SORT_ITEM, itemCode, 0);
}

void CtlFrameListSetLayoutProc(uint32_t frameId, CtlFrameListLayoutProc proc) {
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_SET_LAYOUT_PROC, (uintptr_t)proc, 0);
}

void CtlFrameListSetMeasureProc(uint32_t frameId, CtlFrameListMeasureProc proc) {
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_SET_MEASURE_PROC, (uintptr_t)proc, 0);
}

void CtlFrameListSetSortProc(uint32_t frameId, CtlFrameListSortProc proc) {
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_SET_SORT_PROC, (uintptr_t)proc, 0);
}

void CtlFrameListShowItem(uint32_t frameId, uint32_t itemCode, bool show) {
    const CtlFrameListShowMsg msg = {itemCode, show ? 1u : 0u};
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_SHOW_ITEM, (uintptr_t)&msg, 0);
}

void CtlFrameListClearSelection(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_CLEAR_SELECTION, 0, 0);
}

bool CtlFrameListGetSelection(uint32_t frameId, uint32_t* selectedCode) {
    CTL_CHECK(selectedCode, "selectedCode");
    CtlFrameListSelection selection = {0, 0};
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_GET_SELECTION, 0, (uintptr_t)&selection);
    *selectedCode = selection.itemCode;
    return selection.selected != 0;
}

void CtlFrameListSelectItem(uint32_t frameId, uint32_t itemCode) {
    FrameSendMessage(frameId, CTL_FRAME_LIST_MSG_SELECT_ITEM, itemCode, 0);
}
