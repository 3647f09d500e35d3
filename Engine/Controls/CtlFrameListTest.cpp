// The frame list and the selectable frame list on the layout fixture: items of test class 1
// (measured from the fixture's table, logging the selection messages they get) under a list
// whose parent, test class 0, hears the notifies. Items sort by a key per item code.

#include "Engine/Controls/CtlFrameList.h"

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<uint32_t, int> s_keys;  // sort key by item code

bool KeyAfter(uint32_t a, uint32_t b) {
    return s_keys[FrameGetChildCode(a)] > s_keys[FrameGetChildCode(b)];
}

// What the parent heard: "<code>:<data>" for the selection notifies, and for the wrapped
// item notify "7:<item code>/<its code>/<data>/<param>" with the item's frame id checked.
struct Heard {
    std::vector<std::string> notes;
};

class CtlFrameListTest : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
            return AnswerSize(hdr, wparam, lparam);
        };
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                               uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
                const FrameNotification& n = *(const FrameNotification*)wparam;
                if (n.code == CTL_FRAME_LIST_NOTIFY_ITEM) {
                    const CtlFrameListItemNotify& r = *(const CtlFrameListItemNotify*)n.data;
                    EXPECT_EQ(r.itemFrameId, FrameGetChild(m_list, r.itemCode));
                    m_heard.push_back("7:" + std::to_string(r.itemCode) + "/" + std::to_string(r.code) + "/" +
                                      std::to_string(r.data) + "/" + std::to_string(r.param));
                } else if (n.code >= FRAME_NOTIFY_EX) {
                    m_heard.push_back(std::to_string(n.code) + ":" + std::to_string(n.data));
                    if (m_onNotify)
                        m_onNotify(n.code, n.data);
                }
            }
            return AnswerSize(hdr, wparam, lparam);
        };
        m_parent = MakeAt(m_rootId, 0, 0, 400, 400);
        s_keys.clear();
    }
    void TearDown() override {
        m_onNotify = nullptr;
        LayoutFixture::TearDown();
        s_keys.clear();
    }

    // A list of 100 x 200 at (10, 20) of the parent.
    uint32_t MakeList(uint32_t style = 0, FrameProc proc = CtlFrameListProc) {
        m_list = FrameCreate(m_parent, style, 0, proc, 0, nullptr);
        FrameSetRectEx(m_list, {10, 20}, {100, 200}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        return m_list;
    }
    uint32_t Add(uint32_t code, float height = 10, int key = 0, uint32_t styles = 0) {
        s_keys[code] = key;
        const uint32_t id = CtlFrameListAddItem(m_list, styles, code, TestFrameProc<1>, 0);
        s_testMeasure[id] = {30 + (float)code, height};
        return id;
    }
    // The item codes in sibling order.
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> codes;
        for (uint32_t id = FrameGetRelative(m_list, FRAME_RELATION_FIRST_CHILD, 0); id;
             id = FrameGetRelative(m_list, FRAME_RELATION_NEXT_SIBLING, id))
            codes.push_back(FrameGetChildCode(id));
        return codes;
    }
    std::vector<std::string> TakeHeard() {
        std::vector<std::string> heard;
        heard.swap(m_heard);
        return heard;
    }
    // The selection messages the items got: "<item code>+" selected, "<item code>-" deselected.
    std::vector<std::string> ItemLook() {
        std::vector<std::string> looks;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 1 && (call.msgId == CTL_FRAME_LIST_ITEM_MSG_SELECTED ||
                                   call.msgId == CTL_FRAME_LIST_ITEM_MSG_DESELECTED))
                looks.push_back(std::to_string(FrameGetChildCode(call.frameId)) +
                                (call.msgId == CTL_FRAME_LIST_ITEM_MSG_SELECTED ? "+" : "-"));
        s_testFrameCalls.clear();
        return looks;
    }
    // The selected item code, 0 for none.
    uint32_t Selected() const {
        uint32_t code = 0;
        return CtlFrameListGetSelection(m_list, &code) ? code : 0;
    }

    uint32_t m_parent = 0;
    uint32_t m_list = 0;
    std::vector<std::string> m_heard;
    // What the parent does on hearing a selection notify (code, item code).
    std::function<void(uint32_t, uintptr_t)> m_onNotify;
};

