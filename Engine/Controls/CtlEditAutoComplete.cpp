#include "Engine/Controls/CtlEditAutoComplete.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <algorithm>

namespace {

constexpr uint32_t CHILD_CANDIDATE_LIST = CTL_EDIT_AUTO_CHILD_CANDIDATE_LIST;
constexpr unsigned TEXT_GROWTH_STEP = 128;
// A popup that goes on a click outside it, sized by its page, the bar on the right.
constexpr uint32_t LIST_STYLES =
    FRAME_STYLE_POPUP | FRAME_STYLE_EPHEMERAL | FRAME_STYLE_SIZE_PARENT | CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
constexpr int32_t LIST_LAYER = -1;
// Made hidden until their text arrives and matches; single-line, selected under the
// pointer, activated on release.
constexpr uint32_t ITEM_STYLES = (uint32_t)FRAME_STYLE_HIDDEN | CTL_TEXT_SEL_STYLE_ACTIVATE_ON_RELEASE |
                                 CTL_TEXT_SEL_STYLE_SINGLE_LINE | CTL_TEXT_SEL_STYLE_SELECT_ON_MOVE;
constexpr CtlEditAutoMetrics DEFAULT_METRICS = {CtlTextSelectableProc, CtlViewProc, 0, 0, 0, 0, 100.0f};
constexpr uint32_t KEY_DOWN = 28;
constexpr uint32_t KEY_UP = 31;

struct CandidateKey {
    const char16_t* m_string;

