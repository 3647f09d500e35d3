#pragma once
// The handle operations that read or change an instance in place: opacity so far.

#include "Engine/Model/ModelApi.h"

#include <stdint.h>

class CModel;

// The instance's opacity (the low byte), passed on to the children that inherit it; nothing
// on an unbuilt instance or an unchanged value.
void ModelSetAlpha(HModel model, uint32_t alpha);
// The same for an inherited opacity.
void IModelSetInheritedAlpha(CModel* model, uint32_t alpha);
