#pragma once
// Split lists: the boxes a chunk asks of the neighbour on one side. Their nodes come from one
// process-wide pool in blocks of 32, recycled through a free list, so triangulating never
// allocates per split once the pool has grown. The pool counts its users (the four static
// list slots, and four lists per chunk record) and frees its blocks when only the static
// slots remain.

#include <stdint.h>

struct TrnEdgeNode {
    int32_t value;  // box index in the neighbour's numbering
    TrnEdgeNode* next;
};

struct TrnEdgeList {
    uint32_t count;
    TrnEdgeNode* nodes;  // newest first
};

constexpr unsigned EDGE_POOL_BLOCK_NODES = 32;
constexpr unsigned EDGE_POOL_STATIC_USERS = 4;

// A chunk record's four lists join or leave the pool.
void EdgePoolAddUsers(unsigned users);
void EdgePoolRemoveUsers(unsigned users);
unsigned EdgePoolUsers();
// Blocks the pool holds (for checks that steady work allocates nothing).
unsigned EdgePoolBlockCount();
// Frees every block when only the static slots use the pool; false otherwise.
bool EdgePoolFreeIfUnused();

void EdgeListPush(TrnEdgeList* list, int32_t value);
// Gives the nodes back to the pool.
void EdgeListClear(TrnEdgeList* list);
bool EdgeListContains(const TrnEdgeList& list, int32_t value);
