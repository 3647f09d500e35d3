#include "Engine/Frame/FrRelation.h"

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestSupport.h"

#include <map>
#include <string>
#include <vector>

using FrameTree = FrameFixture;

constexpr uint32_t TOOLTIP_CODE = 0xFFFFFFFF;
constexpr uint32_t DRAG_CODE = 0xFFFFFFFE;

static uint32_t Make(uint32_t parentId, uint32_t childCode = 0, uint32_t style = 0, const char16_t* name = nullptr,
                     FrameProc proc = TestFrameProc<1>) {
    return FrameCreate(parentId, style, childCode, proc, 0, name);
}

// The children of a parent in one order, by the names given to their ids.
static std::string Walk(uint32_t parent, uint32_t first, uint32_t next, const std::map<uint32_t, char>& names) {
    std::string order;
    for (uint32_t id = FrameGetRelative(parent, first, 0); id; id = FrameGetRelative(parent, next, id))
        order += names.at(id);
    return order;
}

static std::string ChildOrder(uint32_t parent, const std::map<uint32_t, char>& names) {
    return Walk(parent, FRAME_RELATION_FIRST_CHILD, FRAME_RELATION_NEXT_SIBLING, names);
}

static std::string DepthOrder(uint32_t parent, const std::map<uint32_t, char>& names) {
    std::string order = Walk(parent, FRAME_RELATION_DEPTH_FIRST, FRAME_RELATION_DEPTH_NEXT, names);
    // Backwards it must read the same.
    std::string back = Walk(parent, FRAME_RELATION_DEPTH_LAST, FRAME_RELATION_DEPTH_PREV, names);
    EXPECT_EQ(std::string(back.rbegin(), back.rend()), order);
    return order;
}

TEST_F(FrameTree, ParentsChildCodesAndAncestors) {
    uint32_t a = Make(0, 5), b = Make(a, 6), c = Make(b, 7);
    EXPECT_EQ(FrameGetParent(c), b);
    EXPECT_EQ(FrameGetParent(a), m_rootId);
    EXPECT_EQ(FrameGetChildCode(c), 7u);
    EXPECT_EQ(FrameGetChild(0, 5), a);
    EXPECT_EQ(FrameGetChild(m_rootId, 5), a);
    EXPECT_EQ(FrameGetChild(a, 6), b);
    EXPECT_EQ(FrameGetChild(a, 7), 0u);
    EXPECT_EQ(FrameGetChild(0, 6), 0u);
    struct Case {
        uint32_t frame, other;
        bool result;
    } cases[] = {{a, c, true}, {c, c, true}, {c, a, false}, {m_rootId, c, true}, {b, a, false}, {a, 0, false}};
    for (const Case& k : cases)
        EXPECT_EQ(FrameIsAncestor(k.frame, k.other), k.result) << k.frame << " " << k.other;
    EXPECT_ASSERT(FrameIsAncestor(0, a), "frameId");
}

TEST_F(FrameTree, GetChildFindsTheFirstCreatedOfACodeAcrossTableGrowth) {
    // Frames with the code between many others, enough to grow the table to its largest.
    std::vector<uint32_t> coded;
    for (uint32_t i = 0; i < 6000; ++i) {
        uint32_t id = Make(0, i % 1000 == 0 ? 42 : 1000 + i);
        if (i % 1000 == 0)
            coded.push_back(id);
        if (i % 997 == 0) {
            EXPECT_EQ(FrameGetChild(0, 42), coded[0]) << i;
        }
    }
    EXPECT_EQ(FrameGetChild(0, 1000 + 5999), FrameGetRelative(m_rootId, FRAME_RELATION_LAST_CHILD, 0));
    FrameDestroy(coded[0]);
    EXPECT_EQ(FrameGetChild(0, 42), coded[1]);
    FrameDestroy(coded[2]);
    EXPECT_EQ(FrameGetChild(0, 42), coded[1]);
}

