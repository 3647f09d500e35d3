#include "Engine/Gr/Dx9/Dx9Texture.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Frame.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTextureDriver.h"

#include <algorithm>
#include <math.h>
#include <vector>

namespace {

// Texture flags as the texture services give them.
enum : uint32_t {
    TEX_REDUCE_LESS = 0x8,
    TEX_FULL_SIZE = 0x10,
    TEX_ONE_LEVEL = 0x20,
    TEX_AVOID_DXT1 = 0x80,
    TEX_PRIORITY = 0x200,
    TEX_RENDER_TARGET = 0x10000,
    TEX_TRANSFER_DEVICE = 0x20000,
};
constexpr uint32_t TEX_TYPE_2D = 0;
constexpr uint32_t TEX_TYPE_CUBE = 2;
constexpr uint32_t FORMAT_DXT1 = 15;
constexpr uint32_t FORMAT_INTZ = 23;
constexpr uint32_t RESTORE_QUIET_FRAMES = 600;
constexpr uint32_t RESTORE_MARGIN = 1024 * 1024;
constexpr uint32_t MAX_RAISES = 4;

struct FormatRow {
    uint32_t d3d;
    bool alpha;
};
const FormatRow FORMAT_TABLE[DX9_FORMAT_COUNT] = {
    {D3DFMT_A8R8G8B8, true}, {D3DFMT_X8R8G8B8, false}, {D3DFMT_A4R4G4B4, true}, {D3DFMT_A1R5G5B5, true},
    {D3DFMT_R8G8B8, false},  {D3DFMT_R5G6B5, false},   {D3DFMT_X1R5G5B5, false}, {D3DFMT_R32F, false},
    {D3DFMT_A8L8, true},     {D3DFMT_A4L4, true},      {0, false},               {D3DFMT_L8, false},
    {D3DFMT_A8, true},       {0, false},               {D3DFMT_V8U8, false},     {D3DFMT_DXT1, true},
    {D3DFMT_DXT2, true},     {D3DFMT_DXT3, true},      {D3DFMT_DXT4, true},      {D3DFMT_DXT5, true},
    {0, true},               {D3DFMT_DXT5, false},     {D3DFMT_DXT5, false},     {D3DFMT_INTZ, false},
    {0, true},               {0, false},               {0, false},
};

}  // namespace

struct DxTexture {
    IDirect3DBaseTexture9* texture;
    IDirect3DTexture9* m_bufferStaging;
    Dx9Context* m_context;
    float distance;
    uint32_t pool;
    uint32_t width, height;
    uint32_t flags;
    uint32_t m_format;
    uint32_t bits;
    uint32_t frame;
    uint32_t levels;
    uint32_t levelSkip;
    uint32_t m_textureId;
    uint32_t m_type;
    uint32_t memory;
    TLink link;
};

struct Dx9TextureState {
    TArray<DxTexture*> texArray{64};
    TList<DxTexture> texList{&DxTexture::link};
    uint32_t texReducedCount = 0;
    uint32_t texLastOverBudgetFrame = 0;
    uint32_t boundTextureIds[SHADER_MAX_STAGES];
    uint32_t boundCount = 0;
    uint32_t texSupported = 0;
    uint32_t texSupportedRenderTargets = 0;
};

uint32_t Dx9TextureD3dFormat(uint32_t grFormat) {
    return grFormat < DX9_FORMAT_COUNT ? FORMAT_TABLE[grFormat].d3d : 0;
}

