#include "Base/Rtl/ListLink.h"

#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

struct Node {
    char name = 0;
    TLink m_link;
};

std::string Order(const TList<Node>& list) {
    std::string order;
    for (Node* n = list.Head(); n; n = list.Next(n))
        order += n->name;
    return order;
}

} // namespace

TEST(ListLink, PlacesANodeNextToAnotherOrAtAnEnd) {
    struct Case {
        int node;      // index into a, b, c, d
        int existing;  // -1: the list's head
        unsigned linkType;
        const char* order;
    };
    // Starting from "abc" each time; d is outside the list unless it moves itself.
    const Case cases[] = {
        {3, -1, LIST_LINK_AFTER, "dabc"},  {3, -1, LIST_LINK_BEFORE, "abcd"},
        {3, 0, LIST_LINK_AFTER, "adbc"},   {3, 0, LIST_LINK_BEFORE, "dabc"},
        {3, 2, LIST_LINK_AFTER, "abcd"},   {0, 2, LIST_LINK_AFTER, "bca"},
        {2, 0, LIST_LINK_BEFORE, "cab"},   {2, -1, LIST_LINK_AFTER, "cab"},
        {0, -1, LIST_LINK_BEFORE, "bca"},  {1, 0, LIST_LINK_BEFORE, "bac"},
    };
    for (const Case& c : cases) {
        Node nodes[4];
        TList<Node> list(&Node::m_link);
        for (int i = 0; i < 4; ++i) {
            nodes[i].name = (char)('a' + i);
            if (i < 3)
                list.Link(&nodes[i]);
        }
        TListLink(&list, &nodes[c.node], c.existing < 0 ? nullptr : &nodes[c.existing], c.linkType);
        EXPECT_EQ(Order(list), c.order) << c.node << " " << c.existing << " " << c.linkType;
    }
}

TEST(ListLink, ANodeMovesOutOfItsOldList) {
    Node a, b;
    a.name = 'a';
    b.name = 'b';
    TList<Node> first(&Node::m_link), second(&Node::m_link);
    first.Link(&a);
    second.Link(&b);
    TListLink(&second, &a, &b, LIST_LINK_BEFORE);
    EXPECT_EQ(Order(first), "");
    EXPECT_EQ(Order(second), "ab");
}