TEST_F(FrameTree, TheDepthOrderFollowsTheLayers) {
    uint32_t p = Make(0);
    uint32_t a = Make(p), b = Make(p), c = Make(p);
    std::map<uint32_t, char> names = {{a, 'A'}, {b, 'B'}, {c, 'C'}};
    EXPECT_EQ(DepthOrder(p, names), "ABC");
    FrameSetLayer(c, -1);
    EXPECT_EQ(DepthOrder(p, names), "CAB");
    FrameSetLayer(a, 0);
    EXPECT_EQ(DepthOrder(p, names), "CAB");
    FrameSetLayer(a, 1);
    EXPECT_EQ(DepthOrder(p, names), "CBA");
    // A new frame of layer 0 goes in before the first greater layer.
    uint32_t d = Make(p);
    names[d] = 'D';
    EXPECT_EQ(DepthOrder(p, names), "CBDA");
    // Back to an equal layer, a frame ends above its equals.
    FrameSetLayer(c, 0);
    EXPECT_EQ(DepthOrder(p, names), "BDCA");
    EXPECT_EQ(ChildOrder(p, names), "ABCD");

    bool changed = true;
    const Frame* parent = IFrameGet(p);
    EXPECT_EQ(IFrameGetRelative(parent, FRAME_RELATION_DEPTH_NEXT, IFrameGet(b), &changed), IFrameGet(d));
    EXPECT_FALSE(changed);
    EXPECT_EQ(IFrameGetRelative(parent, FRAME_RELATION_DEPTH_NEXT, IFrameGet(c), &changed), IFrameGet(a));
    EXPECT_TRUE(changed);
    EXPECT_EQ(IFrameGetRelative(parent, FRAME_RELATION_DEPTH_PREV, IFrameGet(a), &changed), IFrameGet(c));
    EXPECT_TRUE(changed);
    EXPECT_EQ(IFrameGetRelative(parent, FRAME_RELATION_DEPTH_FIRST, nullptr, &changed), IFrameGet(b));
    EXPECT_FALSE(changed);
    EXPECT_EQ(IFrameGetRelative(parent, FRAME_RELATION_DEPTH_NEXT, IFrameGet(a), &changed), nullptr);
    EXPECT_FALSE(changed);
}

TEST_F(FrameTree, ReorderMovesInTheChildOrderOnly) {
    uint32_t p = Make(0);
    uint32_t a = Make(p), b = Make(p), c = Make(p);
    std::map<uint32_t, char> names = {{a, 'A'}, {b, 'B'}, {c, 'C'}};
    struct Case {
        uint32_t frame, relation, sibling;
        const char* order;
    } cases[] = {
        {b, FRAME_REORDER_BEFORE, 0, "ACB"}, {b, FRAME_REORDER_AFTER, 0, "BAC"}, {c, FRAME_REORDER_AFTER, a, "BAC"},
        {b, FRAME_REORDER_AFTER, c, "ACB"},  {a, FRAME_REORDER_BEFORE, b, "CAB"}, {a, 2, c, "CAB"},
    };
    for (const Case& k : cases) {
        FrameReorder(k.frame, k.relation, k.sibling);
        EXPECT_EQ(ChildOrder(p, names), k.order) << k.frame << " " << k.relation << " " << k.sibling;
        EXPECT_EQ(DepthOrder(p, names), "ABC");
    }
    EXPECT_EQ(Walk(p, FRAME_RELATION_LAST_CHILD, FRAME_RELATION_PREV_SIBLING, names), "BAC");
    // Destruction takes the last of the child order first.
    Log();
    FrameDestroyChildren(p);
    EXPECT_EQ(Log({FRAME_MSG_DESTROY}), (TestFrameLog{Ev(1, "destroy", b), Ev(1, "destroy", a), Ev(1, "destroy", c)}));

    uint32_t other = Make(0);
    uint32_t x = Make(p);
    EXPECT_ASSERT(FrameReorder(x, FRAME_REORDER_AFTER, other), "!sibling || sibling->relation.GetParent() == parent");
    EXPECT_ASSERT(FrameReorder(m_rootId, FRAME_REORDER_AFTER, 0), "parent");
}