namespace {

Dx9TextureState* State(Dx9Context* context) {
    if (!context->textures)
        context->textures = new Dx9TextureState;
    return context->textures;
}

void Grow(Dx9TextureState* state, uint32_t count) {
    if (state->texArray.Count() < count)
        state->texArray.SetCountZero(count);
}

DxTexture* Find(const Dx9Context* context, uint32_t id) {
    const Dx9TextureState* state = context->textures;
    if (!state || id >= state->texArray.Count())
        return nullptr;
    return state->texArray[id];
}

IDirect3DTexture9* As2d(DxTexture* t) {
    return static_cast<IDirect3DTexture9*>(t->texture);
}

void ComputeMemory(DxTexture* t) {
    t->memory = GrTextureByteEstimate(t->width, t->height, t->bits, t->levels, t->levelSkip);
}

void MarkUsed(Dx9Context* context, DxTexture* t) {
    if (t->frame != context->frameNumber) {
        t->frame = context->frameNumber;
        context->usedTextureBytes += t->memory;
    }
}

void MoveToTail(Dx9Context* context, DxTexture* t) {
    t->link.Unlink();
    context->textures->texList.Link(t);
}

uint32_t ChooseFormat(Dx9Context* context, DxTexture* t, bool renderTarget, uint32_t* bits) {
    const IGrDdiServices& services = Dx9Services();
    Dx9TextureState* state = context->textures;
    uint32_t supported = renderTarget ? state->texSupportedRenderTargets : state->texSupported;
    for (uint32_t i = 0;; ++i) {
        uint32_t format = DX9_FORMAT_NONE, formatBits = 0;
        if (!services.textureGetFormat(t->m_textureId, i, &format, &formatBits))
            return DX9_FORMAT_NONE;
        if (format >= DX9_FORMAT_COUNT)
            continue;
        if (format == FORMAT_DXT1 && (t->flags & TEX_AVOID_DXT1) &&
            (context->adapter.compatFlags & COMPAT_NO_DXT1_CUTOUT))
            continue;
        if (renderTarget && formatBits == 16 && (context->adapter.compatFlags & COMPAT_16BIT_TARGETS_NEED_16BIT_BACK_BUFFER)) {
            uint32_t bb = context->backBufferDesc.Format;
            if (!((bb >= D3DFMT_R5G6B5 && bb <= D3DFMT_A4R4G4B4) || bb == D3DFMT_X4R4G4B4))
                continue;
        }
        if (supported & (1u << format)) {
            *bits = formatBits;
            return format;
        }
    }
}

bool Upload(Dx9Context* context, DxTexture* t) {
    const IGrDdiServices& services = Dx9Services();
    IDirect3DDevice9* device = context->device;
    IDirect3DBaseTexture9* target = t->texture;
    IDirect3DTexture9* staging = nullptr;
    uint32_t d3dFormat = Dx9TextureD3dFormat(t->m_format);
    if (t->pool == D3DPOOL_DEFAULT) {
        if (t->m_type != TEX_TYPE_2D ||
            FAILED(device->CreateTexture(t->width, t->height, t->levels, 0, d3dFormat, D3DPOOL_SYSTEMMEM, &staging)))
            return false;
        target = staging;
    }
    D3DLOCKED_RECT locked;
    if (t->m_type == TEX_TYPE_CUBE) {
        IDirect3DCubeTexture9* cube = static_cast<IDirect3DCubeTexture9*>(target);
        for (uint32_t face = 0; face < 6; ++face) {
            for (uint32_t level = 0; level < t->levels; ++level) {
                if (FAILED(cube->LockRect(face, level, &locked, nullptr, 0)))
                    continue;
                services.textureCubeBlt(t->m_textureId, face, locked.pBits, t->m_format, (uint32_t)locked.Pitch, level);
                cube->UnlockRect(face, level);
            }
        }
    } else {
        IDirect3DTexture9* tex = static_cast<IDirect3DTexture9*>(target);
        for (uint32_t level = 0; level < t->levels; ++level) {
            if (FAILED(tex->LockRect(level, &locked, nullptr, 0)))
                continue;
            services.textureBlt(t->m_textureId, locked.pBits, t->m_format, (uint32_t)locked.Pitch, level);
            tex->UnlockRect(level);
        }
    }
    if (staging) {
        DX9_CHECK(device->UpdateTexture(staging, t->texture));
        staging->Release();
    }
    if (t->flags & TEX_TRANSFER_DEVICE)
        services.textureTransferDone(t->m_textureId);
    return true;
}

HRESULT CreateD3dTexture(Dx9Context* context, DxTexture* t, uint32_t usage, uint32_t format) {
    IDirect3DDevice9* device = context->device;
    if (t->m_type == TEX_TYPE_CUBE) {
        IDirect3DCubeTexture9* cube = nullptr;
        HRESULT result = device->CreateCubeTexture(t->width, t->levels, usage, format, t->pool, &cube);
        t->texture = cube;
        return result;
    }
    IDirect3DTexture9* tex = nullptr;
    HRESULT result = device->CreateTexture(t->width, t->height, t->levels, usage, format, t->pool, &tex);
    t->texture = tex;
    return result;
}

DxTexture* Create(Dx9Context* context, uint32_t id) {
    const IGrDdiServices& services = Dx9Services();
    Dx9TextureState* state = State(context);
    Grow(state, id + 1);
    ASSERT(!context->textures->texArray[id]);
    DxTexture* t = new DxTexture{};
    t->m_context = context;
    t->m_textureId = id;
    t->m_format = DX9_FORMAT_NONE;
    t->pool = D3DPOOL_MANAGED;
    t->distance = INFINITY;
    t->frame = context->frameNumber;
    GrTextureReadDesc(services, id, &t->m_type, &t->width, &t->height, &t->levels, &t->flags);
    if (t->m_type == TEX_TYPE_CUBE && !(context->adapter.caps & DX9_CAP_CUBE_MIPMAPS))
        t->levels = 1;
    if (t->m_type != TEX_TYPE_2D && t->m_type != TEX_TYPE_CUBE)
        AssertFail("0", ASSERT_FILE, __LINE__);
    bool renderTarget = (t->flags & TEX_RENDER_TARGET) != 0;
    uint32_t bits = 0;
    t->m_format = ChooseFormat(context, t, renderTarget, &bits);
    if (renderTarget && t->m_format == DX9_FORMAT_NONE) {
        // The device's abilities are no mistake of the program: the target draws nowhere.
        LogWrite(LOG_TYPE_ERROR, "Format %u, BB format %u, Tex formats 0x%x, Rt formats 0x%x, devCaps 0x%x",
                 t->m_format, context->backBufferDesc.Format, state->texSupported, state->texSupportedRenderTargets,
                 context->adapter.caps);
    }
    uint32_t d3dFormat = Dx9TextureD3dFormat(t->m_format);
    HRESULT result = E_FAIL;
    if (d3dFormat) {
        t->bits = bits;
        uint32_t usage = 0;
        if (renderTarget) {
            t->pool = D3DPOOL_DEFAULT;
            usage = t->m_format == FORMAT_INTZ ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET;
        }
        result = CreateD3dTexture(context, t, usage, d3dFormat);
        if (FAILED(result) && renderTarget) {
            context->device->EvictManagedResources();
            result = CreateD3dTexture(context, t, usage, d3dFormat);
            if (FAILED(result) && !context->drawInBatch) {
                Dx9BufferDestroyAll(context);
                result = CreateD3dTexture(context, t, usage, d3dFormat);
            }
        }
        if (FAILED(result))
            t->texture = nullptr;
    } else {
        t->flags &= ~TEX_RENDER_TARGET;
        t->width = t->height = 4;
        t->levels = 1;
        t->bits = 16;
        result = CreateD3dTexture(context, t, 0, D3DFMT_A4R4G4B4);
        if (FAILED(result))
            t->texture = nullptr;
    }
    if (t->texture) {
        if (t->flags & TEX_PRIORITY) {
            t->texture->SetPriority(1);
            t->texture->PreLoad();
        }
        if (t->pool == D3DPOOL_MANAGED && context->texLevelSkip && !(t->flags & TEX_FULL_SIZE) &&
            (t->width > 4 || t->height > 4)) {
            uint32_t skip = GrTextureFirstLevel(context->texLevelSkip, t->flags & TEX_REDUCE_LESS, t->levels);
            t->levelSkip = skip;
            t->texture->SetLOD(skip);
        }
        if (d3dFormat && !(t->flags & TEX_RENDER_TARGET))
            Upload(context, t);
    }
    ComputeMemory(t);
    if (t->levelSkip > context->texLevelSkip)
        ++state->texReducedCount;
    state->texArray[id] = t;
    state->texList.Link(t);
    services.idMarkCreated(context->devIndex, DDI_ID_TEXTURE, id);
    return t;
}

void ReleaseD3d(DxTexture* t) {
    if (t->texture) {
        t->texture->Release();
        t->texture = nullptr;
    }
    if (t->m_bufferStaging) {
        t->m_bufferStaging->Release();
        t->m_bufferStaging = nullptr;
    }
}

void Destroy(DxTexture* t) {
    Dx9Context* context = t->m_context;
    Dx9TextureState* state = context->textures;
    ASSERT(t == state->texArray[t->m_textureId]);
    for (uint32_t i = 0; i < state->boundCount; ++i) {
        if (state->boundTextureIds[i] == t->m_textureId) {
            context->device->SetTexture(i, nullptr);
            state->boundTextureIds[i] = DDI_INVALID_ID;
        }
    }
    state->texArray[t->m_textureId] = nullptr;
    if (t->levelSkip > context->texLevelSkip)
        --state->texReducedCount;
    ReleaseD3d(t);
    t->link.Unlink();
    delete t;
}

// 1 when the skip changed.
uint32_t SetLevelSkip(DxTexture* t, uint32_t s) {
    Dx9Context* context = t->m_context;
    if (!t->texture || (t->flags & TEX_FULL_SIZE) || t->pool != D3DPOOL_MANAGED || (t->width <= 4 && t->height <= 4))
        return 0;
    s = std::min(s, t->levels ? t->levels - 1 : 0);
    if (s == t->levelSkip)
        return 0;
    bool wasReduced = t->levelSkip > context->texLevelSkip;
    t->texture->SetLOD(s);
    t->levelSkip = s;
    bool reduced = s > context->texLevelSkip;
    if (reduced && !wasReduced)
        ++context->textures->texReducedCount;
    else if (!reduced && wasReduced)
        --context->textures->texReducedCount;
    ComputeMemory(t);
    return 1;
}

HRESULT CheckFormat(Dx9Context* context, uint32_t usage, uint32_t format) {
    HRESULT result = Dx9BindGet()->CheckDeviceFormat(context->adapter.ordinal, D3DDEVTYPE_HAL,
                                                     context->displayMode.Format, usage, D3DRTYPE_TEXTURE, format);
    ASSERT((result == D3D_OK) || (result == D3DERR_NOTAVAILABLE));
    return result;
}

void ProbeFormats(Dx9Context* context) {
    Dx9TextureState* state = State(context);
    uint32_t depthFormat = context->depthFormat;
    IDirect3DSurface9* depth = nullptr;
    if (!FAILED(context->device->GetDepthStencilSurface(&depth)) && depth) {
        D3DSURFACE_DESC desc;
        if (!FAILED(depth->GetDesc(&desc)))
            depthFormat = desc.Format;
        depth->Release();
    }
    state->texSupported = 0;
    state->texSupportedRenderTargets = 0;
    context->adapter.caps &= ~(uint32_t)(DX9_CAP_RT_TEXTURES | DX9_CAP_RT_ALPHA_TEXTURES);
    for (uint32_t i = 0; i < DX9_FORMAT_COUNT; ++i) {
        uint32_t d3d = FORMAT_TABLE[i].d3d;
        if (!d3d)
            continue;
        if ((context->adapter.compatFlags & COMPAT_NO_32BIT_TEXTURES) && (i == 0 || i == 1 || i == 4))
            continue;
        if (i != FORMAT_INTZ && CheckFormat(context, 0, d3d) == D3D_OK)
            state->texSupported |= 1u << i;
        if (context->adapter.compatFlags & COMPAT_NO_RENDER_TARGETS)
            continue;
        if (i == FORMAT_INTZ) {
            if (CheckFormat(context, D3DUSAGE_DEPTHSTENCIL, d3d) == D3D_OK) {
                context->adapter.caps |= DX9_CAP_DEPTH_TEXTURES;
                state->texSupportedRenderTargets |= 1u << i;
            }
            continue;
        }
        if (CheckFormat(context, D3DUSAGE_RENDERTARGET, d3d) != D3D_OK)
            continue;
        HRESULT match = Dx9BindGet()->CheckDepthStencilMatch(context->adapter.ordinal, D3DDEVTYPE_HAL,
                                                              context->displayMode.Format, d3d, depthFormat);
        ASSERT((match == D3D_OK) || (match == D3DERR_NOTAVAILABLE));
        if (match != D3D_OK)
            continue;
        state->texSupportedRenderTargets |= 1u << i;
        context->adapter.caps |= DX9_CAP_RT_TEXTURES;
        if (FORMAT_TABLE[i].alpha)
            context->adapter.caps |= DX9_CAP_RT_ALPHA_TEXTURES;
    }
}

}  // namespace

