#pragma once
// The map's preference ids and the bounds of the two the terrain keeps.

enum : unsigned {
    MAP_PREF_VIS_DEBUG = 0,
    MAP_PREF_REFLECTIONS = 1,
    MAP_PREF_TEX_QUALITY = 2,
    MAP_PREF_HIGH_QUALITY = 3,  // set only
};
constexpr unsigned MAP_PREF_REFLECTIONS_TERM = 4;
constexpr unsigned MAP_PREF_TEX_QUALITY_TERM = 5;
