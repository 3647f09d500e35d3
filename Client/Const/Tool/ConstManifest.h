#pragma once
// The file lists of the data download: manifest 0 is fetched in a file task of its own,
// manifests 1 and 2 are queued as further download lists. Each list is in ascending order
// without repeats.

#include <stdint.h>

constexpr unsigned CONST_MANIFESTS = 3;

// Any other manifest stops the program.
const uint32_t* ConstManifestGet(unsigned manifest, unsigned* count);
// The program file the lists belong to.
uint32_t ConstManifestGetProgramFileId();