void Dx9ReleaseTextures(Dx9Context* context, bool destroying) {
    Dx9TextureState* state = context->textures;
    if (!state)
        return;
    if (destroying) {
        while (DxTexture* t = state->texList.Head())
            Destroy(t);
        delete state;
        context->textures = nullptr;
        return;
    }
    state->boundCount = 0;
    for (DxTexture* t = state->texList.Head(); t; t = state->texList.Next(t))
        if (t->pool == D3DPOOL_DEFAULT)
            ReleaseD3d(t);
}

void Dx9RecreateTextures(Dx9Context* context) {
    ProbeFormats(context);
    Dx9TextureState* state = context->textures;
    std::vector<uint32_t> ids;
    std::vector<DxTexture*> lost;
    for (DxTexture* t = state->texList.Head(); t; t = state->texList.Next(t))
        if (!t->texture)
            lost.push_back(t);
    std::stable_sort(lost.begin(), lost.end(), [](const DxTexture* a, const DxTexture* b) {
        return GrTextureRecreatesBefore(a->flags & TEX_RENDER_TARGET, a->flags & TEX_PRIORITY, a->memory,
                                        b->flags & TEX_RENDER_TARGET, b->flags & TEX_PRIORITY, b->memory);
    });
    for (DxTexture* t : lost)
        ids.push_back(t->m_textureId);
    for (uint32_t id : ids) {
        Destroy(state->texArray[id]);
        Create(context, id);
    }
}

