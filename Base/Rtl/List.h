#pragma once
// Intrusive doubly linked list: each element embeds a TLink, and the list knows where.
// Linking never allocates; an element can unlink itself without knowing its list.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"

#include <new>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef uintptr_t unsigned_ptr;

// 0xdddddddd read as a signed offset: the list does not know its offset yet.
constexpr ptrdiff_t LINK_OFFSET_UNINIT = (int32_t)0xdddddddd;

enum : unsigned {
    LIST_LINK_AFTER = 1,
    LIST_LINK_BEFORE = 2,
};

// Byte offset of a data member inside its class, for the containers' constructors. Works for
// classes that offsetof refuses (virtual functions, base classes): in the Itanium C++ ABI that
// g++ and clang use here a data-member pointer holds exactly that offset.
template <class T, class M>
ptrdiff_t ListMemberOffset(M T::*member) {
    static_assert(sizeof(member) == sizeof(ptrdiff_t));
    ptrdiff_t offset;
    memcpy(&offset, &member, sizeof(offset));
    return offset;
}

// Bit 0 of nextNode marks the terminator: nextNode is then (terminator − list offset) | 1.
inline unsigned_ptr TermCheck(unsigned_ptr ptr) {
    return ptr & 1;
}

class TLink {
public:
    TLink();
    // A copied element starts outside every list; assignment keeps each side's membership.
    TLink(const TLink&) : TLink() {}
    TLink& operator=(const TLink&) { return *this; }
    ~TLink() { Unlink(); }

    bool IsLinked() const { return m_prevLink != this; }
    void Unlink();
    // Unlinks from a list whose link offset is linkOffset.
    void Unlink(ptrdiff_t linkOffset);

    // This link's address minus its element's, read from the ring.
    ptrdiff_t CalcLinkOffset() const { return (unsigned_ptr)this - (m_prevLink->m_nextNode & ~(unsigned_ptr)1); }

private:
    friend class TListBase;
    TLink* m_prevLink;
    unsigned_ptr m_nextNode;
};

// The untyped list; TList<T> gives it its element type.
class TListBase {
public:
    TListBase();
    explicit TListBase(ptrdiff_t linkOffset);
    TListBase(TListBase&& other);
    TListBase& operator=(TListBase&& other);
    TListBase(const TListBase&) = delete;
    TListBase& operator=(const TListBase&) = delete;
    ~TListBase() { UnlinkAll(); }

    void SetLinkOffset(ptrdiff_t linkOffset);
    ptrdiff_t GetLinkOffset() const { return m_linkOffset; }
    void UnlinkAll();

protected:
    void* Head() const { return NodeOf(m_terminator.m_nextNode); }
    void* TailNode() const { return NodeOf(m_terminator.m_prevLink->m_prevLink->m_nextNode); }
    void* NextNode(const void* node) const;
    void* PrevNode(const void* node) const;
    void LinkNode(void* node, unsigned linkType, void* existingNode);
    void UnlinkNode(void* node);
    void SpliceNodes(TListBase* list, void* first, void* last, unsigned linkType, void* existing);

private:
    static void* NodeOf(unsigned_ptr nextNode) { return TermCheck(nextNode) ? nullptr : (void*)nextNode; }
    TLink* LinkOf(const void* node) const { return (TLink*)((unsigned_ptr)node + m_linkOffset); }
    TLink* LinkOfNext(unsigned_ptr nextNode) const { return LinkOf((void*)(nextNode & ~(unsigned_ptr)1)); }
    unsigned_ptr TermMarker() const;
    void TakeRing(TListBase* other);

    ptrdiff_t m_linkOffset;
    TLink m_terminator;
};

static_assert(sizeof(TLink) == 2 * sizeof(void*));
static_assert(sizeof(TListBase) == 3 * sizeof(void*));

template <class T>
class TList : public TListBase {
public:
    TList() = default;
    explicit TList(ptrdiff_t linkOffset) : TListBase(linkOffset) {}
    // TList<Rec> list(&Rec::m_link); a template so that TList(0) means offset 0.
    template <class M>
    explicit TList(TLink M::*link) : TListBase(ListMemberOffset<T, TLink>(static_cast<TLink T::*>(link))) {}

    T* Head() const { return (T*)TListBase::Head(); }
    T* Tail() const { return (T*)TailNode(); }
    T* Next(const T* node) const { return (T*)NextNode(node); }
    T* Prev(const T* node) const { return (T*)PrevNode(node); }

    // A null existing node stands for the terminator: AFTER it is the head, BEFORE it the tail.
    // The node leaves whatever list it is in first.
    void Link(T* node, unsigned linkType = LIST_LINK_BEFORE, T* existingNode = nullptr) {
        LinkNode(node, linkType, existingNode);
    }
    void Unlink(T* node) { UnlinkNode(node); }

    // Moves first…last of list (null: its head, its tail) before or after existing here.
    void Splice(TList* list, T* first, T* last, unsigned linkType, T* existing) {
        SpliceNodes(list, first, last, linkType, existing);
    }

    // A new value-initialised element from the heap, linked at the tail.
    T* New() {
        void* mem = MemAlloc(sizeof(T), 0, "List", __LINE__);
        T* node = new (mem) T();
        Link(node, LIST_LINK_BEFORE, nullptr);
        return node;
    }

