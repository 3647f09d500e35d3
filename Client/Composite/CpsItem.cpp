#include "Client/Composite/CpsItem.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

void CompositeRefreshItem(uint32_t itemId) {
    ASSERT(itemId);
    // No composite player model wears items until the composite models come with the agent
    // views' player models; there is nothing to re-read yet.
}