void Dx9SetTextureLevelSkip(Dx9Context* context, uint32_t skip) {
    if (skip == context->texLevelSkip)
        return;
    context->texLevelSkip = skip;
    Dx9TextureState* state = context->textures;
    if (!state)
        return;
    state->texReducedCount = 0;
    if (context->devLost)
        return;
    for (DxTexture* t = state->texList.Head(); t; t = state->texList.Next(t))
        SetLevelSkip(t, GrTextureFirstLevel(skip, t->flags & TEX_REDUCE_LESS, t->levels));
}

uint32_t Dx9GetTextureLevelSkip(const Dx9Context* context) {
    return context->texLevelSkip;
}

void Dx9BalanceTextureMemory(Dx9Context* context, uint32_t targetBytes) {
    Dx9TextureState* state = context->textures;
    uint64_t budget = context->vidMemBudget;
    if (!state || !budget || targetBytes >= budget * 7 / 8)
        return;
    uint64_t need = (uint64_t)targetBytes + context->usedTextureBytes;
    std::vector<DxTexture*> candidates;
    for (DxTexture* t = state->texList.Head(); t; t = state->texList.Next(t))
        if (t->frame == context->frameNumber && !(t->flags & (TEX_FULL_SIZE | TEX_ONE_LEVEL)) &&
            t->pool == D3DPOOL_MANAGED)
            candidates.push_back(t);
    if (budget < need) {
        state->texLastOverBudgetFrame = context->frameNumber;
        std::erase_if(candidates, [](const DxTexture* t) { return !t->levels || t->levelSkip >= t->levels - 1; });
        std::stable_sort(candidates.begin(), candidates.end(), [](const DxTexture* a, const DxTexture* b) {
            if (a->levelSkip != b->levelSkip)
                return a->levelSkip < b->levelSkip;
            return a->distance > b->distance;
        });
        uint32_t raised = 0;
        for (DxTexture* t : candidates) {
            if (budget >= need || raised >= MAX_RAISES)
                break;
            uint32_t before = t->memory;
            if (SetLevelSkip(t, t->levelSkip + 1)) {
                ++raised;
                need -= std::min<uint64_t>(need, before - t->memory);
            }
        }
        return;
    }
    if (state->texReducedCount && context->frameNumber - state->texLastOverBudgetFrame > RESTORE_QUIET_FRAMES &&
        need + RESTORE_MARGIN < budget) {
        std::erase_if(candidates, [context](const DxTexture* t) { return t->levelSkip <= context->texLevelSkip; });
        std::stable_sort(candidates.begin(), candidates.end(), [](const DxTexture* a, const DxTexture* b) {
            if (a->levelSkip != b->levelSkip)
                return a->levelSkip > b->levelSkip;
            return a->distance < b->distance;
        });
        for (DxTexture* t : candidates) {
            if (need + RESTORE_MARGIN >= budget)
                break;
            uint32_t before = t->memory;
            // The finer level's bytes: four times those of the current one, for a square step.
            uint64_t finer = need - before + (uint64_t)before * 4;
            if (finer + RESTORE_MARGIN < budget && SetLevelSkip(t, t->levelSkip - 1)) {
                need = need - before + t->memory;
                break;
            }
        }
    }
}

