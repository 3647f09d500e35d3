#pragma once
// Material sets: the graphics materials of one geometry for one material key, shared by
// every instance that asks for the same key and blit textures. Key 0 holds the plain
// materials, each on the base texture of its first layer; key 1 the translucent variant.

#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

class ModelGeometry;

class CModelMtls {
public:
    ModelGeometry* geometry = nullptr;
    uint32_t key = 0;
    HGrTexture blitTexs[6] = {};  // compared only
    uint32_t flags = 0;
    uint32_t outFlags = 0;
    uint32_t mtlCount = 0;
    HGrMaterial* mtls = nullptr;  // layered first, then binary
    uint32_t refCount = 0;
};

// Finds or builds the set of the key; a set already in the slot gives its flags back and is
// released. The new set is stored in the slot and its flags ORed into flags.
CModelMtls* ModelMtlsGet(ModelGeometry* geometry, uint32_t key, const HGrTexture* blitTexs, uint32_t texAnimCount,
                         uint32_t* flags, CModelMtls** slot);
// Drops a reference; an unused set stays cached with its geometry.
void ModelMtlsRelease(CModelMtls* set);
// Destroys every set of the geometry (when its data go).
void ModelMtlsDestroyGeometry(ModelGeometry* geometry);
// Destroys every unused set of every geometry.
void ModelMtlsFreeCaches();
uint32_t IModelMtlsGetLiveCount();
