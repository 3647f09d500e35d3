#include "Base/Rtl/BTree.h"

#include "Tests/Support/TestSupport.h"

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

struct Rec {
    uint32_t key;
    uint32_t payload;  // not part of the order
};

int CompareRecs(const void* a, const void* b, void*) {
    uint32_t x = ((const Rec*)a)->key;
    uint32_t y = ((const Rec*)b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

// A lookup by a bare key, offset by the user data.
int CompareKeyPlus(const void* a, const void* b, void* userData) {
    uint32_t x = *(const uint32_t*)a + *(const uint32_t*)userData;
    uint32_t y = ((const Rec*)b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

using Seq = std::vector<std::pair<uint32_t, uint32_t>>;

void Walk(const BTreeNode* node, Seq* out) {
    for (unsigned i = 0; i <= node->keyCount; ++i) {
        if (node->child[i])
            Walk(node->child[i], out);
        if (i < node->keyCount)
            out->push_back({((Rec*)node->key[i])->key, ((Rec*)node->key[i])->payload});
    }
}

Seq InOrder(const BTree& tree) {
    Seq seq;
    if (tree.m_root)
        Walk(tree.m_root, &seq);
    return seq;
}

// Key counts, equal leaf depths, children exactly in inner nodes; returns the height.
int CheckNode(const BTreeNode* node, bool isRoot) {
    EXPECT_LE(node->keyCount, BTREE_MAX_KEYS);
    EXPECT_GE(node->keyCount, isRoot ? 1u : BTREE_MIN_KEYS);
    bool leaf = !node->child[0];
    int height = -1;
    for (unsigned i = 0; i <= node->keyCount; ++i) {
        EXPECT_EQ(!node->child[i], leaf);
        if (leaf || !node->child[i])
            continue;
        int h = CheckNode(node->child[i], false);
        if (height < 0)
            height = h;
        EXPECT_EQ(h, height);
    }
    return leaf ? 1 : height + 1;
}

void CheckTree(const BTree& tree) {
    if (tree.m_root)
        CheckNode(tree.m_root, true);
    Seq seq = InOrder(tree);
    for (size_t i = 1; i < seq.size(); ++i)
        EXPECT_LE(seq[i - 1].first, seq[i].first);
}

void Insert(BTree* tree, uint32_t key, uint32_t payload) {
    Rec rec = {key, payload};
    BTreeInsert(tree, &rec);
}

void Remove(BTree* tree, uint32_t key) {
    Rec rec = {key, 0};
    BTreeRemove(tree, &rec);
}

Seq Backward(BTree* tree) {
    Seq seq;
    BTreeIter iter;
    BTreeIterAttach(&iter, tree);
    while (Rec* rec = (Rec*)BTreeIterNext(&iter))
        seq.push_back({rec->key, rec->payload});
    return seq;
}

}  // namespace

TEST(BTree, RootSplitsOnTheSeventeenthKey) {
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    for (uint32_t k = 1; k <= 16; ++k)
        Insert(&tree, k, 0);
    ASSERT_TRUE(tree.m_root);
    EXPECT_EQ(tree.m_root->keyCount, 16u);
    EXPECT_FALSE(tree.m_root->child[0]);

    Insert(&tree, 17, 0);
    const BTreeNode* root = tree.m_root;
    ASSERT_EQ(root->keyCount, 1u);
    EXPECT_EQ(((Rec*)root->key[0])->key, 9u);
    ASSERT_TRUE(root->child[0] && root->child[1]);
    EXPECT_EQ(root->child[0]->keyCount, 8u);
    EXPECT_EQ(root->child[1]->keyCount, 8u);
    EXPECT_FALSE(root->child[0]->child[0]);
    EXPECT_EQ(((Rec*)root->child[1]->key[0])->key, 10u);
    CheckTree(tree);
}

TEST(BTree, EqualElementsAreKeptAndGoOneAtATime) {
    struct Case {
        std::vector<uint32_t> inserts;
        std::vector<uint32_t> removes;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {{5, 5}, {}, {5, 5}},
        {{5, 5, 5}, {5}, {5, 5}},
        {{5, 3, 5, 7, 5}, {5, 5}, {3, 5, 7}},
        {{1, 2}, {3}, {1, 2}},
        {{}, {1}, {}},
        {{4}, {4, 4}, {}},
    };
    for (const Case& c : cases) {
        BTree tree;
        BTreeInit(&tree, CompareRecs, sizeof(Rec));
        for (size_t i = 0; i < c.inserts.size(); ++i)
            Insert(&tree, c.inserts[i], (uint32_t)i);
        for (uint32_t key : c.removes)
            Remove(&tree, key);
        std::vector<uint32_t> keys;
        for (auto& [key, payload] : InOrder(tree))
            keys.push_back(key);
        EXPECT_EQ(keys, c.expected) << c.inserts.size() << " inserts, " << c.removes.size() << " removes";
        if (c.expected.empty()) {
            EXPECT_FALSE(tree.m_root);
        }
    }
}

// Many equal keys spread over inner nodes and leaves: insertion order survives both ways.
TEST(BTree, ManyEqualElementsSpanNodes) {
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    std::multimap<uint32_t, uint32_t> model;
    for (uint32_t i = 0; i < 600; ++i) {
        Insert(&tree, i % 3, i);
        model.insert({i % 3, i});
    }
    CheckTree(tree);
    EXPECT_EQ(InOrder(tree), Seq(model.begin(), model.end()));
    for (int i = 0; i < 150; ++i)
        Remove(&tree, 1);
    CheckTree(tree);
    Seq seq = InOrder(tree);
    EXPECT_EQ(seq.size(), 450u);
    size_t ones = 0;
    for (auto& [key, payload] : seq)
        ones += key == 1;
    EXPECT_EQ(ones, 50u);
}

TEST(BTree, FindTakesItsOwnComparison) {
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    for (uint32_t k = 0; k < 1000; k += 2)
        Insert(&tree, k, k * 10);
    uint32_t offset = 100;
    struct Case {
        uint32_t key;
        bool found;
    };
    const Case cases[] = {{0, true}, {398, true}, {898, true}, {1, false}, {899, false}, {1000, false}};
    for (const Case& c : cases) {
        Rec probe = {c.key, 0};
        Rec* rec = (Rec*)BTreeFind(&tree, &probe, CompareRecs, nullptr);
        ASSERT_EQ(rec != nullptr, c.found) << c.key;
        if (rec) {
            EXPECT_EQ(rec->payload, c.key * 10);
        }
        // The same element through a bare key and user data.
        uint32_t bare = c.key - offset;
        EXPECT_EQ(BTreeFind(&tree, &bare, CompareKeyPlus, &offset), rec) << c.key;
    }
    BTree empty;
    BTreeInit(&empty, CompareRecs, sizeof(Rec));
    Rec probe = {0, 0};
    EXPECT_EQ(BTreeFind(&empty, &probe, CompareRecs, nullptr), nullptr);
}

TEST(BTree, ElementsAreCopiesInThePool) {
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    Rec rec = {7, 70};
    BTreeInsert(&tree, &rec);
    rec.payload = 0;
    Rec probe = {7, 0};
    Rec* stored = (Rec*)BTreeFind(&tree, &probe, CompareRecs, nullptr);
    ASSERT_NE(stored, &rec);
    EXPECT_EQ(stored->payload, 70u);
    EXPECT_TRUE(tree.m_pool.m_blockList);
    BTreeClear(&tree);
    EXPECT_FALSE(tree.m_root);
    EXPECT_FALSE(tree.m_pool.m_blockList);
    Insert(&tree, 1, 1);  // usable again
    EXPECT_EQ(InOrder(tree), (Seq{{1, 1}}));
}

TEST(BTree, CountsInsertionsAndRemovals) {
    uint64_t inserts = BTreeGetInsertCount();
    uint64_t removes = BTreeGetRemoveCount();
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    Insert(&tree, 1, 0);
    Insert(&tree, 2, 0);
    Remove(&tree, 2);
    Remove(&tree, 3);  // nothing to remove
    EXPECT_EQ(BTreeGetInsertCount() - inserts, 2u);
    EXPECT_EQ(BTreeGetRemoveCount() - removes, 1u);
}

TEST(BTree, IteratorWalksBackwardAndDetachesAfterTheFirstElement) {
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    for (uint32_t i = 0; i < 500; ++i)
        Insert(&tree, (i * 7919) % 500, i);
    Seq forward = InOrder(tree);
    Seq backward(forward.rbegin(), forward.rend());

    BTreeIter iter;
    BTreeIterAttach(&iter, &tree);
    EXPECT_EQ(tree.m_iterators, 1u);
    Seq walked;
    for (size_t i = 0; i + 1 < forward.size(); ++i) {
        Rec* rec = (Rec*)BTreeIterNext(&iter);
        walked.push_back({rec->key, rec->payload});
    }
    EXPECT_EQ(tree.m_iterators, 1u);
    Rec* first = (Rec*)BTreeIterNext(&iter);
    walked.push_back({first->key, first->payload});
    EXPECT_EQ(walked, backward);
    EXPECT_EQ(tree.m_iterators, 0u);
    EXPECT_EQ(BTreeIterNext(&iter), nullptr);
    Insert(&tree, 1, 1);  // allowed again

    // Re-attaching elsewhere releases the first tree; an empty tree detaches at once.
    BTree other;
    BTreeInit(&other, CompareRecs, sizeof(Rec));
    BTreeIterAttach(&iter, &tree);
    BTreeIterAttach(&iter, &other);
    EXPECT_EQ(tree.m_iterators, 0u);
    EXPECT_EQ(other.m_iterators, 0u);
    EXPECT_EQ(BTreeIterNext(&iter), nullptr);
    {
        BTreeIter scoped;
        BTreeIterAttach(&scoped, &tree);
        EXPECT_EQ(tree.m_iterators, 1u);
    }
    EXPECT_EQ(tree.m_iterators, 0u);
}

// A fixed-seed random run against std::multimap, with the node invariants checked as it goes.
TEST(BTree, AgreesWithMultimapUnderRandomInsertsAndRemoves) {
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    std::multimap<uint32_t, uint32_t> model;
    std::mt19937 random(20240611);
    uint32_t payload = 0;
    auto check = [&] {
        CheckTree(tree);
        ASSERT_EQ(InOrder(tree), Seq(model.begin(), model.end()));
    };
    auto removeOne = [&](uint32_t key) {
        Seq before = InOrder(tree);
        Remove(&tree, key);
        Seq after = InOrder(tree);
        auto range = model.equal_range(key);
        if (range.first == range.second) {
            ASSERT_EQ(after, before) << key;
            return;
        }
        // Whichever equal element went, the others keep their order.
        ASSERT_EQ(after.size() + 1, before.size());
        size_t i = 0;
        while (i < after.size() && after[i] == before[i])
            ++i;
        ASSERT_EQ(before[i].first, key);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == before[i].second) {
                model.erase(it);
                break;
            }
        }
    };

    for (int step = 0; step < 6000; ++step) {
        uint32_t key = random() % 700;
        if (random() % 5 < 3) {
            Insert(&tree, key, payload);
            model.insert({key, payload});
            ++payload;
        } else {
            removeOne(key);
        }
        if (step % 97 == 0)
            check();
    }
    check();
    EXPECT_GT(model.size(), 1000u);
    EXPECT_EQ(Backward(&tree), Seq(model.rbegin(), model.rend()));

    // Emptying it in random key order ends with no root.
    while (!model.empty()) {
        auto it = model.begin();
        std::advance(it, random() % model.size());
        removeOne(it->first);
        if (model.size() % 53 == 0)
            check();
    }
    check();
    EXPECT_FALSE(tree.m_root);
}

static void ChangeWhileIterating(int change) {
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    Insert(&tree, 1, 0);
    BTreeIter iter;
    BTreeIterAttach(&iter, &tree);
    if (change == 0)
        Insert(&tree, 2, 0);
    else if (change == 1)
        Remove(&tree, 1);
    else
        BTreeClear(&tree);
}

static void IterateForward() {
    BTree tree;
    BTreeInit(&tree, CompareRecs, sizeof(Rec));
    Insert(&tree, 1, 0);
    BTreeIter iter;
    BTreeIterAttach(&iter, &tree, true);
}

TEST(BTreeDeathTest, ChangingWhileAnIteratorIsAttachedStops) {
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        EXPECT_ASSERT(ChangeWhileIterating(change), "!m_iterators");
    }
    EXPECT_ASSERT(IterateForward(), "!m_forward");
}