typedef std::vector<uint32_t> Codes;

// Keys are the tens of the code: 11 and 12 are equal and keep the order they came in.
struct SortCase {
    Codes added;
    Codes sorted;
};

const SortCase SORT_CASES[] = {
    {{30, 10, 20}, {10, 20, 30}},
    {{10, 20, 30}, {10, 20, 30}},
    {{30, 20, 10}, {10, 20, 30}},
    {{21, 11, 22, 12, 31, 13}, {11, 12, 13, 21, 22, 31}},
    {{13, 12, 11}, {13, 12, 11}},
    {{40, 11, 30, 12, 20, 13, 10}, {11, 12, 13, 10, 20, 30, 40}},
    {{52, 41, 51, 42, 31, 43, 21, 32, 11}, {11, 21, 31, 32, 41, 42, 43, 52, 51}},
};

TEST_F(CtlFrameListTest, ItemsAddedToASortedListLandInOrderEqualOnesInTheOrderOfAdding) {
    for (const SortCase& c : SORT_CASES) {
        MakeList();
        CtlFrameListSetSortProc(m_list, KeyAfter);
        for (uint32_t code : c.added)
            Add(code, 10, (int)code / 10);
        EXPECT_EQ(Order(), c.sorted) << ::testing::PrintToString(c.added);
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, SettingTheSortHandlerSortsAllItemsStably) {
    for (const SortCase& c : SORT_CASES) {
        MakeList();
        for (uint32_t code : c.added)
            Add(code, 10, (int)code / 10);
        EXPECT_EQ(Order(), c.added);
        CtlFrameListSetSortProc(m_list, KeyAfter);
        EXPECT_EQ(Order(), c.sorted) << ::testing::PrintToString(c.added);
        // Sorting a sorted list moves nothing.
        CtlFrameListSort(m_list);
        EXPECT_EQ(Order(), c.sorted);
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, SortingOneItemMovesItPastTheItemsItBelongsAfterOrBefore) {
    struct Case {
        uint32_t code;
        int key;
        Codes order;
    };
    const Case cases[] = {
        {1, 35, {2, 3, 1, 4}},  // forward past two
        {4, 15, {1, 4, 2, 3}},  // backward past two
        {4, 5, {4, 1, 2, 3}},   // to the front
        {2, 20, {1, 2, 3, 4}},  // stays
        {3, 20, {1, 2, 3, 4}},  // equal to its neighbour: stays
        {1, 99, {2, 3, 4, 1}},  // to the end
    };
    for (const Case& c : cases) {
        MakeList();
        for (uint32_t code = 1; code <= 4; ++code)
            Add(code, 10, (int)code * 10);
        CtlFrameListSetSortProc(m_list, KeyAfter);
        s_keys[c.code] = c.key;
        CtlFrameListSortItem(m_list, c.code);
        EXPECT_EQ(Order(), c.order) << c.code << " to " << c.key;
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, HiddenItemsTakeNoRoomUnlessTheStyleSaysSo) {
    struct Case {
        uint32_t style;
        FrameBox third;   // the item after the hidden one, in the list's coordinates
        Vec2 measured;    // at an available width of 80
    };
    const Case cases[] = {
        {0, {0, 150, 100, 170}, {80, 50}},
        {CTL_FRAME_LIST_STYLE_LAYOUT_HIDDEN, {0, 120, 100, 140}, {80, 80}},
        {CTL_FRAME_LIST_STYLE_FIT_WIDTH, {0, 150, 100, 170}, {33, 50}},
        {CTL_FRAME_LIST_STYLE_FIT_WIDTH | CTL_FRAME_LIST_STYLE_LAYOUT_HIDDEN, {0, 120, 100, 140}, {33, 80}},
    };
    for (const Case& c : cases) {
        MakeList(c.style);
        Add(1, 30);
        Add(2, 30);
        Add(3, 20);
        CtlFrameListShowItem(m_list, 2, false);
        FrameLayoutPass();
        FrameBox rect;
        CtlFrameListGetItemRect(m_list, 1, &rect);
        EXPECT_EQ(rect, (FrameBox{0, 170, 100, 200})) << c.style;
        CtlFrameListGetItemRect(m_list, 3, &rect);
        EXPECT_EQ(rect, c.third) << c.style;
        EXPECT_EQ(FrameMeasure(m_list, {80, 0}), c.measured) << c.style;
        EXPECT_FALSE(CtlFrameListIsItemShown(m_list, 2));
        EXPECT_TRUE(CtlFrameListIsItemShown(m_list, 3));
        // Shown again it pushes the third down, whatever the style.
        CtlFrameListShowItem(m_list, 2, true);
        FrameLayoutPass();
        CtlFrameListGetItemRect(m_list, 3, &rect);
        EXPECT_EQ(rect, (FrameBox{0, 120, 100, 140})) << c.style;
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, ShowingAnItemRelaysTheListOnlyWithoutTheHiddenLayoutStyle) {
    for (uint32_t style : {0u, (uint32_t)CTL_FRAME_LIST_STYLE_LAYOUT_HIDDEN}) {
        MakeList(style);
        Add(1, 30);
        const uint32_t second = Add(2, 30);
        FrameLayoutPass();
        s_testMeasureAsked.clear();
        CtlFrameListShowItem(m_list, 1, false);
        CtlFrameListShowItem(m_list, 1, false);  // no change
        FrameLayoutPass();
        // A new layout measures the second item again, to move it up.
        EXPECT_EQ(s_testMeasureAsked.empty(), style != 0) << style;
        FrameBox rect;
        CtlFrameListGetItemRect(m_list, 2, &rect);
        EXPECT_EQ(rect.y1, style ? 170.0f : 200.0f) << style;
        EXPECT_TRUE(FrameIsValid(second));
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, LayoutAndMeasureProcsReplaceTheStacking) {
    MakeList();
    Add(1, 30);
    Add(2, 30);
    CtlFrameListShowItem(m_list, 2, false);
    static std::vector<uint32_t> s_given;
    CtlFrameListSetLayoutProc(m_list, [](const uint32_t* items, unsigned count, const FrameLayoutMsg& msg) {
        s_given.assign(items, items + count);
        for (unsigned i = 0; i < count; ++i)
            FrameSetRect(items[i], {5, 5}, {msg.clientWidth / 2, 10});
    });
    CtlFrameListSetMeasureProc(m_list, [](const uint32_t*, unsigned count, const FrameMeasureMsg& msg) {
        *msg.size = {7, 3.0f * (float)count};
    });
    FrameLayoutPass();
    EXPECT_EQ(s_given, (std::vector<uint32_t>{CtlFrameListGetItemFrameId(m_list, 1)}));
    FrameBox rect;
    CtlFrameListGetItemRect(m_list, 1, &rect);
    EXPECT_EQ(rect, (FrameBox{5, 5, 55, 15}));
    EXPECT_EQ(FrameMeasure(m_list, {80, 0}), (Vec2{7, 3}));
    // Back to the stacking.
    CtlFrameListSetLayoutProc(m_list, nullptr);
    FrameLayoutPass();
    CtlFrameListGetItemRect(m_list, 1, &rect);
    EXPECT_EQ(rect, (FrameBox{0, 170, 100, 200}));
    s_given.clear();
}

TEST_F(CtlFrameListTest, MovesByEachRelation) {
    struct Case {
        uint32_t code;
        uint32_t relation;
        uint32_t sibling;
        Codes order;
    };
    const Case cases[] = {
        {1, CTL_FRAME_LIST_RELATION_NEXT, 3, {2, 3, 1, 4}},
        {4, CTL_FRAME_LIST_RELATION_NEXT, 1, {1, 4, 2, 3}},
        {1, CTL_FRAME_LIST_RELATION_PREV, 4, {2, 3, 1, 4}},
        {3, CTL_FRAME_LIST_RELATION_PREV, 1, {3, 1, 2, 4}},
        {3, CTL_FRAME_LIST_RELATION_FIRST, 99, {3, 1, 2, 4}},
        {2, CTL_FRAME_LIST_RELATION_LAST, 99, {1, 3, 4, 2}},
        {4, CTL_FRAME_LIST_RELATION_LAST, 0, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        MakeList();
        for (uint32_t code = 1; code <= 4; ++code)
            Add(code, 10 * (float)code);
        FrameLayoutPass();
        CtlFrameListMoveItem(m_list, c.code, c.relation, c.sibling);
        EXPECT_EQ(Order(), c.order) << c.code << " relation " << c.relation;
        // The layout follows the new order: the first item at the top.
        FrameLayoutPass();
        FrameBox rect;
        CtlFrameListGetItemRect(m_list, c.order[0], &rect);
        EXPECT_EQ(rect.y1, 200.0f) << c.code << " relation " << c.relation;
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, RelatedItemsWithAndWithoutTheHiddenOnes) {
    MakeList();
    for (uint32_t code = 1; code <= 5; ++code)
        Add(code);
    CtlFrameListShowItem(m_list, 1, false);
    CtlFrameListShowItem(m_list, 3, false);
    CtlFrameListShowItem(m_list, 5, false);
    struct Case {
        uint32_t relation;
        uint32_t sibling;
        uint32_t any;    // GET_RELATED
        uint32_t shown;  // GET_RELATED_SHOWN
    };
    const Case cases[] = {
        {CTL_FRAME_LIST_RELATION_FIRST, 0, 1, 2}, {CTL_FRAME_LIST_RELATION_LAST, 0, 5, 4},
        {CTL_FRAME_LIST_RELATION_NEXT, 2, 3, 4},  {CTL_FRAME_LIST_RELATION_PREV, 4, 3, 2},
        {CTL_FRAME_LIST_RELATION_NEXT, 4, 5, 0},  {CTL_FRAME_LIST_RELATION_PREV, 2, 1, 0},
        {CTL_FRAME_LIST_RELATION_NEXT, 5, 0, 0},  {CTL_FRAME_LIST_RELATION_PREV, 1, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t code = 77;
        const uint32_t any = CtlFrameListGetRelatedItem(m_list, c.relation, c.sibling, &code);
        EXPECT_EQ(code, c.any) << c.relation << " of " << c.sibling;
        EXPECT_EQ(any, CtlFrameListGetItemFrameId(m_list, c.any));
        code = 77;
        const uint32_t shown = CtlFrameListGetRelatedShownItem(m_list, c.relation, c.sibling, &code);
        EXPECT_EQ(code, c.shown) << c.relation << " of " << c.sibling;
        EXPECT_EQ(shown, CtlFrameListGetItemFrameId(m_list, c.shown));
    }
    EXPECT_EQ(CtlFrameListGetItemFrameId(m_list, 6), 0u);
}

TEST_F(CtlFrameListTest, EmptinessClearingRemovingAndTheGamepadPoint) {
    MakeList();
    auto gamepadTarget = [this] {
        FrameGamepadQuery query = {0, FRAME_GAMEPAD_NO_POINT, FRAME_GAMEPAD_NO_POINT, 0, 0, 0};
        Vec2 hot = {0, 0};
        IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)&hot, (uintptr_t)&query);
        return query.targetFrameId;
    };
    EXPECT_TRUE(CtlFrameListIsEmpty(m_list));
    EXPECT_EQ(gamepadTarget(), 0u);
    const uint32_t first = Add(1);
    Add(2);
    EXPECT_FALSE(CtlFrameListIsEmpty(m_list));
    EXPECT_EQ(gamepadTarget(), first);
    FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_REMOVE_ITEM, 1, 0);
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_EQ(Order(), Codes{2});
    FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
    EXPECT_TRUE(CtlFrameListIsEmpty(m_list));
    // No such item: a zero rect.
    FrameBox rect = {1, 2, 3, 4};
    CtlFrameListGetItemRect(m_list, 2, &rect);
    EXPECT_EQ(rect, (FrameBox{0, 0, 0, 0}));
}

TEST_F(CtlFrameListTest, ItemNotifiesReachTheParentWrappedInNotify7) {
    for (FrameProc proc : {CtlFrameListProc, CtlFrameListSelProc}) {
        MakeList(0, proc);
        const uint32_t item = Add(5);
        FrameNotify(item, 7, 70, 71);
        FrameNotify(item, 8, 80, 81);
        FrameNotify(item, 12, 120, 121);
        std::vector<std::string> expected = {"7:5/7/70/71", "7:5/8/80/81", "7:5/12/120/121"};
        if (proc == CtlFrameListSelProc) {
            // The selectable list keeps 7 and 8 for itself: 8 selected the item.
            expected = {"9:5", "7:5/12/120/121"};
        }
        EXPECT_EQ(TakeHeard(), expected);
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, SelectingTellsTheItemsAndTheParentOnceEach) {
    MakeList(0, CtlFrameListSelProc);
    Add(1);
    Add(2);
    EXPECT_EQ(Selected(), 0u);
    s_testFrameCalls.clear();
    CtlFrameListSelectItem(m_list, 1);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"9:1"}));
    EXPECT_EQ(ItemLook(), (std::vector<std::string>{"1+"}));
    CtlFrameListSelectItem(m_list, 1);  // again: nothing
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{});
    EXPECT_EQ(ItemLook(), std::vector<std::string>{});
    // The item asks with its notify 8.
    FrameNotify(CtlFrameListGetItemFrameId(m_list, 2), 8, 0, 0);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"8:1", "9:2"}));
    EXPECT_EQ(ItemLook(), (std::vector<std::string>{"1-", "2+"}));
    EXPECT_EQ(Selected(), 2u);
    CtlFrameListClearSelection(m_list);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"8:2"}));
    EXPECT_EQ(ItemLook(), (std::vector<std::string>{"2-"}));
    EXPECT_EQ(Selected(), 0u);
    // Clearing the items deselects first.
    CtlFrameListSelectItem(m_list, 1);
    TakeHeard();
    FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"8:1"}));
    EXPECT_EQ(Selected(), 0u);
    EXPECT_TRUE(CtlFrameListIsEmpty(m_list));
}

