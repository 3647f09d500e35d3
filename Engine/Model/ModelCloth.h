#pragma once
// Cloth records of model files: the packed records the file server ships (the authored mesh,
// its locks, bone groups, colliders and soft locks) expanded into what the simulation needs:
// vertices renumbered so that a reduced level comes first, the distance constraints of both
// levels, the reduced triangle list, the bindings of the vertices it drops, and one soft-lock
// weight per free vertex.

#include "Base/Rtl/Array.h"

#include <stdint.h>

// Expands count packed records that fill bytes exactly, appending the expanded records to
// out. False when a record does not fit or breaks the packed form's rules (indices in range,
// whole triangles, soft locks on free vertices, group numbers and sizes, constraint ends
// apart); out then holds a part of the records.
bool ModelClothExpand(const uint8_t* records, uint32_t bytes, uint32_t count, TArray<uint8_t>* out);