    unsigned GetHash() const { return StrHashI(m_string); }
    bool operator==(const CandidateKey& other) const { return StrCmpI(m_string, other.m_string) == 0; }
};

struct Candidate : CandidateKey {
    TArray<char16_t> m_text{TEXT_GROWTH_STEP};  // the coded text, terminated; m_string points into it
    uint32_t m_generation = 0;
    uint32_t m_id = 0;  // also the list item's code
    THashLink m_hashLink = {};
};

struct CtlEditAutoComplete {
    uint32_t m_frameId = 0;
    TArray<char16_t> m_text{TEXT_GROWTH_STEP};  // as last typed, terminated
    // The length the field's text grows from: m_text's, or the walked-to or taken item's
    // while the field shows it, so that deleting from that text does not complete it again.
    unsigned m_growthBase = 0;
    uint32_t m_nextId = 0;
    THash<Candidate, CandidateKey> m_candidates{&Candidate::m_hashLink};
    uint32_t m_generation = 0;
};

CtlEditAutoComplete* State(const FrameMsgHdr& hdr) {
    CtlEditAutoComplete* state = hdr.param ? (CtlEditAutoComplete*)*hdr.param : nullptr;
    CTL_CHECK(state, "ptr");
    return state;
}

uint32_t List(const CtlEditAutoComplete& state) {
    return FrameGetChild(state.m_frameId, CHILD_CANDIDATE_LIST);
}

CtlEditAutoMetrics Metrics(uint32_t frameId) {
    CtlEditAutoMetrics metrics = DEFAULT_METRICS;
    FrameSendMessage(frameId, CTL_EDIT_AUTO_MSG_GET_METRICS, 0, (uintptr_t)&metrics);
    return metrics;
}

void FieldText(uint32_t frameId, TArray<char16_t>* text) {
    const uint32_t length = CtlEditGetTextLength(frameId);
    text->SetCount(length + 1);
    CtlEditGetText(frameId, length + 1, text->Ptr());
}

// The field cuts a text longer than its limit: the selection stays within what it kept.
void SelectInField(uint32_t frameId, uint32_t cursorIndex, uint32_t selectionTermIndex) {
    const uint32_t length = CtlEditGetTextLength(frameId);
    CtlEditSetSelection(frameId, std::min(cursorIndex, length), std::min(selectionTermIndex, length));
}

// A shown item's text is not empty and begins with the typed text, ignoring case.
bool Matches(const char16_t* itemText, const char16_t* typed) {
    return *itemText && StrCmpI(itemText, typed, StrLen(typed)) == 0;
}

void AddItem(uint32_t listId, FrameProc itemProc, const Candidate& candidate) {
    const uint32_t itemId =
        CtlFrameListAddItem(listId, ITEM_STYLES, candidate.m_id, itemProc, (uintptr_t)candidate.m_string);
    // The selectable text takes no text at create; it decodes the one it is given.
    if (itemId && FrameIsValid(itemId))
        FrameSendMessage(itemId, CTL_TEXT_SEL_MSG_SET_CODED_TEXT, (uintptr_t)candidate.m_string, 0);
}

void MakeList(const CtlEditAutoComplete& state) {
    const uint32_t frameId = state.m_frameId;
    CTL_CHECK(!FrameGetChild(frameId, CHILD_CANDIDATE_LIST), "!FrameGetChild(m_frameId, CHILD_CANDIDATE_LIST)");
    const CtlEditAutoMetrics metrics = Metrics(frameId);
    // A skin answering the metrics may have destroyed the field.
    if (!FrameIsValid(frameId))
        return;
    const CtlViewFrameDesc page = {0, CtlFrameListSelProc, 0};
    const uint32_t listId = FrameCreate(frameId, LIST_STYLES, CHILD_CANDIDATE_LIST, metrics.listProc,
                                        (uintptr_t)&page, nullptr);
    if (!listId || !FrameIsValid(listId))
        return;
    FrameSetLayer(listId, LIST_LAYER);
    for (const Candidate* c = state.m_candidates.Head(); c; c = state.m_candidates.Next(c)) {
        AddItem(listId, metrics.itemProc, *c);
        // Gone with the field, the state may be too.
        if (!FrameIsValid(listId))
            return;
    }
    CtlFrameListSetSortProc(listId, CtlTextSelectableCompareFrames);
}

void DestroyList(const CtlEditAutoComplete& state) {
    if (const uint32_t listId = List(state))
        FrameDestroy(listId);
}

void SetCandidates(CtlEditAutoComplete* state, const CtlEditAutoCandidatesMsg& msg) {
    const uint32_t frameId = state->m_frameId;
    const uint32_t oldGeneration = state->m_generation;
    const uint32_t newGeneration = oldGeneration ^ 1;
    uint32_t listId = List(*state);
    const FrameProc itemProc = listId ? Metrics(frameId).itemProc : nullptr;
    // The skin and the items run other code, which may destroy the field and its state.
    if (!FrameIsValid(frameId))
        return;
    listId = List(*state);

    const char16_t* block = msg.strings;
    const uint32_t total = block ? msg.totalChars : 0;
    for (uint32_t pos = 0; pos < total;) {
        uint32_t length = 0;
        while (pos + length < total && block[pos + length])
            ++length;
        // Only what lies within the total is read: a string without its terminator there
        // ends the block.
        if (pos + length == total)
            break;
        const char16_t* string = block + pos;
        pos += length + 1;
        if (!length)
            continue;
        if (Candidate* existing = state->m_candidates.Find(CandidateKey{string})) {
            existing->m_generation = newGeneration;
            continue;
        }
        Candidate* candidate = new Candidate;
        candidate->m_text.Add(string, length);
        candidate->m_text.Add(u'\0');
        candidate->m_string = candidate->m_text.Ptr();
        candidate->m_generation = newGeneration;
        candidate->m_id = state->m_nextId++;
        state->m_candidates.Add(candidate);
        if (listId && FrameIsValid(listId)) {
            AddItem(listId, itemProc, *candidate);
            if (!FrameIsValid(frameId))
                return;
        }
    }

    for (Candidate* c = state->m_candidates.Head(); c;) {
        Candidate* next = state->m_candidates.Next(c);
        if (c->m_generation == oldGeneration) {
            if (listId && FrameIsValid(listId)) {
                FrameSendMessage(listId, CTL_FRAME_LIST_MSG_REMOVE_ITEM, c->m_id, 0);
                if (!FrameIsValid(frameId))
                    return;
            }
            state->m_candidates.Unlink(c);
            delete c;
        }
        c = next;
    }
    state->m_generation = newGeneration;
}

// Shows exactly the items whose text has arrived and begins with the typed text; items
// still without text keep their state.
void Filter(uint32_t listId, const char16_t* typed) {
    TArray<char16_t> text(TEXT_GROWTH_STEP);
    uint32_t code = 0;
    for (uint32_t item = CtlFrameListGetRelatedItem(listId, CTL_FRAME_LIST_RELATION_FIRST, 0, &code); item;
         item = CtlFrameListGetRelatedItem(listId, CTL_FRAME_LIST_RELATION_NEXT, code, &code)) {
        CtlTextSelectableGetText(item, &text);
        if (*text.Ptr())
            CtlFrameListShowItem(listId, code, Matches(text.Ptr(), typed));
        if (!FrameIsValid(listId))
            return;
    }
}

void TextChanged(CtlEditAutoComplete* state, uint32_t style) {
    const uint32_t frameId = state->m_frameId;
    TArray<char16_t> typed(TEXT_GROWTH_STEP);
    FieldText(frameId, &typed);
    const unsigned typedLength = typed.Count() - 1;
    const bool grew = typedLength > state->m_growthBase;
    // Kept before the list is touched, which may reach other frames' code.
    state->m_text.SetCount(0);
    state->m_text.Add(typed.Ptr(), typed.Count());
    state->m_growthBase = typedLength;

    if (!typedLength && !(style & CTL_EDIT_AUTO_STYLE_SHOW_ALL)) {
        DestroyList(*state);
    } else if (FrameHasFocus(frameId)) {
        uint32_t listId = List(*state);
        if (listId)
            Filter(listId, typed.Ptr());
        else
            MakeList(*state);
        if (!FrameIsValid(frameId))
            return;
        listId = List(*state);
        if (listId && grew) {
            const uint32_t first = CtlFrameListGetRelatedShownItem(listId, CTL_FRAME_LIST_RELATION_FIRST, 0, nullptr);
            if (first) {
                TArray<char16_t> text(TEXT_GROWTH_STEP);
                CtlTextSelectableGetText(first, &text);
                const unsigned length = text.Count() - 1;
                if (length >= typedLength) {
                    CtlEditSetText(frameId, text.Ptr());
                    SelectInField(frameId, length, typedLength);
                }
            }
        } else if (listId) {
            CtlFrameListClearSelection(listId);
        }
    }
}

void ItemNotified(CtlEditAutoComplete* state, uint32_t listId, const CtlFrameListItemNotify& n) {
    const uint32_t frameId = state->m_frameId;
    TArray<char16_t> text(TEXT_GROWTH_STEP);
    if (n.code == CTL_TEXT_SEL_NOTIFY_ACTIVATE) {
        CtlTextSelectableGetText(n.itemFrameId, &text);
        CtlEditSetText(frameId, text.Ptr());
        SelectInField(frameId, text.Count() - 1, 0);
        state->m_growthBase = CtlEditGetTextLength(frameId);
        DestroyList(*state);
    } else if (n.code == CTL_TEXT_SEL_NOTIFY_DECODED && n.data == 0) {
        CtlFrameListSortItem(listId, n.itemCode);
        if (!FrameIsValid(listId))
            return;
        TArray<char16_t> typed(TEXT_GROWTH_STEP);
        FieldText(frameId, &typed);
        CtlTextSelectableGetText(n.itemFrameId, &text);
        CtlFrameListShowItem(listId, n.itemCode, Matches(text.Ptr(), typed.Ptr()));
    }
}

// Down walks forward, Up backward; past either end the field gets back what was typed.
void Move(CtlEditAutoComplete* state, bool down) {
    const uint32_t frameId = state->m_frameId;
    const uint32_t listId = List(*state);
    if (!listId)
        return;
    uint32_t selected = 0;
    uint32_t taken = 0, takenCode = 0;
    if (CtlFrameListGetSelection(listId, &selected)) {
        taken = CtlFrameListGetRelatedShownItem(
            listId, down ? CTL_FRAME_LIST_RELATION_NEXT : CTL_FRAME_LIST_RELATION_PREV, selected, &takenCode);
        if (!taken) {
            CtlFrameListClearSelection(listId);
            // The items' code may have destroyed the field, and the list with it.
            if (!FrameIsValid(listId))
                return;
            CtlEditSetText(frameId, state->m_text.Ptr());
            state->m_growthBase = CtlEditGetTextLength(frameId);
        }
    } else {
        taken = CtlFrameListGetRelatedShownItem(
            listId, down ? CTL_FRAME_LIST_RELATION_FIRST : CTL_FRAME_LIST_RELATION_LAST, 0, &takenCode);
    }
    if (!FrameIsValid(listId))
        return;
    if (taken) {
        CtlFrameListSelectItem(listId, takenCode);
        if (!FrameIsValid(listId))
            return;
        TArray<char16_t> text(TEXT_GROWTH_STEP);
        CtlTextSelectableGetText(taken, &text);
        CtlEditSetText(frameId, text.Ptr());
        state->m_growthBase = CtlEditGetTextLength(frameId);
    }
    if (!FrameIsValid(listId) || !CtlFrameListGetSelection(listId, &selected))
        return;
    // The list's item rects are in its page's client coordinates, what the view scrolls by.
    FrameBox rect = {0, 0, 0, 0};
    CtlFrameListGetItemRect(listId, selected, &rect);
    CtlViewEnsureVisible(listId, rect);
}

// Below the field with its top on the field's bottom edge, or, where that would leave the
// screen, above it standing on the field's top edge.
void PlaceList(const CtlEditAutoComplete& state, uint32_t listId, const FrameLayoutMsg& msg) {
    const uint32_t frameId = state.m_frameId;
    const CtlEditAutoMetrics metrics = Metrics(frameId);
    if (!FrameIsValid(listId))
        return;
    const FrameBox& field = msg.frameRect;
    const float width = std::max(0.0f, field.x1 - field.x0 - metrics.xOffset + metrics.extraWidth);
    const float height = std::min(FrameMeasure(listId, {width, metrics.maxHeight}).y, metrics.maxHeight);
    if (!FrameIsValid(listId))
        return;
    const float x = field.x0 + metrics.xOffset;
    float y = field.y0 + metrics.yOffsetBelow - height;
    if (FrameMapPoint(frameId, {x, y}, 0).y < 0)
        y = field.y0 + (field.y1 - field.y0) + metrics.yOffsetAbove;
    FrameSetRect(listId, {x, y}, {width, height});
}

}  // namespace

