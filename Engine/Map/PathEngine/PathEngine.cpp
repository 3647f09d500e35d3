#include "Engine/Map/PathEngine/PathEngine.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

PeObject* PeCreate() {
    return new PeObject{nullptr, nullptr};
}

PeObject* PeCreateFromData(uint32_t, const void*) {
    // No root: the mesh data are kept out, which the wrapper takes as success.
    return PeCreate();
}

void PeDestroy(PeObject* object) {
    ASSERT(object);
    delete object;
}

bool PeIsLoaded(const PeObject* object) {
    return object && object->mesh;
}
