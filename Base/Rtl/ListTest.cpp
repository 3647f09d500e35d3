#include "Base/Rtl/List.h"

#include "Base/Rtl/Array.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

struct Node {
    int value = 0;
    TLink m_link;
};

// A second link at another offset, as in an element that sits in two lists.
struct TwoLinks {
    int value = 0;
    TLink m_first;
    TLink m_second;
};

// The list's view of its elements, checked against the backward walk.
std::vector<int> Values(const TList<Node>& list) {
    std::vector<int> forward;
    for (Node* n = list.Head(); n; n = list.Next(n))
        forward.push_back(n->value);
    std::vector<int> backward;
    for (Node* n = list.Tail(); n; n = list.Prev(n))
        backward.insert(backward.begin(), n->value);
    EXPECT_EQ(forward, backward) << "forward and backward walks differ";
    return forward;
}

struct Nodes {
    Node n[6];
    Nodes() {
        for (int i = 0; i < 6; ++i)
            n[i].value = i;
    }
};

} // namespace

TEST(List, EmptyTerminatorPointsAtItselfAndCarriesTheMarker) {
    TList<Node> list(&Node::m_link);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);

    // {offset, terminator.prevLink, terminator.nextNode}
    unsigned_ptr words[3];
    static_assert(sizeof(list) == sizeof(words));
    memcpy(words, (const void*)&list, sizeof(words));
    unsigned_ptr terminator = (unsigned_ptr)&list + sizeof(ptrdiff_t);
    EXPECT_EQ((ptrdiff_t)words[0], (ptrdiff_t)offsetof(Node, m_link));
    EXPECT_EQ(words[1], terminator);
    EXPECT_EQ(words[2], (terminator - offsetof(Node, m_link)) | 1);
}

TEST(List, LinkPlacesRelativeToExistingOrTerminator) {
    struct Step {
        int node;
        unsigned linkType;
        int existing;  // -1: none
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"after none is head", {{0, LIST_LINK_AFTER, -1}, {1, LIST_LINK_AFTER, -1}}, {1, 0}},
        {"before none is tail", {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}}, {0, 1}},
        {"after middle", {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_AFTER, 0}}, {0, 2, 1}},
        {"after tail", {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_AFTER, 0}}, {0, 1}},
        {"before head", {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, 0}}, {1, 0}},
        {"before middle", {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_BEFORE, 1}}, {0, 2, 1}},
        {"relink moves to head", {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_AFTER, -1}}, {2, 0, 1}},
        {"relink moves to tail", {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_BEFORE, -1}, {0, LIST_LINK_BEFORE, -1}}, {1, 2, 0}},
        {"relink next to neighbour", {{0, LIST_LINK_BEFORE, -1}, {1, LIST_LINK_BEFORE, -1}, {2, LIST_LINK_BEFORE, -1}, {0, LIST_LINK_AFTER, 1}}, {1, 0, 2}},
        {"relink sole element", {{0, LIST_LINK_BEFORE, -1}, {0, LIST_LINK_AFTER, -1}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nodes nodes;
        TList<Node> list(&Node::m_link);
        for (const Step& s : c.steps)
            list.Link(&nodes.n[s.node], s.linkType, s.existing < 0 ? nullptr : &nodes.n[s.existing]);
        EXPECT_EQ(Values(list), c.expected);
    }
}

TEST(List, UnlinkByListOrByLinkLeavesSelfPointingLink) {
    Nodes nodes;
    TList<Node> list(&Node::m_link);
    for (int i = 0; i < 4; ++i)
        list.Link(&nodes.n[i]);
    list.Unlink(&nodes.n[1]);
    nodes.n[3].m_link.Unlink();
    EXPECT_EQ(Values(list), (std::vector<int>{0, 2}));
    EXPECT_FALSE(nodes.n[1].m_link.IsLinked());
    EXPECT_FALSE(nodes.n[3].m_link.IsLinked());
    EXPECT_TRUE(nodes.n[0].m_link.IsLinked());

    // Unlinking again, or a node never linked, changes nothing.
    list.Unlink(&nodes.n[1]);
    list.Unlink(&nodes.n[5]);
    nodes.n[3].m_link.Unlink();
    EXPECT_EQ(Values(list), (std::vector<int>{0, 2}));

    // An unlinked node links again normally.
    list.Link(&nodes.n[1], LIST_LINK_AFTER, nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 0, 2}));
}

