#pragma once
// Cloth records of model files: the packed records the file server ships (the authored mesh,
// its locks, bone groups, colliders and soft locks) expanded into what the simulation needs:
// vertices renumbered so that a reduced level comes first, the distance constraints of both
// levels, the reduced triangle list, the bindings of the vertices it drops, and one soft-lock
// weight per free vertex.

#include "Base/Rtl/Array.h"

#include <stdint.h>

#include <vector>

// Expands count packed records that fill bytes exactly, appending the expanded records to
// out. False when a record does not fit or breaks the packed form's rules (indices in range,
// whole triangles, soft locks on free vertices, group numbers and sizes, constraint ends
// apart); out then holds a part of the records.
bool ModelClothExpand(const uint8_t* records, uint32_t bytes, uint32_t count, TArray<uint8_t>* out);

// Binds each vertex from first to count - 1 (positions at the start of stride-byte vertices) to
// the triangle of reduced whose area-weighted point lies nearest: three weights and the
// triangle's three vertices per vertex, appended. The first triangle keeps a tie.
void ClothBindTransitionVertices(const uint8_t* vertices, uint32_t stride, uint32_t first, uint32_t count,
                                 const std::vector<uint16_t>& reduced, std::vector<float>* weights,
                                 std::vector<uint16_t>* triples);