void Dx9TextureFreeId(Dx9Context* context, uint32_t textureId) {
    DxTexture* t = Find(context, textureId);
    if (!t)
        return;
    ASSERT(textureId != IDxDeviceGetRenderTarget(context));
    Destroy(t);
    ASSERT(!context->textures->texArray[textureId]);
}

void Dx9CreateTextures(Dx9Context* context, const void* record) {
    DdiCmdCreateTextures cmd = DdiRead<DdiCmdCreateTextures>(record);
    // The words follow the header; a count past the record is the front end's mistake.
    ASSERT(sizeof(cmd) + (uint64_t)cmd.wordCount * 4 <= cmd.hdr.size);
    Dx9TextureState* state = State(context);
    Grow(state, 32 * cmd.wordCount + 1);
    const uint8_t* words = (const uint8_t*)record + sizeof(cmd);
    for (uint32_t w = 0; w < cmd.wordCount; ++w) {
        uint32_t word = DdiRead<uint32_t>(words + 4 * w);
        for (int bit = 31; bit >= 0; --bit) {
            if (!(word >> bit & 1))
                continue;
            uint32_t id = 32 * w + (uint32_t)bit;
            DxTexture* t = state->texArray[id];
            if (!t)
                t = Create(context, id);
            MarkUsed(context, t);
            MoveToTail(context, t);
        }
    }
}

