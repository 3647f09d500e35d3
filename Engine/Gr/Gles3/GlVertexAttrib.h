#pragma once
// The attribute locations of a vertex format: the present elements in element order
// (position, group, normal, diffuse, tangent, bitangent, the packed tangent frame taking
// three, texture sets by rising number), one location after another from 0. The translated
// vertex shaders declare the same locations, so the two always agree.

#include <stdint.h>

// Location of an element (one GR_FVF_* bit, or 0x100 << k), -1 when fvf lacks it. The
// packed frame's normal, tangent and bitangent words are its location + 0, 1 and 2.
int GlVertexAttribLocation(uint32_t fvf, uint32_t element);

// Enables and points one attribute array per present element, offsets from base.
void BindVertexAttributes(uint32_t fvf, const void* base);
