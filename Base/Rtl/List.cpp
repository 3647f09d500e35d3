#include "Base/Rtl/List.h"

void TListBase::SpliceNodes(TListBase* list, void* first, void* last, unsigned linkType, void* existing) {
    ASSERT_AT(m_linkOffset == list->m_linkOffset, "List.cpp");
    TLink* sourceTerminator = &list->m_terminator;
    ASSERT_AT(sourceTerminator != &m_terminator, "List.cpp");

    void* firstNode = first ? first : list->Head();
    void* lastNode = last ? last : list->TailNode();
    if (!firstNode && !lastNode)
        return;
    ASSERT_AT(firstNode, "List.cpp");
    ASSERT_AT(lastNode, "List.cpp");

    // The run goes in front of beforeLink.
    TLink* beforeLink;
    switch (linkType) {
    case LIST_LINK_AFTER: {
        TLink* afterLink = existing ? LinkOf(existing) : &m_terminator;
        beforeLink = LinkOfNext(afterLink->m_nextNode);
        break;
    }
    case LIST_LINK_BEFORE:
        beforeLink = existing ? LinkOf(existing) : &m_terminator;
        break;
    default:
        ASSERT_SWITCH_AT(linkType, "List.cpp");
    }

    TLink* firstLink = LinkOf(firstNode);
    TLink* lastLink = LinkOf(lastNode);
    ASSERT_AT(firstLink != beforeLink, "List.cpp");
    unsigned_ptr lastNextNode = lastLink->m_nextNode;
    ASSERT_AT(lastNextNode, "List.cpp");

    // Close the gap in the source.
    TLink* sourcePrev = firstLink->m_prevLink;
    sourcePrev->m_nextNode = lastNextNode;
    LinkOfNext(lastNextNode)->m_prevLink = sourcePrev;

    // Insert the run.
    TLink* destPrev = beforeLink->m_prevLink;
    firstLink->m_prevLink = destPrev;
    lastLink->m_nextNode = destPrev->m_nextNode;
    destPrev->m_nextNode = (unsigned_ptr)firstNode;
    beforeLink->m_prevLink = lastLink;
}
