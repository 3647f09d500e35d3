#include "Engine/Map/Occluders/Occluders.h"

#include "Base/Rtl/Log.h"

Occluders* OccludersCreate() {
    return new Occluders{0};
}

Occluders* OccludersLoad(uint32_t bytes, const void*) {
    if (!bytes)
        return OccludersCreate();
    LogWrite(LOG_TYPE_ERROR, "Occluders: Failed to import data.");
    return nullptr;
}

void OccludersDestroy(Occluders* occluders) {
    delete occluders;
}