TEST(List, LinkMovesAnElementBetweenLists) {
    Nodes nodes;
    TList<Node> a(&Node::m_link);
    TList<Node> b(&Node::m_link);
    a.Link(&nodes.n[0]);
    a.Link(&nodes.n[1]);
    b.Link(&nodes.n[2]);
    b.Link(&nodes.n[0], LIST_LINK_BEFORE, &nodes.n[2]);
    EXPECT_EQ(Values(a), (std::vector<int>{1}));
    EXPECT_EQ(Values(b), (std::vector<int>{0, 2}));
}

TEST(List, ElementInTwoListsAtDifferentOffsets) {
    TwoLinks items[3];
    TList<TwoLinks> first(&TwoLinks::m_first);
    TList<TwoLinks> second(&TwoLinks::m_second);
    for (int i = 0; i < 3; ++i) {
        items[i].value = i;
        first.Link(&items[i], LIST_LINK_BEFORE, nullptr);
        second.Link(&items[i], LIST_LINK_AFTER, nullptr);
    }
    first.Unlink(&items[1]);
    std::vector<int> a, b;
    for (TwoLinks* t = first.Head(); t; t = first.Next(t))
        a.push_back(t->value);
    for (TwoLinks* t = second.Head(); t; t = second.Next(t))
        b.push_back(t->value);
    EXPECT_EQ(a, (std::vector<int>{0, 2}));
    EXPECT_EQ(b, (std::vector<int>{2, 1, 0}));
}

TEST(List, UnlinkAllAndDestructionLeaveElementsUnlinked) {
    Nodes nodes;
    {
        TList<Node> list(&Node::m_link);
        for (int i = 0; i < 3; ++i)
            list.Link(&nodes.n[i]);
        list.UnlinkAll();
        EXPECT_EQ(list.Head(), nullptr);
        EXPECT_EQ(list.Tail(), nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(nodes.n[i].m_link.IsLinked()) << i;
        for (int i = 0; i < 3; ++i)
            list.Link(&nodes.n[i]);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(nodes.n[i].m_link.IsLinked()) << i;
}

TEST(List, DestroyedElementLeavesItsList) {
    TList<Node> list(&Node::m_link);
    Node keep;
    keep.value = 1;
    list.Link(&keep);
    {
        Node gone;
        gone.value = 2;
        list.Link(&gone);
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
}

TEST(List, CopiedElementStartsUnlinked) {
    TList<Node> list(&Node::m_link);
    Node original;
    list.Link(&original);
    Node copy = original;
    EXPECT_FALSE(copy.m_link.IsLinked());
    copy = original;
    EXPECT_FALSE(copy.m_link.IsLinked());
    EXPECT_TRUE(original.m_link.IsLinked());
}

TEST(List, NewLinksAtTailAndDeleteAllFreesThem) {
    TList<Node> list(&Node::m_link);
    for (int i = 0; i < 3; ++i)
        list.New()->value = i;
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2}));
    list.DeleteAll();
    EXPECT_EQ(list.Head(), nullptr);
}

TEST(List, OffsetSetLaterOnAnEmptyList) {
    TList<Node> list;
    EXPECT_EQ(list.GetLinkOffset(), LINK_OFFSET_UNINIT);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
    list.SetLinkOffset(offsetof(Node, m_link));
    Node n;
    list.Link(&n);
    EXPECT_EQ(list.Head(), &n);
    list.Unlink(&n);
    list.SetLinkOffset(offsetof(Node, m_link));
}