void Dx9UpdateTexture(Dx9Context* context, const void* record) {
    DdiCmdUpdateTexture cmd = DdiRead<DdiCmdUpdateTexture>(record);
    DxTexture* t = Find(context, cmd.textureId);
    if (!t || !t->texture || Dx9TextureD3dFormat(t->m_format) == 0)
        return;
    ASSERT(t->m_type == TEX_TYPE_2D);
    IDirect3DDevice9* device = context->device;
    IDirect3DTexture9* target = As2d(t);
    if (t->pool == D3DPOOL_DEFAULT) {
        if (!t->m_bufferStaging &&
            FAILED(device->CreateTexture(t->width, t->height, t->levels, 0, Dx9TextureD3dFormat(t->m_format),
                                         D3DPOOL_SYSTEMMEM, &t->m_bufferStaging))) {
            t->m_bufferStaging = nullptr;
            return;
        }
        target = t->m_bufferStaging;
    }
    uint32_t rect[4] = {cmd.change[0], cmd.change[1], std::min(cmd.change[2], t->width),
                        std::min(cmd.change[3], t->height)};
    if (rect[0] >= rect[2] || rect[1] >= rect[3])
        return;
    std::vector<void*> bits(t->levels);
    std::vector<uint32_t> pitches(t->levels);
    for (uint32_t level = 0; level < t->levels; ++level) {
        D3DLOCKED_RECT locked;
        DX9_CHECK(target->LockRect(level, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE));
        ASSERT(locked.pBits);
        bits[level] = locked.pBits;
        pitches[level] = (uint32_t)locked.Pitch;
    }
    uint32_t pos[2] = {rect[0], rect[1]};  // the levels are locked whole: the rectangle goes to its own place
    uint32_t dims[2] = {t->width, t->height};
    Dx9Services().textureBltRect(t->m_textureId, bits.data(), t->m_format, pos, dims, pitches.data(), rect, t->levels);
    for (uint32_t level = 0; level < t->levels; ++level)
        target->UnlockRect(level);
    RECT dirty = {(int32_t)rect[0], (int32_t)rect[1], (int32_t)rect[2], (int32_t)rect[3]};
    target->AddDirtyRect(&dirty);
    if (target != As2d(t))
        DX9_CHECK(device->UpdateTexture(target, t->texture));
}

