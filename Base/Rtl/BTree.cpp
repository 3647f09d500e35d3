#include "Base/Rtl/BTree.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"

#include <atomic>

static std::atomic<uint64_t> s_insertCount;
static std::atomic<uint64_t> s_removeCount;

static bool IsLeaf(const BTreeNode* node) {
    return !node->child[0];
}

static BTreeNode* NewNode() {
    BTreeNode* node = (BTreeNode*)MemAlloc(sizeof(BTreeNode), MEM_FLAG_ZERO, "BTree.cpp", __LINE__);
    return node;
}

// Keys 0 to the result - 1 do not sort after element; the last of them is the key found
// (*equal) or the one whose right child leads on.
static unsigned NodeSearch(const BTreeNode* node, const void* element, BTreeCompareProc compare, void* userData,
                           bool* equal) {
    *equal = false;
    if (compare(element, node->key[0], userData) < 0)
        return 0;
    unsigned i = node->keyCount;
    int order;
    while ((order = compare(element, node->key[i - 1], userData)) < 0)
        --i;
    *equal = !order;
    return i;
}

static void InsertAt(BTreeNode* node, unsigned pos, void* key, BTreeNode* right) {
    for (unsigned i = node->keyCount; i > pos; --i) {
        node->key[i] = node->key[i - 1];
        node->child[i + 1] = node->child[i];
    }
    node->key[pos] = key;
    node->child[pos + 1] = right;
    ++node->keyCount;
}

// Inserts key with its right subtree at pos. A full node splits: of its 17 keys the first
// 8 stay, the 9th goes up (*upKey) and the last 8 move to a new right node (*upRight).
static bool InsertSplit(BTreeNode* node, unsigned pos, void* key, BTreeNode* right, void** upKey, BTreeNode** upRight) {
    if (node->keyCount < BTREE_MAX_KEYS) {
        InsertAt(node, pos, key, right);
        return false;
    }
    void* keys[BTREE_MAX_KEYS + 1];
    BTreeNode* children[BTREE_MAX_KEYS + 2];
    children[0] = node->child[0];
    for (unsigned i = 0, k = 0; i <= BTREE_MAX_KEYS; ++i) {
        if (i == pos) {
            keys[i] = key;
            children[i + 1] = right;
        } else {
            keys[i] = node->key[k];
            children[i + 1] = node->child[k + 1];
            ++k;
        }
    }
    BTreeNode* sibling = NewNode();
    node->keyCount = BTREE_MIN_KEYS;
    sibling->keyCount = BTREE_MAX_KEYS - BTREE_MIN_KEYS;
    for (unsigned i = 0; i < BTREE_MIN_KEYS; ++i) {
        node->key[i] = keys[i];
        node->child[i + 1] = children[i + 1];
    }
    sibling->child[0] = children[BTREE_MIN_KEYS + 1];
    for (unsigned i = 0; i < sibling->keyCount; ++i) {
        sibling->key[i] = keys[BTREE_MIN_KEYS + 1 + i];
        sibling->child[i + 1] = children[BTREE_MIN_KEYS + 2 + i];
    }
    for (unsigned i = BTREE_MIN_KEYS; i < BTREE_MAX_KEYS; ++i) {
        node->key[i] = nullptr;
        node->child[i + 1] = nullptr;
    }
    *upKey = keys[BTREE_MIN_KEYS];
    *upRight = sibling;
    return true;
}

static bool InsertInto(const BTree* tree, BTreeNode* node, void* element, void** upKey, BTreeNode** upRight) {
    bool equal;
    // Equal keys are passed on the right, so the new element follows them.
    unsigned pos = NodeSearch(node, element, tree->m_compare, nullptr, &equal);
    void* key = element;
    BTreeNode* right = nullptr;
    if (!IsLeaf(node) && !InsertInto(tree, node->child[pos], element, &key, &right))
        return false;
    return InsertSplit(node, pos, key, right, upKey, upRight);
}