TEST(List, MemberOffsetWorksForClassesOffsetofRefuses) {
    struct Base {
        virtual ~Base() = default;
        int a = 0;
    };
    struct Derived : Base {
        double d = 0;
        TLink m_link;
    };
    Derived object;
    ptrdiff_t offset = ListMemberOffset<Derived, TLink>(&Derived::m_link);
    EXPECT_EQ(offset, (char*)&object.m_link - (char*)&object);

    TList<Derived> list(&Derived::m_link);
    list.Link(&object);
    EXPECT_EQ(list.Head(), &object);
    EXPECT_EQ(list.Next(&object), nullptr);
}

TEST(List, MovedListKeepsItsElements) {
    Nodes nodes;
    TList<Node> a(&Node::m_link);
    for (int i = 0; i < 3; ++i)
        a.Link(&nodes.n[i]);
    TList<Node> b(std::move(a));
    EXPECT_EQ(Values(b), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Values(a), (std::vector<int>{}));

    TList<Node> c(&Node::m_link);
    c.Link(&nodes.n[4]);
    c = std::move(b);
    EXPECT_FALSE(nodes.n[4].m_link.IsLinked());
    EXPECT_EQ(Values(c), (std::vector<int>{0, 1, 2}));
    c.Link(&nodes.n[5]);
    EXPECT_EQ(Values(c), (std::vector<int>{0, 1, 2, 5}));

    // Lists inside a growing array move with their storage.
    TArray<TList<Node>> cells(1);
    cells.SetCount(1);
    cells[0].SetLinkOffset(offsetof(Node, m_link));
    cells[0].Link(&nodes.n[3]);
    for (unsigned i = 0; i < 40; ++i)
        cells.SetCount(cells.Count() + 1);
    EXPECT_EQ(Values(cells[0]), (std::vector<int>{3}));
}

