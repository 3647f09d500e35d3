#pragma once
// DDS cube-map files for the tests, written from the file format: a header for 32-bit ARGB
// pixels with the cube caps and all six faces, then each face's one level of one colour.

#include <stdint.h>
#include <string>

// side x side faces, colours ARGB in face order +X, -X, +Y, -Y, +Z, -Z. cube false
// leaves the cube caps out (a plain texture).
std::string TestDdsCube(uint32_t side, const uint32_t faceColors[6], bool cube = true);
