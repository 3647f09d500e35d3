#pragma once
// Ordered container of fixed-size elements copied into pool blocks; the nodes hold
// pointers to the blocks. Equal elements may repeat and keep their insertion order.
// Not locked; the owner serialises access.

#include "Base/Rtl/Pool.h"

#include <stdint.h>

// Negative, zero or positive as a sorts before, with or after b. The tree passes the sought
// element as a and a stored one as b; lookups may pass a key of their own as a.
typedef int (*BTreeCompareProc)(const void* a, const void* b, void* userData);

constexpr unsigned BTREE_MAX_KEYS = 16;
constexpr unsigned BTREE_MIN_KEYS = 8;  // every node but the root
constexpr unsigned BTREE_MAX_DEPTH = 16;

// Child i holds the elements between key i - 1 and key i; a leaf's children are all null.
struct BTreeNode {
    unsigned keyCount;
    BTreeNode* child[BTREE_MAX_KEYS + 1];
    void* key[BTREE_MAX_KEYS];
};

struct BTree {
    BTreeNode* m_root = nullptr;
    BTreeCompareProc m_compare = nullptr;
    Pool m_pool = {};
    unsigned m_elementBytes = 0;
    unsigned m_iterators = 0;  // attached iterators: no change while there are any

    BTree() = default;
    BTree(const BTree&) = delete;
    BTree& operator=(const BTree&) = delete;
    ~BTree();
    void AssertNoIterators() const;
};

// Walks a tree's elements from the last to the first; attached, it keeps the tree unchanged.
struct BTreeIter {
    struct Level {
        BTreeNode* node;
        unsigned index;  // keys of node still to visit
    };

    BTree* m_tree = nullptr;
    bool m_forward = false;  // only the backward walk exists
    unsigned m_depth = 0;
    Level m_stack[BTREE_MAX_DEPTH];

    BTreeIter() = default;
    BTreeIter(const BTreeIter&) = delete;
    BTreeIter& operator=(const BTreeIter&) = delete;
    ~BTreeIter();
    void AssertBackward() const;
};

void BTreeInit(BTree* tree, BTreeCompareProc compare, unsigned elementBytes);
// Copies the element in, after any equal ones.
void BTreeInsert(BTree* tree, const void* element);
// The first stored element met on the way down that compares equal to key, or null.
void* BTreeFind(const BTree* tree, const void* key, BTreeCompareProc compare, void* userData);
// Removes one element equal to key by the tree's comparison, if there is one.
void BTreeRemove(BTree* tree, const void* key);
// Frees every element, node and pool block.
void BTreeClear(BTree* tree);

// Insertions and removals by every tree of the process, for statistics.
uint64_t BTreeGetInsertCount();
uint64_t BTreeGetRemoveCount();

// Attaching positions the iterator at the last element (forward is not supported).
void BTreeIterAttach(BTreeIter* iter, BTree* tree, bool forward = false);
void BTreeIterDetach(BTreeIter* iter);
// The current element, stepping back; detaches after the first element. Null when detached.
void* BTreeIterNext(BTreeIter* iter);
