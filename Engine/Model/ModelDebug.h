#pragma once
// Debug views: a second graphics model of an instance that shows what normal drawing does
// not.

#include <stdint.h>

class CModel;

// Stores the view type and builds its debug model (0: none).
void IModelSetDebugView(CModel* model, uint32_t type);
