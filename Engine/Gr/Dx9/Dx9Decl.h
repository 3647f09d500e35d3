#pragma once
// Direct3D vertex format words for the engine's GR_FVF words, and setting them on the
// device: standard FVF bits go through SetFVF, words with the driver's own bits (tangents,
// bitangents, packed tangent frames) through a vertex declaration built once per word and
// cached in the context.

#include <stdint.h>

struct Dx9Context;

// The driver's own bits beside the standard FVF bits.
constexpr uint32_t D3DFVF_TANGENT = 0x10000;
constexpr uint32_t D3DFVF_BITANGENT = 0x20000;
constexpr uint32_t D3DFVF_TANGENT_FRAME = 0x40000;
constexpr uint32_t DX9_FVF_DRIVER_BITS = 0x70000;

// Stops on a tangent frame together with a normal, tangent or bitangent, and on a bit
// the table cannot convert.
uint32_t Dx9FvfFromGrFvf(uint32_t grFvf);
// Before drawing. A declaration whose creation fails leaves the previous format set.
void Dx9SetVertexFormat(Dx9Context* context, uint32_t fvf);
// Releases every cached declaration (before every reset and at destruction).
void Dx9VertexDeclCacheDestroy(Dx9Context* context);