TEST_F(FrameTree, RelativesOfEveryKind) {
    uint32_t p = Make(0);
    uint32_t a = Make(p), b = Make(p), c = Make(p);
    FrameSetLayer(a, 2);  // depth order B C A
    struct Case {
        uint32_t relation, relative, result;
    } cases[] = {
        {FRAME_RELATION_DEPTH_FIRST, 0, b},  {FRAME_RELATION_FIRST_CHILD, 0, a}, {FRAME_RELATION_DEPTH_NEXT, b, c},
        {FRAME_RELATION_DEPTH_NEXT, a, 0},   {FRAME_RELATION_LAST_CHILD, 0, c},  {FRAME_RELATION_DEPTH_PREV, b, 0},
        {FRAME_RELATION_DEPTH_PREV, a, c},   {FRAME_RELATION_NEXT_SIBLING, a, b}, {FRAME_RELATION_NEXT_SIBLING, c, 0},
        {FRAME_RELATION_PREV_SIBLING, a, 0}, {FRAME_RELATION_PREV_SIBLING, c, b}, {FRAME_RELATION_DEPTH_LAST, 0, a},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FrameGetRelative(p, k.relation, k.relative), k.result) << k.relation << " " << k.relative;
    uint32_t empty = Make(0);
    for (uint32_t relation : {FRAME_RELATION_DEPTH_FIRST, FRAME_RELATION_FIRST_CHILD, FRAME_RELATION_LAST_CHILD,
                              FRAME_RELATION_DEPTH_LAST})
        EXPECT_EQ(FrameGetRelative(empty, relation, 0), 0u) << relation;
    EXPECT_ASSERT(FrameGetRelative(p, 8, 0), "No valid case for switch variable 'relation'");
    EXPECT_ASSERT(FrameGetRelative(p, FRAME_RELATION_NEXT_SIBLING, 0), "node");
    EXPECT_ASSERT(FrameGetRelative(p, FRAME_RELATION_DEPTH_PREV, 0), "node");
}

TEST_F(FrameTree, ASecondFrameOfTheSameNameStaysOutOfTheNameTable) {
    uint32_t p = Make(0);
    uint32_t first = Make(p, 0, 0, u"BtnClose");
    uint32_t second = Make(p, 0, 0, u"btnclose");
    uint32_t elsewhere = Make(0, 0, 0, u"BtnClose");
    uint32_t other = Make(p, 0, 0, u"List");
    Make(p, 0, 0, u"");
    const Frame* parent = IFrameGet(p);
    EXPECT_EQ(IFrameFindChildByName(parent, u"BTNCLOSE"), IFrameGet(first));
    EXPECT_EQ(IFrameFindChildByName(parent, u"List"), IFrameGet(other));
    EXPECT_EQ(IFrameFindChildByName(m_root, u"btnClose"), IFrameGet(elsewhere));
    EXPECT_EQ(IFrameFindChildByName(parent, u"Title"), nullptr);
    EXPECT_EQ(IFrameFindChildByName(parent, u""), nullptr);
    EXPECT_EQ(IFrameFindChildByName(parent, nullptr), nullptr);
    // The second never entered, so with the first gone the name finds nobody.
    FrameDestroy(first);
    EXPECT_EQ(IFrameFindChildByName(parent, u"BtnClose"), nullptr);
    EXPECT_TRUE(FrameIsValid(second));
    // The name is free again for a new frame.
    uint32_t third = Make(p, 0, 0, u"BtnClose");
    EXPECT_EQ(IFrameFindChildByName(parent, u"BtnClose"), IFrameGet(third));
}

