#pragma once
// Links: a child instance carried at an attachment point of its parent, kept alive by the
// link until it is unlinked.

#include "Engine/Model/ModelApi.h"

#include <stdint.h>

class CModel;

enum : uint32_t {
    MODEL_LINK_FLAG_TRANSIENT = 0x1,
    MODEL_LINK_FLAG_OWN_ALPHA = 0x2,
    MODEL_LINK_FLAG_ALWAYS_SHOWN = 0x4,
    MODEL_LINK_FLAG_WORLD_SPACE = 0x8,
    MODEL_LINK_FLAG_OWN_SEQUENCE = 0x10,
};

// Links the child at the first attachment point of the parent with the key; nothing when
// the parent has none, logged when the child is linked already.
void ModelLink(HModel parent, uint32_t key, HModel child, uint32_t linkFlags);
void IModelLink(CModel* parent, uint32_t key, CModel* child, uint32_t linkFlags);
// Detaches the child from the first attachment point of the parent with the key.
void ModelUnlink(HModel parent, uint32_t key, HModel child);
void IModelUnlink(CModel* parent, uint32_t key, CModel* child);
// Gives the child's particle emitters the parent's graphics model as their source.
void IModelAttachEmissionSources(CModel* parent, CModel* child);