void Dx9BindTextures(Dx9Context* context, uint32_t count, const uint32_t* textureIds, float distance) {
    uint32_t samplerCount = count;
    ASSERT(samplerCount <= SHADER_MAX_STAGES);
    Dx9TextureState* state = State(context);
    while (state->boundCount < count)
        state->boundTextureIds[state->boundCount++] = DDI_INVALID_ID;
    for (uint32_t i = state->boundCount; i-- > 0;) {
        if ((i >= count || textureIds[i] == DDI_INVALID_ID) && state->boundTextureIds[i] != DDI_INVALID_ID) {
            context->device->SetTexture(i, nullptr);
            state->boundTextureIds[i] = DDI_INVALID_ID;
        }
    }
    for (uint32_t index = count; index-- > 0;) {
        if (textureIds[index] == state->boundTextureIds[index])
            continue;
        ASSERT(textureIds[index] != DDI_INVALID_ID);
        Grow(state, textureIds[index] + 1);
        DxTexture* t = state->texArray[textureIds[index]];
        if (!t)
            t = Create(context, textureIds[index]);
        if (t->frame == context->frameNumber) {
            t->distance = std::min(t->distance, distance);
        } else {
            MarkUsed(context, t);
            t->distance = distance;
        }
        MoveToTail(context, t);
        if (t->texture)
            context->device->SetTexture(index, t->texture);
        state->boundTextureIds[index] = textureIds[index];
    }
}

void Dx9UnbindTextures(Dx9Context* context) {
    Dx9TextureState* state = context->textures;
    if (!state)
        return;
    for (uint32_t i = state->boundCount; i-- > 0;)
        if (state->boundTextureIds[i] != DDI_INVALID_ID)
            context->device->SetTexture(i, nullptr);
    state->boundCount = 0;
}

uint32_t Dx9TextureGetSurface(Dx9Context* context, uint32_t textureId, uint32_t flags, IDirect3DSurface9** surface,
                              uint32_t size[2]) {
    *surface = nullptr;
    size[0] = size[1] = 0;
    Dx9TextureState* state = State(context);
    Grow(state, textureId + 1);
    DxTexture* t = state->texArray[textureId];
    if (!t)
        t = Create(context, textureId);
    ASSERT(t);
    size[0] = t->width;
    size[1] = t->height;
    bool renderTarget = (t->flags & TEX_RENDER_TARGET) != 0;
    if ((flags & DX9_SURFACE_RENDER_TARGET) && !renderTarget)
        return DDI_RESULT_UNAVAILABLE;
    if (t->m_type != TEX_TYPE_2D || !t->texture)
        return DDI_RESULT_NO_MEMORY;
    IDirect3DSurface9* level0 = nullptr;
    DX9_CHECK(As2d(t)->GetSurfaceLevel(0, &level0));
    if (!(flags & DX9_SURFACE_READBACK) || !renderTarget) {
        *surface = level0;
        return DDI_RESULT_OK;
    }
    if (!t->m_bufferStaging &&
        FAILED(context->device->CreateTexture(t->width, t->height, 1, 0, Dx9TextureD3dFormat(t->m_format),
                                              D3DPOOL_SYSTEMMEM, &t->m_bufferStaging))) {
        t->m_bufferStaging = nullptr;
        level0->Release();
        return DDI_RESULT_NO_MEMORY;
    }
    IDirect3DSurface9* copy = nullptr;
    DX9_CHECK(t->m_bufferStaging->GetSurfaceLevel(0, &copy));
    HRESULT result = context->device->GetRenderTargetData(level0, copy);
    level0->Release();
    if (result == D3DERR_DRIVERINTERNALERROR) {
        context->needsRestore = 1;
        copy->Release();
        return DDI_RESULT_SKIPPED;
    }
    if (result == D3DERR_DEVICELOST || result == D3DERR_NOTAVAILABLE) {
        copy->Release();
        return result == D3DERR_DEVICELOST ? DDI_RESULT_DEVICE_LOST : DDI_RESULT_UNAVAILABLE;
    }
    DX9_CHECK(result);
    *surface = copy;
    return DDI_RESULT_OK;
}

uint32_t Dx9TextureSize(const Dx9Context* context, uint32_t textureId, uint32_t size[2]) {
    const DxTexture* t = Find(context, textureId);
    if (!t)
        return 0;
    size[0] = t->width;
    size[1] = t->height;
    return 1;
}

bool Dx9TextureGetInfo(const Dx9Context* context, uint32_t textureId, Dx9TextureInfo* info) {
    const DxTexture* t = Find(context, textureId);
    if (!t)
        return false;
    *info = {t->m_format, t->pool,     t->width,  t->height,          t->levels,
             t->flags,    t->levelSkip, t->memory, t->texture != nullptr, t->distance};
    return true;
}

uint32_t Dx9TextureSupported(const Dx9Context* context, bool renderTargets) {
    if (!context->textures)
        return 0;
    return renderTargets ? context->textures->texSupportedRenderTargets : context->textures->texSupported;
}