// Popups of class 1, named for the logs and the order.
class FramePopups : public FrameFixture {
protected:
    uint32_t Popup(char name, uint32_t childCode = 0) {
        uint32_t id = Make(0, childCode, FRAME_STYLE_POPUP);
        m_names[id] = name;
        return id;
    }
    std::string Order() {
        TArray<Frame*> popups;
        IFrameGetPopups(&popups);
        std::string order;
        for (unsigned i = 0; i < popups.Count(); ++i)
            order += m_names.at(IFrameGetId(popups[i]));
        return order;
    }
    std::string Activations() {
        std::string log;
        for (const TestFrameCall& call : s_testFrameCalls) {
            if (call.msgId == FRAME_MSG_ACTIVATE)
                log += std::string(log.empty() ? "" : " ") + m_names.at(call.frameId) + std::to_string(call.wparam);
        }
        s_testFrameCalls.clear();
        return log;
    }

    std::map<uint32_t, char> m_names;
};

TEST_F(FramePopups, ANewPopupIsInFrontWithoutActivateMessages) {
    uint32_t p1 = Popup('1');
    uint32_t p2 = Popup('2');
    EXPECT_EQ(Order(), "12");
    EXPECT_EQ(Activations(), "");
    FrameBringToFront(p1);
    EXPECT_EQ(Order(), "21");
    EXPECT_EQ(Activations(), "20 11");
    FrameDestroy(p1);
    EXPECT_EQ(Order(), "2");
    EXPECT_EQ(Activations(), "10 21");
    // A frame inside a popup brings its popup; one outside every popup only deactivates.
    uint32_t p3 = Popup('3');
    uint32_t inside = Make(p2);
    FrameBringToFront(inside);
    EXPECT_EQ(Order(), "32");
    EXPECT_EQ(Activations(), "30 21");
    FrameBringToFront(Make(0));
    EXPECT_EQ(Order(), "32");
    EXPECT_EQ(Activations(), "20");
    // Destroying a popup that is not in front tells nobody.
    FrameDestroy(p3);
    EXPECT_EQ(Order(), "2");
    EXPECT_EQ(Activations(), "");
}

TEST_F(FramePopups, TheTooltipFrameStaysInFront) {
    uint32_t p1 = Popup('1');
    uint32_t tip = Popup('T', TOOLTIP_CODE);
    EXPECT_EQ(Order(), "1T");
    uint32_t p2 = Popup('2');
    EXPECT_EQ(Order(), "12T");
    Activations();
    FrameBringToFront(p1);
    EXPECT_EQ(Order(), "21T");
    EXPECT_EQ(Activations(), "T0 11");
    FrameBringToFront(tip);
    EXPECT_EQ(Order(), "21T");
    EXPECT_EQ(Activations(), "T0 T1");
    // The front tooltip goes: the popup below it becomes the front.
    FrameDestroy(tip);
    EXPECT_EQ(Order(), "21");
    EXPECT_EQ(Activations(), "T0 11");
    FrameBringToFront(p2);
    EXPECT_EQ(Order(), "12");
    EXPECT_EQ(Activations(), "10 21");
}

TEST_F(FramePopups, APopupMadeWhenOnlyTheTooltipIsShownStaysInFrontOfIt) {
    Popup('T', TOOLTIP_CODE);
    uint32_t p1 = Popup('1');
    EXPECT_EQ(Order(), "T1");
    Activations();
    // When it goes, the tooltip comes to the front and is activated.
    FrameDestroy(p1);
    EXPECT_EQ(Order(), "T");
    EXPECT_EQ(Activations(), "10 T1");
}

TEST_F(FramePopups, TheDragFrameGoesRightBelowTheFront) {
    uint32_t p1 = Popup('1');
    Popup('2');
    uint32_t drag = Popup('D', DRAG_CODE);
    EXPECT_EQ(Order(), "1D2");
    FrameDestroy(drag);
    EXPECT_EQ(Order(), "12");
    uint32_t tip = Popup('T', TOOLTIP_CODE);
    Popup('D', DRAG_CODE);
    EXPECT_EQ(Order(), "12DT");
    Activations();
    // The front goes with the drag frame below it: the popup below the drag frame comes to
    // the front, the drag frame right below it, and the drag frame is activated.
    FrameDestroy(tip);
    EXPECT_EQ(Order(), "1D2");
    EXPECT_EQ(Activations(), "T0 D1");
    // An ordinary popup goes above every other ordinary popup.
    FrameBringToFront(p1);
    EXPECT_EQ(Order(), "D21");
    EXPECT_EQ(Activations(), "20 11");
}

