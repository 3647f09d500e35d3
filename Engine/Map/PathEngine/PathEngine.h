#pragma once
// The wrapper of the outside path-finding library. The library is not part of this program
// and is never present here: a wrapper holds no mesh, so the map answers its path queries
// with its own path maps.

#include <stdint.h>

struct PeObject {
    void* root;  // the library's root interface, none without the library
    void* mesh;  // the map's navigation mesh: "loaded" when set
};

PeObject* PeCreate();
// A wrapper with the mesh loaded; without the library the mesh is not loaded and the map
// goes on without it.
PeObject* PeCreateFromData(uint32_t bytes, const void* data);
void PeDestroy(PeObject* object);
bool PeIsLoaded(const PeObject* object);
