#include "Base/Rtl/IdMgr.h"

// The stop texts name the fields as the manager's own code reads them.
#define IDMGR_CHECK(expr, text) ASSERT_MSG(expr, text)

IdMgr::IdMgr() : m_refArray(ARRAY_GROWTH_STEP), m_freeList(ARRAY_GROWTH_STEP) {
    m_refArray.Add(nullptr);
}

uint32_t IdMgrAdd(IdMgr* mgr, void* object) {
    ASSERT(object);
    CCritSectLock lock(&mgr->m_lock);
    if (mgr->m_freeList.Count()) {
        uint32_t id = mgr->m_freeList.Pop();
        mgr->m_refArray[id] = object;
        return id;
    }
    return mgr->m_refArray.Add(object);
}

void* IdMgrGet(IdMgr* mgr, uint32_t id) {
    CCritSectLock lock(&mgr->m_lock);
    IDMGR_CHECK(id < mgr->m_refArray.Count(), "index < m_refArray.Count()");
    void* object = mgr->m_refArray[id];
    IDMGR_CHECK(!id || object, "!index || m_refArray[index]");
    return object;
}

void IdMgrRemove(IdMgr* mgr, uint32_t id) {
    CCritSectLock lock(&mgr->m_lock);
    IDMGR_CHECK(id < mgr->m_refArray.Count(), "index < m_refArray.Count()");
    // Slot 0 is always null, so it can never be freed into the list.
    IDMGR_CHECK(mgr->m_refArray[id], "m_refArray[index]");
    mgr->m_refArray[id] = nullptr;
    mgr->m_freeList.Add(id);
}

bool IdMgrExists(IdMgr* mgr, uint32_t id) {
    CCritSectLock lock(&mgr->m_lock);
    return id < mgr->m_refArray.Count() && mgr->m_refArray[id];
}