TEST_F(CtlFrameListTest, TheSelectedItemGoingAwayMovesOrClearsTheSelection) {
    enum Action { HIDE, REMOVE, LOST };
    struct Case {
        uint32_t style;
        uint32_t selected;
        Action action;
        uint32_t after;  // the selection afterwards, 0 none
    };
    // Items 1 to 5, item 3 hidden.
    const uint32_t KEEP = CTL_FRAME_LIST_STYLE_KEEP_SELECTION;
    const Case cases[] = {
        {KEEP, 2, HIDE, 4},   {KEEP, 2, REMOVE, 4}, {KEEP, 2, LOST, 4}, {KEEP, 5, HIDE, 4},
        {KEEP, 5, REMOVE, 4}, {KEEP, 4, LOST, 5},   {KEEP, 1, HIDE, 2}, {0, 2, HIDE, 0},
        {0, 5, REMOVE, 0},    {0, 4, LOST, 0},
    };
    const char* names[] = {"hide", "remove", "lost"};
    for (const Case& c : cases) {
        MakeList(c.style, CtlFrameListSelProc);
        for (uint32_t code = 1; code <= 5; ++code)
            Add(code);
        CtlFrameListShowItem(m_list, 3, false);
        CtlFrameListSelectItem(m_list, c.selected);
        TakeHeard();
        if (c.action == HIDE)
            CtlFrameListShowItem(m_list, c.selected, false);
        else if (c.action == REMOVE)
            FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_REMOVE_ITEM, c.selected, 0);
        else
            FrameNotify(CtlFrameListGetItemFrameId(m_list, c.selected), 7, 0, 0);
        const std::string what = std::to_string(c.style) + " " + std::to_string(c.selected) + " " + names[c.action];
        EXPECT_EQ(Selected(), c.after) << what;
        std::vector<std::string> expected = {"8:" + std::to_string(c.selected)};
        if (c.after)
            expected.push_back("9:" + std::to_string(c.after));
        EXPECT_EQ(TakeHeard(), expected) << what;
        EXPECT_EQ(FrameIsValid(CtlFrameListGetItemFrameId(m_list, c.selected)), c.action != REMOVE) << what;
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, TheParentTakingItemsAwayOnADeselectionLeavesASoundList) {
    enum Action { HIDE, REMOVE, LOST };
    enum Deed { DESTROY_HEIR, HIDE_HEIR, DESTROY_LOST, DESTROY_LIST };
    struct Case {
        Action action;
        Deed deed;
        uint32_t after;  // the selection afterwards, 0 none
        std::vector<std::string> heard;
    };
    // Items 1 to 3, item 1 selected: on hearing it deselected, the parent does the deed.
    const Case cases[] = {
        {HIDE, DESTROY_HEIR, 0, {"8:1"}},        {REMOVE, DESTROY_HEIR, 0, {"8:1"}},
        {LOST, DESTROY_HEIR, 0, {"8:1"}},        {REMOVE, HIDE_HEIR, 0, {"8:1"}},
        {HIDE, DESTROY_LOST, 2, {"8:1", "9:2"}}, {REMOVE, DESTROY_LOST, 2, {"8:1", "9:2"}},
        {HIDE, DESTROY_LIST, 0, {"8:1"}},        {REMOVE, DESTROY_LIST, 0, {"8:1"}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.action) + " " + std::to_string(c.deed);
        MakeList(CTL_FRAME_LIST_STYLE_KEEP_SELECTION, CtlFrameListSelProc);
        for (uint32_t code = 1; code <= 3; ++code)
            Add(code);
        CtlFrameListSelectItem(m_list, 1);
        TakeHeard();
        const uint32_t list = m_list, lost = CtlFrameListGetItemFrameId(m_list, 1);
        const uint32_t heir = CtlFrameListGetItemFrameId(m_list, 2);
        m_onNotify = [&](uint32_t code, uintptr_t) {
            if (code != CTL_FRAME_LIST_NOTIFY_DESELECTED)
                return;
            if (c.deed == DESTROY_HEIR)
                FrameDestroy(heir);
            else if (c.deed == HIDE_HEIR)
                FrameShow(heir, false);
            else if (c.deed == DESTROY_LOST)
                FrameDestroy(lost);
            else
                FrameDestroy(list);
        };
        if (c.action == HIDE)
            CtlFrameListShowItem(m_list, 1, false);
        else if (c.action == REMOVE)
            FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_REMOVE_ITEM, 1, 0);
        else
            FrameNotify(lost, 7, 0, 0);
        m_onNotify = nullptr;
        EXPECT_EQ(TakeHeard(), c.heard) << what;
        if (c.deed == DESTROY_LIST) {
            EXPECT_FALSE(FrameIsValid(list)) << what;
            continue;
        }
        EXPECT_EQ(Selected(), c.after) << what;
        EXPECT_EQ(FrameIsValid(lost), c.action != REMOVE && c.deed != DESTROY_LOST) << what;
        FrameDestroy(m_list);
    }
}