TEST_F(FramePopups, ThePopupOrderHoldsAcrossTableGrowth) {
    std::string expected;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 60; ++i) {
        char name = (char)('0' + i);
        ids.push_back(Popup(name));
        expected += name;
    }
    EXPECT_EQ(Order(), expected);
    FrameBringToFront(ids[10]);
    expected.erase(10, 1);
    expected += (char)('0' + 10);
    EXPECT_EQ(Order(), expected);
    FrameDestroy(ids[30]);
    expected.erase(expected.find((char)('0' + 30)), 1);
    EXPECT_EQ(Order(), expected);
}

TEST_F(FramePopups, OverlaysKeepTheirOwnTable) {
    uint32_t o1 = Make(0, 0, FRAME_STYLE_OVERLAY);
    uint32_t p = Popup('P');
    uint32_t o2 = Make(0, 0, FRAME_STYLE_OVERLAY);
    TArray<Frame*> overlays;
    IFrameGetOverlays(&overlays);
    ASSERT_EQ(overlays.Count(), 2u);
    EXPECT_EQ(overlays[0], IFrameGet(o1));
    EXPECT_EQ(overlays[1], IFrameGet(o2));
    EXPECT_EQ(Order(), "P");
    FrameDestroy(o1);
    overlays.Trim(0);
    IFrameGetOverlays(&overlays);
    ASSERT_EQ(overlays.Count(), 1u);
    EXPECT_EQ(overlays[0], IFrameGet(o2));
    FrameDestroy(p);
    EXPECT_ASSERT(Make(0, 0, FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY), "A frame cannot be both a popup and an overlay.");
    EXPECT_ASSERT(IFrameGetPopups(nullptr), "array");
    EXPECT_ASSERT(IFrameGetOverlays(nullptr), "array");
}

TEST_F(FrameTree, AMarkerWalksTheChildrenWhileTheyComeAndGo) {
    uint32_t p = Make(0);
    uint32_t a = Make(p), b = Make(p), c = Make(p);
    std::map<uint32_t, char> names = {{a, 'A'}, {b, 'B'}, {c, 'C'}};
    Frame* parent = IFrameGet(p);
    FrameRelation marker;
    IFrameMarkerStart(&marker, parent, FRAME_RELATION_NEXT_SIBLING);
    // Other walks pass over the marker.
    EXPECT_EQ(ChildOrder(p, names), "ABC");
    EXPECT_EQ(IFrameGetLastChild(parent), IFrameGet(c));
    std::string walked;
    uint32_t d = 0;
    while (Frame* frame = IFrameMarkerAdvance(&marker, parent, FRAME_RELATION_NEXT_SIBLING)) {
        uint32_t id = IFrameGetId(frame);
        walked += names.at(id);
        if (id == a) {
            FrameDestroy(b);  // the next one goes
            d = Make(p);      // and one comes at the end
            names[d] = 'D';
        }
    }
    EXPECT_EQ(walked, "ACD");
    EXPECT_FALSE(marker.m_childLink.IsLinked());

    // Backwards through the depth order.
    IFrameMarkerStart(&marker, parent, FRAME_RELATION_DEPTH_PREV);
    walked.clear();
    while (Frame* frame = IFrameMarkerAdvance(&marker, parent, FRAME_RELATION_DEPTH_PREV))
        walked += names.at(IFrameGetId(frame));
    EXPECT_EQ(walked, "DCA");
    EXPECT_ASSERT(IFrameMarkerStart(&marker, parent, FRAME_RELATION_FIRST_CHILD),
                  "No valid case for switch variable 'relation'");
}
