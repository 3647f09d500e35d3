#include "Engine/Gr/Dx9/Dx9Decl.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/HashDword.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/GrFvf.h"

#include <bit>

struct Dx9VertexDecl : THashKeyDword {
    THashLink m_hashLink;
    IDirect3DVertexDeclaration9* m_declaration;
};

struct Dx9VertexDeclCache {
    THash<Dx9VertexDecl, THashKeyDword> m_hash{&Dx9VertexDecl::m_hashLink, 8};
};

namespace {

struct FvfRule {
    uint32_t grBits;
    uint32_t d3dBits;
};

// Tried in order: position with a group word must win over plain position.
constexpr FvfRule FVF_RULES[] = {
    {GR_FVF_POSITION | GR_FVF_GROUP, D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR},
    {GR_FVF_POSITION, D3DFVF_XYZ},
    {GR_FVF_NORMAL, D3DFVF_NORMAL},
    {GR_FVF_TANGENT, D3DFVF_TANGENT},
    {GR_FVF_BITANGENT, D3DFVF_BITANGENT},
    {GR_FVF_DIFFUSE, D3DFVF_DIFFUSE},
    {GR_FVF_TANGENT_FRAME, D3DFVF_TANGENT_FRAME},
};

// Room for position, blend indices, normal, tangent, bitangent, colour, three frame words,
// eight sets and the end marker.
constexpr unsigned DECL_ELEMENTS_MAX = 18;

struct DeclBuilder {
    D3DVERTEXELEMENT9 elements[DECL_ELEMENTS_MAX];
    unsigned count = 0;
    uint16_t offset = 0;

    void Add(uint16_t size, uint8_t type, uint8_t usage, uint8_t usageIndex = 0) {
        elements[count++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex};
        offset = (uint16_t)(offset + size);
    }
};

void BuildDeclaration(uint32_t fvf, DeclBuilder* b) {
    b->Add(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZB1)
        b->Add(4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES);
    if (fvf & D3DFVF_NORMAL)
        b->Add(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
    // The colour comes before the tangents, where the engine's vertices hold it.
    if (fvf & D3DFVF_DIFFUSE)
        b->Add(4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR);
    if (fvf & D3DFVF_TANGENT)
        b->Add(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT);
    if (fvf & D3DFVF_BITANGENT)
        b->Add(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL);
    if (fvf & D3DFVF_TANGENT_FRAME) {
        b->Add(4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_NORMAL);
        b->Add(4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TANGENT);
        b->Add(4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BINORMAL);
    }
    uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (uint32_t i = 0; i < sets && i < GR_FVF_TEXCOORD_SETS; ++i)
        b->Add(8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, (uint8_t)i);
    b->elements[b->count++] = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
}

}  // namespace

uint32_t Dx9FvfFromGrFvf(uint32_t grfvf) {
    if (grfvf & GR_FVF_TANGENT_FRAME)
        ASSERT(!(grfvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT)));
    uint32_t fvf = 0;
    uint32_t currFlag = grfvf;
    if (currFlag & GR_FVF_TEXCOORD_MASK) {
        // The set count comes from the highest set bit, as the engine's words are built.
        uint32_t highest = 31 - (uint32_t)std::countl_zero(currFlag & GR_FVF_TEXCOORD_MASK);
        fvf = (highest - 7) << D3DFVF_TEXCOUNT_SHIFT;
        currFlag &= ~GR_FVF_TEXCOORD_MASK;
    }
    for (const FvfRule& rule : FVF_RULES) {
        if ((currFlag & rule.grBits) == rule.grBits) {
            fvf |= rule.d3dBits;
            currFlag &= ~rule.grBits;
        }
    }
    if (currFlag)
        AssertFail("currFlag", ASSERT_FILE, __LINE__);
    return fvf;
}

void Dx9SetVertexFormat(Dx9Context* context, uint32_t fvf) {
    if (!(fvf & DX9_FVF_DRIVER_BITS)) {
        DX9_CHECK(context->device->SetFVF(fvf));
        return;
    }
    ASSERT(!(fvf & D3DFVF_TANGENT_FRAME) || !(fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT | D3DFVF_BITANGENT)));
    if (!context->vertexDeclCache)
        context->vertexDeclCache = new Dx9VertexDeclCache;
    Dx9VertexDeclCache* cache = context->vertexDeclCache;
    if (Dx9VertexDecl* found = HashFindDword(&cache->m_hash, fvf)) {
        context->device->SetVertexDeclaration(found->m_declaration);
        return;
    }
    DeclBuilder builder;
    BuildDeclaration(fvf, &builder);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (FAILED(context->device->CreateVertexDeclaration(builder.elements, &declaration)) || !declaration)
        return;
    Dx9VertexDecl* record = new Dx9VertexDecl;
    record->m_value = fvf;
    record->m_declaration = declaration;
    cache->m_hash.Add(record);
    context->device->SetVertexDeclaration(declaration);
}

void Dx9VertexDeclCacheDestroy(Dx9Context* context) {
    Dx9VertexDeclCache* cache = context->vertexDeclCache;
    if (!cache)
        return;
    while (Dx9VertexDecl* record = cache->m_hash.Head()) {
        cache->m_hash.Unlink(record);
        record->m_declaration->Release();
        delete record;
    }
    delete cache;
    context->vertexDeclCache = nullptr;
}
