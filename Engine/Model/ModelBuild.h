#pragma once
// The build of a model instance: the graphics objects it draws with. An instance whose file
// data are unusable draws the placeholder, a white cylinder standing on its position.

#include "Engine/Gr/GrModel.h"

// A new graphics model of the placeholder, for the caller to close.
HGrModel ModelBuildPlaceholder();