static void DeleteKey(BTreeNode* node, unsigned pos) {
    for (unsigned i = pos; i + 1 < node->keyCount; ++i) {
        node->key[i] = node->key[i + 1];
        node->child[i + 1] = node->child[i + 2];
    }
    --node->keyCount;
    node->key[node->keyCount] = nullptr;
    node->child[node->keyCount + 1] = nullptr;
}

// Child j + 1 and the key between them join child j.
static void Merge(BTreeNode* node, unsigned j) {
    BTreeNode* left = node->child[j];
    BTreeNode* right = node->child[j + 1];
    left->key[left->keyCount] = node->key[j];
    left->child[left->keyCount + 1] = right->child[0];
    ++left->keyCount;
    for (unsigned i = 0; i < right->keyCount; ++i) {
        left->key[left->keyCount] = right->key[i];
        left->child[left->keyCount + 1] = right->child[i + 1];
        ++left->keyCount;
    }
    DeleteKey(node, j);
    MemFree(right);
}

// Child c + 1 gives its first key up; the separating key moves down into child c.
static void RotateFromRight(BTreeNode* node, unsigned c) {
    BTreeNode* dst = node->child[c];
    BTreeNode* src = node->child[c + 1];
    dst->key[dst->keyCount] = node->key[c];
    dst->child[dst->keyCount + 1] = src->child[0];
    ++dst->keyCount;
    node->key[c] = src->key[0];
    src->child[0] = src->child[1];
    DeleteKey(src, 0);
}

// Child c - 1 gives its last key up; the separating key moves down into child c.
static void RotateFromLeft(BTreeNode* node, unsigned c) {
    BTreeNode* dst = node->child[c];
    BTreeNode* src = node->child[c - 1];
    dst->child[dst->keyCount + 1] = dst->child[dst->keyCount];
    for (unsigned i = dst->keyCount; i > 0; --i) {
        dst->key[i] = dst->key[i - 1];
        dst->child[i] = dst->child[i - 1];
    }
    dst->key[0] = node->key[c - 1];
    dst->child[0] = src->child[src->keyCount];
    ++dst->keyCount;
    node->key[c - 1] = src->key[src->keyCount - 1];
    src->child[src->keyCount] = nullptr;
    --src->keyCount;
    src->key[src->keyCount] = nullptr;
}

static void FixChild(BTreeNode* node, unsigned c) {
    if (node->child[c]->keyCount >= BTREE_MIN_KEYS)
        return;
    if (!c) {
        if (node->child[1]->keyCount <= BTREE_MIN_KEYS)
            Merge(node, 0);
        else
            RotateFromRight(node, 0);
        return;
    }
    bool leftPoor = node->child[c - 1]->keyCount <= BTREE_MIN_KEYS;
    if (leftPoor && c < node->keyCount && node->child[c + 1]->keyCount > BTREE_MIN_KEYS)
        RotateFromRight(node, c);
    else if (leftPoor)
        Merge(node, c - 1);
    else
        RotateFromLeft(node, c);
}

static void* RemoveFirst(BTreeNode* node) {
    if (IsLeaf(node)) {
        void* first = node->key[0];
        DeleteKey(node, 0);
        return first;
    }
    void* first = RemoveFirst(node->child[0]);
    FixChild(node, 0);
    return first;
}

static void* RemoveFrom(const BTree* tree, BTreeNode* node, const void* key) {
    bool equal;
    unsigned pos = NodeSearch(node, key, tree->m_compare, nullptr, &equal);
    if (equal) {
        unsigned found = pos - 1;
        void* element = node->key[found];
        if (IsLeaf(node)) {
            DeleteKey(node, found);
            return element;
        }
        // The in-order successor takes the found element's place.
        node->key[found] = RemoveFirst(node->child[pos]);
        FixChild(node, pos);
        return element;
    }
    if (IsLeaf(node))
        return nullptr;
    void* element = RemoveFrom(tree, node->child[pos], key);
    if (element)
        FixChild(node, pos);
    return element;
}

static void FreeNodes(BTreeNode* node) {
    if (!IsLeaf(node)) {
        for (unsigned i = 0; i <= node->keyCount; ++i)
            FreeNodes(node->child[i]);
    }
    MemFree(node);
}

BTree::~BTree() {
    BTreeClear(this);
}

