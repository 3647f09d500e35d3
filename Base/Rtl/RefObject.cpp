#include "Base/Rtl/RefObject.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

CRefObject::~CRefObject() {
    ASSERT(!m_refCount);
}

void CRefObject::DecRef() {
    // Acquire so that the deleting thread sees every other holder's writes.
    int32_t prevCount = m_refCount.fetch_sub(1, std::memory_order_acq_rel);
    ASSERT(prevCount);
    if (prevCount == 1)
        delete this;
}