uint32_t CtlEditAutoCompleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlEditProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CtlEditAutoComplete* state = new CtlEditAutoComplete;
        state->m_frameId = hdr.frameId;
        state->m_text.Add(u'\0');
        *hdr.param = (uintptr_t)state;
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        CtlEditAutoComplete* state = State(hdr);
        while (Candidate* c = state->m_candidates.Head()) {
            state->m_candidates.Unlink(c);
            delete c;
        }
        delete state;
        *hdr.param = 0;
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code == CTL_EDIT_NOTIFY_CHANGED && n.frameId == hdr.frameId) {
            TextChanged(State(hdr), hdr.style);
            if (!FrameIsValid(hdr.frameId))
                return 0;
        }
        break;
    }
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == CHILD_CANDIDATE_LIST && n.frameId == List(*State(hdr))) {
            if (n.code == CTL_FRAME_LIST_NOTIFY_ITEM && n.data)
                ItemNotified(State(hdr), n.frameId, *(const CtlFrameListItemNotify*)n.data);
            return 0;
        }
        break;
    }
    case FRAME_MSG_KEY_DOWN: {
        const uint32_t key = ((const FrameKeyDownMsg*)wparam)->key;
        if (key == KEY_DOWN || key == KEY_UP) {
            Move(State(hdr), key == KEY_DOWN);
            return 0;
        }
        break;
    }
    case FRAME_MSG_FOCUS: {
        CtlEditAutoComplete* state = State(hdr);
        if (!wparam)
            DestroyList(*state);
        else if ((hdr.style & CTL_EDIT_AUTO_STYLE_SHOW_ALL) && !List(*state))
            MakeList(*state);
        if (!FrameIsValid(hdr.frameId))
            return 0;
        break;
    }
    case FRAME_MSG_LAYOUT:
        if (const uint32_t listId = List(*State(hdr))) {
            PlaceList(*State(hdr), listId, *(const FrameLayoutMsg*)wparam);
            if (!FrameIsValid(hdr.frameId))
                return 0;
        }
        break;
    case CTL_EDIT_AUTO_MSG_SET_CANDIDATES:
        CTL_CHECK(wparam, "msg");
        SetCandidates(State(hdr), *(const CtlEditAutoCandidatesMsg*)wparam);
        return 0;
    case CTL_EDIT_AUTO_MSG_GET_METRICS:
        // No skin answered: the record keeps its defaults.
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