TEST(List, SpliceMovesARunBetweenLists) {
    struct Case {
        const char* name;
        int first, last;  // -1: none
        unsigned linkType;
        int existing;     // index into the destination, -1: none
        std::vector<int> source, dest;
    };
    // Source holds 0 1 2 3, destination 10 11.
    const Case cases[] = {
        {"whole list at tail", -1, -1, LIST_LINK_BEFORE, -1, {}, {10, 11, 0, 1, 2, 3}},
        {"whole list at head", -1, -1, LIST_LINK_AFTER, -1, {}, {0, 1, 2, 3, 10, 11}},
        {"from first on, after head", 1, -1, LIST_LINK_AFTER, 0, {0}, {10, 1, 2, 3, 11}},
        {"up to last, before tail", -1, 2, LIST_LINK_BEFORE, 1, {3}, {10, 0, 1, 2, 11}},
        {"middle run after tail", 1, 2, LIST_LINK_AFTER, 1, {0, 3}, {10, 11, 1, 2}},
        {"single element before head", 3, 3, LIST_LINK_BEFORE, 0, {0, 1, 2}, {3, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node src[4], dst[2];
        TList<Node> source(&Node::m_link);
        TList<Node> dest(&Node::m_link);
        for (int i = 0; i < 4; ++i) {
            src[i].value = i;
            source.Link(&src[i]);
        }
        for (int i = 0; i < 2; ++i) {
            dst[i].value = 10 + i;
            dest.Link(&dst[i]);
        }
        dest.Splice(&source, c.first < 0 ? nullptr : &src[c.first], c.last < 0 ? nullptr : &src[c.last], c.linkType,
                    c.existing < 0 ? nullptr : &dst[c.existing]);
        EXPECT_EQ(Values(source), c.source);
        EXPECT_EQ(Values(dest), c.dest);
    }
}

TEST(List, SpliceIntoEmptyAndFromEmpty) {
    Nodes nodes;
    TList<Node> source(&Node::m_link);
    TList<Node> dest(&Node::m_link);
    dest.Splice(&source, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
    EXPECT_EQ(Values(dest), (std::vector<int>{}));
    source.Link(&nodes.n[1]);
    source.Link(&nodes.n[2]);
    dest.Splice(&source, nullptr, nullptr, LIST_LINK_AFTER, nullptr);
    EXPECT_EQ(Values(dest), (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(source), (std::vector<int>{}));
    // The moved elements unlink from their new list.
    dest.Unlink(&nodes.n[2]);
    EXPECT_EQ(Values(dest), (std::vector<int>{1}));
}

TEST(List, TListSpliceMovesEveryElementToTheEnd) {
    Nodes nodes;
    TList<Node> source(&Node::m_link);
    TList<Node> dest(&Node::m_link);
    dest.Link(&nodes.n[0]);
    source.Link(&nodes.n[1]);
    source.Link(&nodes.n[2]);
    TListSplice(&dest, &source);
    EXPECT_EQ(Values(dest), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Values(source), (std::vector<int>{}));
    TListSplice(&dest, &source);
    EXPECT_EQ(Values(dest), (std::vector<int>{0, 1, 2}));
}

static void LinkToItself() {
    TList<Node> list(&Node::m_link);
    Node n;
    list.Link(&n);
    list.Link(&n, LIST_LINK_AFTER, &n);
}

static void SetOffsetWhileHolding() {
    TList<Node> list(&Node::m_link);
    Node n;
    list.Link(&n);
    list.SetLinkOffset(0);
}

static void LinkWithoutOffset() {
    TList<Node> list;
    Node n;
    list.Link(&n);
}

static void LinkBadType() {
    TList<Node> list(&Node::m_link);
    Node n;
    list.Link(&n, 3, nullptr);
}

static void NextOfNull() {
    TList<Node> list(&Node::m_link);
    list.Next(nullptr);
}

static void UnlinkFromListWithOtherOffset() {
    TList<Node> list(&Node::m_link);
    Node n;
    list.Link(&n);
    // A list at offset 0 taking the link for its element.
    TList<Node> wrong(0);
    wrong.Unlink((Node*)&n.m_link);
}

static void OddOffset() {
    TList<Node> list(1);
}

static void SpliceFromItself() {
    TList<Node> list(&Node::m_link);
    list.Splice(&list, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
}

static void SpliceOtherOffset() {
    TList<Node> a(&Node::m_link);
    TList<Node> b(0);
    a.Splice(&b, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
}

static void SpliceBadType() {
    Node n;
    TList<Node> a(&Node::m_link);
    TList<Node> b(&Node::m_link);
    b.Link(&n);
    a.Splice(&b, nullptr, nullptr, 0, nullptr);
}

static void SpliceInFrontOfItself() {
    Node n;
    TList<Node> a(&Node::m_link);
    TList<Node> b(&Node::m_link);
    b.Link(&n);
    a.Splice(&b, &n, &n, LIST_LINK_BEFORE, &n);
}

TEST(ListDeathTest, PreconditionsStop) {
    struct Case {
        void (*run)();
        const char* expression;
    };
    const Case cases[] = {
        {LinkToItself, "node != existingNode"},
        {SetOffsetWhileHolding, "!Head()"},
        {LinkWithoutOffset, "m_linkOffset != LINK_OFFSET_UNINIT"},
        {LinkBadType, "(linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE)"},
        {NextOfNull, "node"},
        {UnlinkFromListWithOtherOffset, "linkOffset == CalcLinkOffset()"},
        {OddOffset, "!TermCheck(ptr)"},
        {SpliceFromItself, "sourceTerminator != &m_terminator"},
        {SpliceOtherOffset, "m_linkOffset == list->m_linkOffset"},
        {SpliceBadType, "No valid case for switch variable 'linkType'"},
        {SpliceInFrontOfItself, "firstLink != beforeLink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_ASSERT(c.run(), c.expression);
    }
}

TEST(ListDeathTest, ReportsNameTheHeaderOrTheSourceFile) {
    EXPECT_EXIT(LinkToItself(), ::testing::ExitedWithCode(1), TestAssertPattern("node != existingNode") + "List\\(");
    EXPECT_EXIT(SpliceFromItself(), ::testing::ExitedWithCode(1),
                TestAssertPattern("sourceTerminator != &m_terminator") + "List\\.cpp\\(");
}