TEST_F(CtlFrameListTest, AnItemTakingTheListAwayAsItIsCreatedEndsTheAdding) {
    for (FrameProc proc : {CtlFrameListProc, CtlFrameListSelProc}) {
        MakeList(CTL_FRAME_LIST_STYLE_SELECT_FIRST, proc);
        CtlFrameListSetSortProc(m_list, KeyAfter);
        Add(1);
        const uint32_t list = m_list;
        s_testFrameClasses[2].handler = [list](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CREATED)
                FrameDestroy(list);
            return false;
        };
        EXPECT_NE(CtlFrameListAddItem(m_list, 0, 2, TestFrameProc<2>, 0), 0u);
        EXPECT_FALSE(FrameIsValid(list));
        s_testFrameClasses[2].handler = nullptr;
    }
}

TEST_F(CtlFrameListTest, LosingAnItemThatIsNotSelectedChangesNothing) {
    MakeList(CTL_FRAME_LIST_STYLE_KEEP_SELECTION, CtlFrameListSelProc);
    Add(1);
    Add(2);
    Add(3);
    CtlFrameListSelectItem(m_list, 2);
    TakeHeard();
    FrameNotify(CtlFrameListGetItemFrameId(m_list, 1), 7, 0, 0);
    CtlFrameListShowItem(m_list, 3, false);
    FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_REMOVE_ITEM, 1, 0);
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{});
    EXPECT_EQ(Selected(), 2u);
    // The last shown item lost, with no other shown: the selection is cleared.
    CtlFrameListShowItem(m_list, 2, false);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"8:2"}));
    EXPECT_EQ(Selected(), 0u);
}

