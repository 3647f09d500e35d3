#pragma once
// Small dense ids for objects that other components name by number instead of by pointer.
// Id 0 is never given out; freed ids are given out again, most recently freed first, so
// per-id tables kept elsewhere stay small. Every operation holds the manager's lock.

#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Rtl/Array.h"

#include <stdint.h>

struct IdMgr {
    IdMgr();
    IdMgr(const IdMgr&) = delete;
    IdMgr& operator=(const IdMgr&) = delete;

    TArray<void*> m_refArray;  // indexed by id; null marks a free id (and slot 0)
    TArray<uint32_t> m_freeList;
    CCritSect m_lock;
};

// Stops for a null object.
uint32_t IdMgrAdd(IdMgr* mgr, void* object);
// Id 0 yields null; an id beyond the array or a free id stops.
void* IdMgrGet(IdMgr* mgr, uint32_t id);
// Stops for an id beyond the array or a free id.
void IdMgrRemove(IdMgr* mgr, uint32_t id);
// False for an id beyond the array or a free id; never stops.
bool IdMgrExists(IdMgr* mgr, uint32_t id);