    // Empties a list that owns its elements.
    void DeleteAll() {
        while (T* node = Head()) {
            Unlink(node);
            delete node;
        }
    }
};

// Moves every element of source to the end of dest; both lists have the same link offset.
template <class T>
void TListSplice(TList<T>* dest, TList<T>* source) {
    dest->Splice(source, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
}

inline TLink::TLink() {
    ASSERT_AT(!((unsigned_ptr)this & 3), "List");
    m_prevLink = this;
    m_nextNode = (unsigned_ptr)this | 1;
}

inline void TLink::Unlink() {
    ptrdiff_t offset = CalcLinkOffset();
    TLink* next = (TLink*)((m_nextNode & ~(unsigned_ptr)1) + offset);
    next->m_prevLink = m_prevLink;
    m_prevLink->m_nextNode = m_nextNode;
    m_prevLink = this;
    m_nextNode = ((unsigned_ptr)this - offset) | 1;
}

inline void TLink::Unlink(ptrdiff_t linkOffset) {
    if (IsLinked())
        ASSERT_AT(linkOffset == CalcLinkOffset(), "List");
    Unlink();
}

inline TListBase::TListBase() : m_linkOffset(LINK_OFFSET_UNINIT) {}

inline TListBase::TListBase(ptrdiff_t linkOffset) : m_linkOffset(LINK_OFFSET_UNINIT) {
    SetLinkOffset(linkOffset);
}

inline TListBase::TListBase(TListBase&& other) : m_linkOffset(other.m_linkOffset) {
    TakeRing(&other);
}

inline TListBase& TListBase::operator=(TListBase&& other) {
    if (this != &other) {
        UnlinkAll();
        m_linkOffset = other.m_linkOffset;
        TakeRing(&other);
    }
    return *this;
}

inline unsigned_ptr TListBase::TermMarker() const {
    // Before the offset is known nothing can be linked: mark the terminator as a lone link.
    if (m_linkOffset == LINK_OFFSET_UNINIT)
        return (unsigned_ptr)&m_terminator | 1;
    unsigned_ptr ptr = (unsigned_ptr)&m_terminator - m_linkOffset;
    ASSERT_AT(!TermCheck(ptr), "List");
    return ptr | 1;
}

inline void TListBase::SetLinkOffset(ptrdiff_t linkOffset) {
    ASSERT_AT(!Head(), "List");
    m_linkOffset = linkOffset;
    m_terminator.m_nextNode = TermMarker();
}

inline void TListBase::UnlinkAll() {
    unsigned_ptr next = m_terminator.m_nextNode;
    while (!TermCheck(next)) {
        TLink* link = LinkOf((void*)next);
        unsigned_ptr node = next;
        next = link->m_nextNode;
        link->m_prevLink = link;
        link->m_nextNode = node | 1;
    }
    m_terminator.m_prevLink = &m_terminator;
    m_terminator.m_nextNode = TermMarker();
}

inline void TListBase::TakeRing(TListBase* other) {
    m_terminator.m_prevLink = &m_terminator;
    m_terminator.m_nextNode = TermMarker();
    if (!other->Head())
        return;
    // Re-point the head's and the tail's links at this terminator.
    m_terminator.m_nextNode = other->m_terminator.m_nextNode;
    m_terminator.m_prevLink = other->m_terminator.m_prevLink;
    LinkOf((void*)m_terminator.m_nextNode)->m_prevLink = &m_terminator;
    m_terminator.m_prevLink->m_nextNode = TermMarker();
    other->m_terminator.m_prevLink = &other->m_terminator;
    other->m_terminator.m_nextNode = other->TermMarker();
}

inline void* TListBase::NextNode(const void* node) const {
    ASSERT_AT(node, "List");
    return NodeOf(LinkOf(node)->m_nextNode);
}

inline void* TListBase::PrevNode(const void* node) const {
    ASSERT_AT(node, "List");
    // The link two steps back holds the previous element as its next node.
    return NodeOf(LinkOf(node)->m_prevLink->m_prevLink->m_nextNode);
}

inline void TListBase::LinkNode(void* node, unsigned linkType, void* existingNode) {
    ASSERT_AT(node, "List");
    ASSERT_AT(node != existingNode, "List");
    ASSERT_AT(m_linkOffset != LINK_OFFSET_UNINIT, "List");
    ASSERT_AT((linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE), "List");

    TLink* link = LinkOf(node);
    link->Unlink();
    TLink* existing = existingNode ? LinkOf(existingNode) : &m_terminator;
    if (linkType == LIST_LINK_AFTER) {
        link->m_prevLink = existing;
        link->m_nextNode = existing->m_nextNode;
        LinkOfNext(existing->m_nextNode)->m_prevLink = link;
        existing->m_nextNode = (unsigned_ptr)node;
    } else {
        link->m_prevLink = existing->m_prevLink;
        link->m_nextNode = existing->m_prevLink->m_nextNode;
        existing->m_prevLink->m_nextNode = (unsigned_ptr)node;
        existing->m_prevLink = link;
    }
}

inline void TListBase::UnlinkNode(void* node) {
    ASSERT_AT(node, "List");
    LinkOf(node)->Unlink(m_linkOffset);
}
