#pragma once
// The environment light of the current map as the agent views read it.

#include "Engine/Map/Environment/Env.h"

// type 0: the blend of the last update, 1: the global environment. Each record holds the
// secondary (shadow) colour, its intensity, the light colour, its intensity and the sun's
// angle above the horizon in radians. False, with the record zeroed, without a map or for any
// other type.
bool MapGetEnvironmentColor(unsigned type, EnvLightColors* colors);