TEST_F(CtlFrameListTest, TheSelectFirstStyleSelectsTheFirstItemAdded) {
    for (uint32_t style : {0u, (uint32_t)CTL_FRAME_LIST_STYLE_SELECT_FIRST}) {
        MakeList(style, CtlFrameListSelProc);
        CtlFrameListSetSortProc(m_list, KeyAfter);
        Add(2, 10, 2);
        Add(1, 10, 1);  // sorts before the selected one: the selection stays
        const std::vector<std::string> expected =
            style ? std::vector<std::string>{"9:2"} : std::vector<std::string>{};
        EXPECT_EQ(TakeHeard(), expected) << style;
        EXPECT_EQ(Selected(), style ? 2u : 0u);
        // Emptied and filled again: the new first item.
        FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
        TakeHeard();
        Add(3);
        EXPECT_EQ(Selected(), style ? 3u : 0u);
        // A first item added hidden stays unselected.
        FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
        TakeHeard();
        Add(4, 10, 0, FRAME_STYLE_HIDDEN);
        EXPECT_EQ(Selected(), 0u);
        EXPECT_EQ(TakeHeard(), std::vector<std::string>{});
        FrameDestroy(m_list);
        TakeHeard();
    }
}

TEST_F(CtlFrameListTest, MisuseStops) {
    MakeList(0, CtlFrameListSelProc);
    Add(1);
    Add(2);
    CtlFrameListShowItem(m_list, 2, false);
    EXPECT_ASSERT(CtlFrameListMoveItem(m_list, 1, 4, 2), "No valid case for switch variable 'msg.relation'");
    EXPECT_ASSERT(CtlFrameListGetRelatedItem(m_list, 9, 1, nullptr), "No valid case for switch variable 'msg.relation'");
    EXPECT_ASSERT(CtlFrameListGetRelatedItem(m_list, CTL_FRAME_LIST_RELATION_NEXT, 7, nullptr), "siblingFrameId");
    EXPECT_ASSERT(CtlFrameListMoveItem(m_list, 1, CTL_FRAME_LIST_RELATION_PREV, 7), "siblingFrameId");
    EXPECT_ASSERT(FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_REMOVE_ITEM, 7, 0), "itemFrameId");
    EXPECT_ASSERT(CtlFrameListSelectItem(m_list, 7), "itemFrameId");
    EXPECT_ASSERT(CtlFrameListSelectItem(m_list, 2), "FrameIsShown(itemFrameId)");
    EXPECT_ASSERT(CtlFrameListGetSelection(m_list, nullptr), "selectedCode");
    EXPECT_ASSERT(FrameSendMessage(m_list, CTL_FRAME_LIST_MSG_GET_SELECTION, 0, 0), "selection");
    EXPECT_ASSERT(CtlFrameListGetItemRect(m_list, 1, nullptr), "itemRect");
}

}  // namespace
