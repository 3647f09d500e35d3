#pragma once
// The shader cache of a Direct3D 9 context: the pixel and vertex shaders of material shader
// data, shared by equal entries under small reference-counted ids, and the vertex shader
// instances chosen per pass, generated from the fixed-function state or made from data.

#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/GrShaderEntry.h"
#include "Platform/D3d9/D3d9.h"

#include <stdint.h>

struct DxShaderCache;

DxShaderCache* Dx9ShaderCacheCreate(IDirect3DDevice9* device);
void Dx9ShaderCacheFree(DxShaderCache* cache);

// Finds or makes the record of an entry (which must have tokens) and takes one reference.
uint32_t Dx9ShaderCacheAdd(DxShaderCache* cache, const GrShaderEntry* shader);
void Dx9ShaderCacheRelease(DxShaderCache* cache, uint32_t shaderDataId);
// The references a data id holds; 0 for a free id.
uint32_t Dx9ShaderCacheGetRefCount(DxShaderCache* cache, uint32_t shaderDataId);

// The pixel shader of a data id, made on first use; null when the device refused it or the
// id names a vertex shader.
IDirect3DPixelShader9* Dx9ShaderCacheGetPixelShader(DxShaderCache* cache, uint32_t shaderDataId,
                                                    const DxShaderBinding** bindings, uint32_t* bindingCount);

// The vertex shader instance of a key: of data id vertexShaderId, or, with -1, generated
// from the fixed-function state word for the Direct3D format word, the texture coordinate
// descriptors (fewer than 8) and the bone group limit. A generated shader the device
// refuses is made again with fewer lights, then without haze; null when even that fails.
IDirect3DVertexShader9* Dx9ShaderCacheGetVertexShader(DxShaderCache* cache, const DxShaderBinding** bindings,
                                                      uint32_t* bindingCount, int32_t vertexShaderId,
                                                      uint32_t state, uint32_t vertexFormat, uint32_t texGenCount,
                                                      const uint32_t* texGen, uint32_t boneGroupLimit);
