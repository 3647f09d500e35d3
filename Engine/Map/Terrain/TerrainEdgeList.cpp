#include "Engine/Map/Terrain/TerrainEdgeList.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"

namespace {

// A block: its link word, then 32 nodes.
struct PoolBlock {
    PoolBlock* next;
    TrnEdgeNode nodes[EDGE_POOL_BLOCK_NODES];
};

struct EdgePool {
    TrnEdgeNode* freeList = nullptr;
    PoolBlock* blocks = nullptr;
    unsigned blockCount = 0;
    unsigned users = EDGE_POOL_STATIC_USERS;
};

EdgePool s_pool;

TrnEdgeNode* Take() {
    if (!s_pool.freeList) {
        PoolBlock* block = (PoolBlock*)MEM_ALLOC(sizeof(PoolBlock), 0);
        block->next = s_pool.blocks;
        s_pool.blocks = block;
        ++s_pool.blockCount;
        for (unsigned i = 0; i < EDGE_POOL_BLOCK_NODES; ++i) {
            block->nodes[i].next = s_pool.freeList;
            s_pool.freeList = &block->nodes[i];
        }
    }
    TrnEdgeNode* node = s_pool.freeList;
    s_pool.freeList = node->next;
    return node;
}

}  // namespace

void EdgePoolAddUsers(unsigned users) {
    s_pool.users += users;
}

void EdgePoolRemoveUsers(unsigned users) {
    ASSERT(s_pool.users >= EDGE_POOL_STATIC_USERS + users);
    s_pool.users -= users;
}

unsigned EdgePoolUsers() {
    return s_pool.users;
}

unsigned EdgePoolBlockCount() {
    return s_pool.blockCount;
}

bool EdgePoolFreeIfUnused() {
    if (s_pool.users != EDGE_POOL_STATIC_USERS)
        return false;
    while (PoolBlock* block = s_pool.blocks) {
        s_pool.blocks = block->next;
        MemFree(block);
    }
    s_pool.blockCount = 0;
    s_pool.freeList = nullptr;
    return true;
}

void EdgeListPush(TrnEdgeList* list, int32_t value) {
    TrnEdgeNode* node = Take();
    node->value = value;
    node->next = list->nodes;
    list->nodes = node;
    ++list->count;
}

void EdgeListClear(TrnEdgeList* list) {
    TrnEdgeNode* node = list->nodes;
    while (node) {
        TrnEdgeNode* next = node->next;
        node->next = s_pool.freeList;
        s_pool.freeList = node;
        node = next;
    }
    list->nodes = nullptr;
    list->count = 0;
}

bool EdgeListContains(const TrnEdgeList& list, int32_t value) {
    for (const TrnEdgeNode* node = list.nodes; node; node = node->next)
        if (node->value == value)
            return true;
    return false;
}