void BTree::AssertNoIterators() const {
    ASSERT(!m_iterators);
}

void BTreeInit(BTree* tree, BTreeCompareProc compare, unsigned elementBytes) {
    tree->m_root = nullptr;
    tree->m_compare = compare;
    PoolInit(&tree->m_pool);
    tree->m_elementBytes = elementBytes;
    tree->m_iterators = 0;
}

void BTreeInsert(BTree* tree, const void* element) {
    tree->AssertNoIterators();
    void* copy = PoolAlloc(&tree->m_pool, tree->m_elementBytes, "BTreeSpare");
    MemCopy(copy, element, tree->m_elementBytes);
    ++s_insertCount;
    if (!tree->m_root) {
        tree->m_root = NewNode();
        InsertAt(tree->m_root, 0, copy, nullptr);
        return;
    }
    void* upKey;
    BTreeNode* upRight;
    if (!InsertInto(tree, tree->m_root, copy, &upKey, &upRight))
        return;
    BTreeNode* root = NewNode();
    root->child[0] = tree->m_root;
    InsertAt(root, 0, upKey, upRight);
    tree->m_root = root;
}

void* BTreeFind(const BTree* tree, const void* key, BTreeCompareProc compare, void* userData) {
    for (BTreeNode* node = tree->m_root; node;) {
        bool equal;
        unsigned pos = NodeSearch(node, key, compare, userData, &equal);
        if (equal)
            return node->key[pos - 1];
        node = node->child[pos];
    }
    return nullptr;
}

void BTreeRemove(BTree* tree, const void* key) {
    tree->AssertNoIterators();
    if (!tree->m_root)
        return;
    void* element = RemoveFrom(tree, tree->m_root, key);
    if (!element)
        return;
    PoolFree(&tree->m_pool, element);
    ++s_removeCount;
    BTreeNode* root = tree->m_root;
    if (!root->keyCount) {
        tree->m_root = root->child[0];
        MemFree(root);
    }
}

void BTreeClear(BTree* tree) {
    tree->AssertNoIterators();
    // Every element lives in the pool's blocks, which go back all at once.
    if (tree->m_root)
        FreeNodes(tree->m_root);
    tree->m_root = nullptr;
    PoolFreeAll(&tree->m_pool);
}

uint64_t BTreeGetInsertCount() {
    return s_insertCount;
}

uint64_t BTreeGetRemoveCount() {
    return s_removeCount;
}

BTreeIter::~BTreeIter() {
    BTreeIterDetach(this);
}

void BTreeIter::AssertBackward() const {
    ASSERT(!m_forward);
}

// Goes down the rightmost path of node's subtree.
static void IterDescend(BTreeIter* iter, BTreeNode* node) {
    for (; node; node = node->child[node->keyCount]) {
        ASSERT(iter->m_depth < BTREE_MAX_DEPTH);
        iter->m_stack[iter->m_depth++] = {node, node->keyCount};
    }
}

// Drops finished levels; nothing left ends the walk.
static void IterSettle(BTreeIter* iter) {
    while (iter->m_depth && !iter->m_stack[iter->m_depth - 1].index)
        --iter->m_depth;
    if (!iter->m_depth)
        BTreeIterDetach(iter);
}

void BTreeIterAttach(BTreeIter* iter, BTree* tree, bool forward) {
    BTreeIterDetach(iter);
    iter->m_tree = tree;
    iter->m_forward = forward;
    ++tree->m_iterators;
    iter->AssertBackward();
    IterDescend(iter, tree->m_root);
    IterSettle(iter);
}

void BTreeIterDetach(BTreeIter* iter) {
    if (iter->m_tree)
        --iter->m_tree->m_iterators;
    iter->m_tree = nullptr;
    iter->m_depth = 0;
}

void* BTreeIterNext(BTreeIter* iter) {
    if (!iter->m_tree)
        return nullptr;
    iter->AssertBackward();
    BTreeIter::Level& level = iter->m_stack[iter->m_depth - 1];
    void* element = level.node->key[--level.index];
    IterDescend(iter, level.node->child[level.index]);
    IterSettle(iter);
    return element;
}
