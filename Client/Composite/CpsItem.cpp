#include "Client/Composite/CpsItem.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Composite/CpsBase.h"

void CompositeRefreshItem(uint32_t itemId) {
    ASSERT(itemId);
    ICompositeForEach([itemId](CompositeBase* composite) {
        for (unsigned slot = 0; slot < COMPOSITE_EQUIP_SLOTS; ++slot) {
            if (composite->m_slotItemId[slot] == itemId)
                composite->RefreshItem(slot);
        }
    });
}
