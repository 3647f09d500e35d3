#include "Platform/D3d9/StandIn/D3d9StandInObjects.h"

#include <math.h>
#include <string.h>

namespace {

template <class T>
T* As(IUnknown* object) {
    return dynamic_cast<T*>(CStandInRoot::Object(object));
}

bool IsDisplayFormat(uint32_t format) {
    return format >= D3DFMT_A8R8G8B8 && format <= D3DFMT_A1R5G5B5;
}

bool MultiSampleOk(const D3d9StandInAdapter& adapter, uint32_t type, uint32_t quality) {
    if (type == D3DMULTISAMPLE_NONE)
        return quality == 0;
    return type <= D3DMULTISAMPLE_16_SAMPLES && adapter.multiSample[type].supported &&
           quality < adapter.multiSample[type].qualityLevels;
}

uint32_t VerticesOf(uint32_t primitiveType, uint32_t primitives) {
    if (!primitives)
        return 0;
    switch (primitiveType) {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    default:
        return primitives + 2;
    }
}

uint32_t DeclTypeSize(uint8_t type) {
    static const uint8_t SIZES[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < sizeof(SIZES) ? SIZES[type] : 0;
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return r;
}

// One ARGB colour in the bytes of a target format; false for formats Clear leaves alone.
bool PackColor(uint32_t format, uint32_t color, uint8_t* bytes, uint32_t* size) {
    uint32_t a = color >> 24, r = color >> 16 & 0xFF, g = color >> 8 & 0xFF, b = color & 0xFF;
    uint32_t value;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        value = color;
        *size = 4;
        break;
    case D3DFMT_R8G8B8:
        value = color & 0xFFFFFF;
        *size = 3;
        break;
    case D3DFMT_R5G6B5:
        value = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        *size = 2;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        value = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        *size = 2;
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        value = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
        *size = 2;
        break;
    default:
        return false;
    }
    memcpy(bytes, &value, *size);
    return true;
}

}  // namespace

bool StandInCheckParams(const D3d9StandInAdapter& adapter, D3DPRESENT_PARAMETERS* params) {
    if (params->SwapEffect < D3DSWAPEFFECT_DISCARD || params->SwapEffect > D3DSWAPEFFECT_COPY)
        return false;
    if (params->BackBufferCount > 3)
        return false;
    if (!params->BackBufferCount)
        params->BackBufferCount = 1;
    if (!MultiSampleOk(adapter, params->MultiSampleType, params->MultiSampleQuality))
        return false;
    // A multisampled back buffer is discarded at each present and cannot be locked.
    if (params->MultiSampleType &&
        (params->SwapEffect != D3DSWAPEFFECT_DISCARD || (params->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
        return false;
    uint32_t interval = params->PresentationInterval;
    if (params->Windowed) {
        // This stand-in has no window to take a size from.
        if (!params->BackBufferWidth || !params->BackBufferHeight || params->FullScreen_RefreshRateInHz)
            return false;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return false;
        if (params->BackBufferFormat == D3DFMT_UNKNOWN)
            params->BackBufferFormat = adapter.desktop.Format;
        else if (FAILED(StandInCheckFormat(adapter, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, params->BackBufferFormat)))
            return false;
    } else {
        if (!IsDisplayFormat(params->BackBufferFormat))
            return false;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != D3DPRESENT_INTERVAL_IMMEDIATE && interval != 2 && interval != 4 && interval != 8)
            return false;
        bool found = false;
        for (const D3DDISPLAYMODE& mode : adapter.modes)
            found |= mode.Width == params->BackBufferWidth && mode.Height == params->BackBufferHeight &&
                     (!params->FullScreen_RefreshRateInHz || mode.RefreshRate == params->FullScreen_RefreshRateInHz);
        if (!found)
            return false;
    }
    if (params->EnableAutoDepthStencil) {
        StandInFormatInfo info;
        uint32_t depth = params->AutoDepthStencilFormat;
        if (!StandInGetFormat(depth, &info) || !info.depth ||
            FAILED(StandInCheckFormat(adapter, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)))
            return false;
        if (adapter.checkDepthStencil && FAILED(adapter.checkDepthStencil(params->BackBufferFormat, depth)))
            return false;
    }
    return true;
}

CStandInDevice::CStandInDevice(CStandInRoot* root, std::string name, uint32_t adapter, uint32_t deviceType,
                               void* focusWindow, uint32_t behavior)
    : CStandInObject(root, std::move(name)), m_state() {
    m_state.adapter = adapter;
    m_state.deviceType = deviceType;
    m_state.focusWindow = focusWindow;
    m_state.behavior = behavior;
    for (unsigned i = 0; i < 256; ++i)
        m_state.gammaRamp.red[i] = m_state.gammaRamp.green[i] = m_state.gammaRamp.blue[i] = (uint16_t)(i * 257);
}

const D3d9StandInAdapter& CStandInDevice::Adapter() const {
    return m_root->m_config.adapters[m_state.adapter];
}

uint32_t CStandInDevice::VertexConstantLimit() const {
    return m_state.behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING ? Adapter().caps.MaxVertexShaderConst : 8192;
}

uint32_t CStandInDevice::PixelConstantLimit() const {
    uint32_t version = Adapter().caps.PixelShaderVersion;
    return version >= D3DPS_VERSION(3, 0) ? 224 : version >= D3DPS_VERSION(2, 0) ? 32 : 8;
}

void CStandInDevice::Start(const D3DPRESENT_PARAMETERS& params) {
    D3d9StandInDeviceState& s = m_state;
    s.params = params;
    D3DSURFACE_DESC back = {params.BackBufferFormat,       D3DRTYPE_SURFACE,      D3DUSAGE_RENDERTARGET,
                            D3DPOOL_DEFAULT,               params.MultiSampleType, params.MultiSampleQuality,
                            params.BackBufferWidth,        params.BackBufferHeight};
    bool lockable = params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (!m_backBuffer) {
        m_backBuffer = m_root->MakeNamed<CStandInSurface>(m_name + ".backbuffer", this, back, lockable);
        m_backBuffer->m_refs = 0;
        m_backBuffer->m_container = this;
    } else {
        m_backBuffer->Reshape(back);
        m_backBuffer->m_lockable = lockable;
    }
    if (params.EnableAutoDepthStencil) {
        D3DSURFACE_DESC depth = back;
        depth.Format = params.AutoDepthStencilFormat;
        depth.Usage = D3DUSAGE_DEPTHSTENCIL;
        if (!m_autoDepth) {
            m_autoDepth = m_root->MakeNamed<CStandInSurface>(m_name + ".depth", this, depth, false);
            m_autoDepth->m_refs = 0;
            m_autoDepth->m_container = this;
        } else {
            m_autoDepth->Reshape(depth);
        }
    }
    s.dialogBoxMode = false;
    s.inScene = false;
    s.lost = false;
    s.renderStates.clear();
    for (auto& states : s.samplerStates)
        states.clear();
    for (auto& states : s.stageStates)
        states.clear();
    for (IDirect3DBaseTexture9*& texture : s.textures)
        texture = nullptr;
    s.stream0 = D3d9StandInStream{nullptr, 0, 0};
    s.indices = nullptr;
    s.fvf = 0;
    s.declaration = nullptr;
    s.vertexShader = nullptr;
    s.pixelShader = nullptr;
    s.vertexConstants.assign((size_t)VertexConstantLimit() * 4, 0.0f);
    s.pixelConstants.assign((size_t)PixelConstantLimit() * 4, 0.0f);
    s.viewport = D3DVIEWPORT9{0, 0, params.BackBufferWidth, params.BackBufferHeight, 0.0f, 1.0f};
    s.clipPlanes.clear();
    s.material = D3DMATERIAL9{};
    s.backBuffer = m_backBuffer;
    s.autoDepthStencil = params.EnableAutoDepthStencil ? m_autoDepth : nullptr;
    s.renderTarget = m_backBuffer;
    s.depthStencil = s.autoDepthStencil;
}

HRESULT CStandInDevice::TestCooperativeLevel() {
    CStandInCall call(this, "TestCooperativeLevel");
    if (call.Injected())
        return call.Result();
    return call.Done(m_state.lost ? D3DERR_DEVICENOTRESET : D3D_OK);
}

HRESULT CStandInDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    CStandInCall call(this, "Reset", "%s", params ? "" : "null");
    if (params) {
        D3DPRESENT_PARAMETERS shown = *params;
        call.Append(StandInFormat("%ux%u fmt %u count %u ms %u q %u swap %u windowed %u depth %u fmt %u flags 0x%x "
                                  "hz %u interval 0x%x",
                                  shown.BackBufferWidth, shown.BackBufferHeight, shown.BackBufferFormat,
                                  shown.BackBufferCount, shown.MultiSampleType, shown.MultiSampleQuality,
                                  shown.SwapEffect, shown.Windowed, shown.EnableAutoDepthStencil,
                                  shown.AutoDepthStencilFormat, shown.Flags, shown.FullScreen_RefreshRateInHz,
                                  shown.PresentationInterval));
    }
    // A failed reset leaves the device lost until one succeeds.
    if (call.Injected()) {
        if (FAILED(call.Result()))
            m_state.lost = true;
        return call.Result();
    }
    if (!params)
        return call.Done(D3DERR_INVALIDCALL);
    // Everything in the default pool must be released first, the back buffer's and the
    // depth surface's references too.
    bool held = (m_backBuffer && m_backBuffer->m_refs) || (m_autoDepth && m_autoDepth->m_refs);
    for (const std::unique_ptr<CStandInObject>& object : m_root->m_objects) {
        if (!object->m_refs || object->m_container)
            continue;
        if (CStandInSurface* surface = dynamic_cast<CStandInSurface*>(object.get()))
            held |= surface->m_device == this && surface->m_desc.Pool == D3DPOOL_DEFAULT;
        else if (CStandInTextureBase* texture = dynamic_cast<CStandInTextureBase*>(object.get()))
            held |= texture->m_device == this && texture->m_pool == D3DPOOL_DEFAULT;
        else if (CStandInBuffer* buffer = dynamic_cast<CStandInBuffer*>(object.get()))
            held |= buffer->m_device == this && buffer->m_pool == D3DPOOL_DEFAULT;
    }
    D3DPRESENT_PARAMETERS checked = *params;
    if (held || !StandInCheckParams(Adapter(), &checked)) {
        m_state.lost = true;
        return call.Done(D3DERR_INVALIDCALL);
    }
    *params = checked;
    Start(checked);
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::Present(const RECT* source, const RECT* dest, void* window, const void* dirtyRegion) {
    CStandInCall call(this, "Present", "%s, %s, %s, %s", StandInRect(source).c_str(), StandInRect(dest).c_str(),
                      window ? "window" : "null", dirtyRegion ? "region" : "null");
    if (call.Injected()) {
        if (call.Result() == D3DERR_DEVICELOST)
            m_state.lost = true;
        return call.Result();
    }
    if (m_state.inScene)
        return call.Done(D3DERR_INVALIDCALL);
    if (m_state.lost)
        return call.Done(D3DERR_DEVICELOST);
    ++m_state.presents;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, IDirect3DSurface9** surface) {
    CStandInCall call(this, "GetBackBuffer", "%u, %u, %u", swapChain, index, type);
    if (call.Injected())
        return call.Result();
    if (swapChain || index || type != D3DBACKBUFFER_TYPE_MONO || !surface)
        return call.Done(D3DERR_INVALIDCALL);
    ++m_backBuffer->m_refs;
    *surface = m_backBuffer;
    return call.Done(D3D_OK, m_backBuffer);
}

HRESULT CStandInDevice::GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) {
    CStandInCall call(this, "GetDisplayMode", "%u", swapChain);
    if (call.Injected())
        return call.Result();
    if (swapChain || !mode)
        return call.Done(D3DERR_INVALIDCALL);
    const D3DPRESENT_PARAMETERS& p = m_state.params;
    if (p.Windowed) {
        *mode = Adapter().desktop;
    } else {
        *mode = D3DDISPLAYMODE{p.BackBufferWidth, p.BackBufferHeight, p.FullScreen_RefreshRateInHz, p.BackBufferFormat};
        for (const D3DDISPLAYMODE& m : Adapter().modes)
            if (!mode->RefreshRate && m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight)
                mode->RefreshRate = m.RefreshRate;
    }
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetDialogBoxMode(uint32_t enable) {
    CStandInCall call(this, "SetDialogBoxMode", "%u", enable);
    if (call.Injected())
        return call.Result();
    // Dialogs over a full-screen device need a lockable back buffer.
    if (enable && (m_state.params.Windowed || !(m_state.params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
        return call.Done(D3DERR_INVALIDCALL);
    m_state.dialogBoxMode = enable != 0;
    return call.Done(D3D_OK);
}

void CStandInDevice::GetGammaRamp(uint32_t swapChain, D3DGAMMARAMP* ramp) {
    CStandInCall call(this, "GetGammaRamp", "%u", swapChain);
    if (ramp && !swapChain)
        *ramp = m_state.gammaRamp;
}

void CStandInDevice::SetGammaRamp(uint32_t swapChain, uint32_t flags, const D3DGAMMARAMP* ramp) {
    CStandInCall call(this, "SetGammaRamp", "%u, 0x%x", swapChain, flags);
    if (ramp && !swapChain)
        m_state.gammaRamp = *ramp;
}

HRESULT CStandInDevice::EvictManagedResources() {
    CStandInCall call(this, "EvictManagedResources");
    if (call.Injected())
        return call.Result();
    return call.Done(D3D_OK);
}

// Resources.

HRESULT CStandInDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      uint32_t format, uint32_t pool, IDirect3DTexture9** texture) {
    CStandInCall call(this, "CreateTexture", "%u, %u, %u, 0x%x, %u, %u", width, height, levels, usage, format, pool);
    if (call.Injected())
        return call.Result();
    if (!texture || !width || !height || pool > D3DPOOL_SYSTEMMEM)
        return call.Done(D3DERR_INVALIDCALL);
    *texture = nullptr;
    uint32_t targetUsage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
    if ((targetUsage && pool != D3DPOOL_DEFAULT) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return call.Done(D3DERR_INVALIDCALL);
    if (FAILED(StandInCheckFormat(Adapter(), targetUsage, D3DRTYPE_TEXTURE, format)))
        return call.Done(D3DERR_INVALIDCALL);
    uint32_t size = width > height ? width : height, full = 1;
    while (size >>= 1)
        ++full;
    if (levels > full)
        return call.Done(D3DERR_INVALIDCALL);
    const D3DCAPS9& caps = Adapter().caps;
    bool pow2 = !(width & (width - 1)) && !(height & (height - 1));
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !pow2 &&
        (!(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || levels != 1))
        return call.Done(D3DERR_INVALIDCALL);
    CStandInTexture* made =
        m_root->Make<CStandInTexture>("texture", this, false, width, height, levels, usage, format, pool);
    *texture = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                          uint32_t pool, IDirect3DCubeTexture9** texture) {
    CStandInCall call(this, "CreateCubeTexture", "%u, %u, 0x%x, %u, %u", edge, levels, usage, format, pool);
    if (call.Injected())
        return call.Result();
    if (!texture || !edge || pool > D3DPOOL_SYSTEMMEM)
        return call.Done(D3DERR_INVALIDCALL);
    *texture = nullptr;
    uint32_t targetUsage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
    if ((targetUsage && pool != D3DPOOL_DEFAULT) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return call.Done(D3DERR_INVALIDCALL);
    if (FAILED(StandInCheckFormat(Adapter(), targetUsage, D3DRTYPE_CUBETEXTURE, format)))
        return call.Done(D3DERR_INVALIDCALL);
    uint32_t size = edge, full = 1;
    while (size >>= 1)
        ++full;
    if (levels > full)
        return call.Done(D3DERR_INVALIDCALL);
    CStandInCubeTexture* made =
        m_root->Make<CStandInCubeTexture>("cube", this, true, edge, edge, levels, usage, format, pool);
    *texture = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                           IDirect3DVertexBuffer9** buffer) {
    CStandInCall call(this, "CreateVertexBuffer", "%u, 0x%x, 0x%x, %u", length, usage, fvf, pool);
    if (call.Injected())
        return call.Result();
    if (!buffer || !length || pool > D3DPOOL_SYSTEMMEM || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return call.Done(D3DERR_INVALIDCALL);
    *buffer = nullptr;
    if (fvf && (!StandInFvfSize(fvf) || length < StandInFvfSize(fvf)))
        return call.Done(D3DERR_INVALIDCALL);
    CStandInVertexBuffer* made = m_root->Make<CStandInVertexBuffer>("vb", this, length, usage, fvf, pool);
    *buffer = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                          IDirect3DIndexBuffer9** buffer) {
    CStandInCall call(this, "CreateIndexBuffer", "%u, 0x%x, %u, %u", length, usage, format, pool);
    if (call.Injected())
        return call.Result();
    if (!buffer || !length || pool > D3DPOOL_SYSTEMMEM || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return call.Done(D3DERR_INVALIDCALL);
    CStandInIndexBuffer* made = m_root->Make<CStandInIndexBuffer>("ib", this, length, usage, format, pool);
    *buffer = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                           uint32_t multiSampleQuality, uint32_t lockable,
                                           IDirect3DSurface9** surface) {
    CStandInCall call(this, "CreateRenderTarget", "%u, %u, %u, %u, %u, %u", width, height, format, multiSample,
                      multiSampleQuality, lockable);
    if (call.Injected())
        return call.Result();
    if (!surface || !width || !height || !MultiSampleOk(Adapter(), multiSample, multiSampleQuality) ||
        (lockable && multiSample) ||
        FAILED(StandInCheckFormat(Adapter(), D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, format)))
        return call.Done(D3DERR_INVALIDCALL);
    D3DSURFACE_DESC desc = {format,      D3DRTYPE_SURFACE,   D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                            multiSample, multiSampleQuality, width,                 height};
    CStandInSurface* made = m_root->Make<CStandInSurface>("surface", this, desc, lockable != 0);
    *surface = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                  uint32_t multiSample, uint32_t multiSampleQuality, uint32_t discard,
                                                  IDirect3DSurface9** surface) {
    CStandInCall call(this, "CreateDepthStencilSurface", "%u, %u, %u, %u, %u, %u", width, height, format, multiSample,
                      multiSampleQuality, discard);
    if (call.Injected())
        return call.Result();
    StandInFormatInfo info;
    if (!surface || !width || !height || !StandInGetFormat(format, &info) || !info.depth ||
        !MultiSampleOk(Adapter(), multiSample, multiSampleQuality) ||
        FAILED(StandInCheckFormat(Adapter(), D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format)))
        return call.Done(D3DERR_INVALIDCALL);
    D3DSURFACE_DESC desc = {format,      D3DRTYPE_SURFACE,   D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                            multiSample, multiSampleQuality, width,                 height};
    CStandInSurface* made = m_root->Make<CStandInSurface>("surface", this, desc, format == D3DFMT_D16_LOCKABLE);
    *surface = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                                    IDirect3DSurface9** surface) {
    CStandInCall call(this, "CreateOffscreenPlainSurface", "%u, %u, %u, %u", width, height, format, pool);
    if (call.Injected())
        return call.Result();
    StandInFormatInfo info;
    if (!surface || !width || !height || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM) ||
        !StandInGetFormat(format, &info) || info.depth ||
        FAILED(StandInCheckFormat(Adapter(), 0, D3DRTYPE_SURFACE, format)))
        return call.Done(D3DERR_INVALIDCALL);
    D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, 0, pool, 0, 0, width, height};
    CStandInSurface* made = m_root->Make<CStandInSurface>("surface", this, desc, true);
    *surface = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
    CStandInCall call(this, "UpdateTexture", "%s, %s", m_root->NameOf(source).c_str(), m_root->NameOf(dest).c_str());
    if (call.Injected())
        return call.Result();
    CStandInTextureBase* from = As<CStandInTextureBase>(source);
    CStandInTextureBase* to = As<CStandInTextureBase>(dest);
    // From system memory into the default pool, between textures of one kind and format.
    if (!from || !to || from->m_pool != D3DPOOL_SYSTEMMEM || to->m_pool != D3DPOOL_DEFAULT ||
        from->m_cube != to->m_cube || from->m_format != to->m_format || from->AnyLocked() || to->AnyLocked())
        return call.Done(D3DERR_INVALIDCALL);
    uint32_t first = 0;
    while (first < from->LevelCount() && (from->m_faces[0][first]->m_desc.Width != to->m_faces[0][0]->m_desc.Width ||
                                          from->m_faces[0][first]->m_desc.Height != to->m_faces[0][0]->m_desc.Height))
        ++first;
    if (first == from->LevelCount() || from->LevelCount() - first < to->LevelCount())
        return call.Done(D3DERR_INVALIDCALL);
    for (unsigned face = 0; face < (to->m_cube ? 6u : 1u); ++face)
        for (uint32_t level = 0; level < to->LevelCount(); ++level)
            to->m_faces[face][level]->m_bits = from->m_faces[face][first + level]->m_bits;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
    CStandInCall call(this, "GetRenderTargetData", "%s, %s", m_root->NameOf(renderTarget).c_str(),
                      m_root->NameOf(dest).c_str());
    if (call.Injected())
        return call.Result();
    CStandInSurface* from = As<CStandInSurface>(renderTarget);
    CStandInSurface* to = As<CStandInSurface>(dest);
    if (!from || !to || !(from->m_desc.Usage & D3DUSAGE_RENDERTARGET) || from->m_desc.MultiSampleType ||
        to->m_desc.Pool != D3DPOOL_SYSTEMMEM || from->m_desc.Width != to->m_desc.Width ||
        from->m_desc.Height != to->m_desc.Height || from->m_desc.Format != to->m_desc.Format || from->m_locked ||
        to->m_locked)
        return call.Done(D3DERR_INVALIDCALL);
    to->m_bits = from->m_bits;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                    const RECT* destRect, uint32_t filter) {
    CStandInCall call(this, "StretchRect", "%s, %s, %s, %s, %u", m_root->NameOf(source).c_str(),
                      StandInRect(sourceRect).c_str(), m_root->NameOf(dest).c_str(), StandInRect(destRect).c_str(),
                      filter);
    if (call.Injected())
        return call.Result();
    CStandInSurface* from = As<CStandInSurface>(source);
    CStandInSurface* to = As<CStandInSurface>(dest);
    StandInFormatInfo fromInfo, toInfo;
    if (!from || !to || from == to || from->m_desc.Pool != D3DPOOL_DEFAULT || to->m_desc.Pool != D3DPOOL_DEFAULT ||
        !StandInGetFormat(from->m_desc.Format, &fromInfo) || !StandInGetFormat(to->m_desc.Format, &toInfo) ||
        fromInfo.depth || toInfo.depth || (to->m_desc.Usage && !(to->m_desc.Usage & D3DUSAGE_RENDERTARGET)) ||
        from->m_locked || to->m_locked || filter > D3DTEXF_LINEAR)
        return call.Done(D3DERR_INVALIDCALL);
    RECT fromWhole = {0, 0, (int32_t)from->m_desc.Width, (int32_t)from->m_desc.Height};
    RECT toWhole = {0, 0, (int32_t)to->m_desc.Width, (int32_t)to->m_desc.Height};
    RECT s = sourceRect ? *sourceRect : fromWhole, d = destRect ? *destRect : toWhole;
    auto inside = [](const RECT& r, const RECT& whole) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= whole.right &&
               r.bottom <= whole.bottom;
    };
    if (!inside(s, fromWhole) || !inside(d, toWhole))
        return call.Done(D3DERR_INVALIDCALL);
    // No format conversion and no filtering here: the nearest source pixel of one format.
    if (from->m_desc.Format == to->m_desc.Format && !fromInfo.blockBytes) {
        uint32_t bytes = fromInfo.bits / 8;
        int32_t sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
        for (int32_t y = 0; y < dh; ++y) {
            int32_t sy = s.top + (int32_t)((int64_t)y * sh / dh);
            for (int32_t x = 0; x < dw; ++x) {
                int32_t sx = s.left + (int32_t)((int64_t)x * sw / dw);
                memcpy(&to->m_bits[(size_t)(d.top + y) * to->m_pitch + (size_t)(d.left + x) * bytes],
                       &from->m_bits[(size_t)sy * from->m_pitch + (size_t)sx * bytes], bytes);
            }
        }
    }
    return call.Done(D3D_OK);
}

// Targets and scenes.

HRESULT CStandInDevice::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) {
    CStandInCall call(this, "SetRenderTarget", "%u, %s", index, m_root->NameOf(surface).c_str());
    if (call.Injected())
        return call.Result();
    CStandInSurface* target = As<CStandInSurface>(surface);
    if (index || !target || !(target->m_desc.Usage & D3DUSAGE_RENDERTARGET))
        return call.Done(D3DERR_INVALIDCALL);
    m_state.renderTarget = target;
    m_state.viewport = D3DVIEWPORT9{0, 0, target->m_desc.Width, target->m_desc.Height, 0.0f, 1.0f};
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    CStandInCall call(this, "SetDepthStencilSurface", "%s", m_root->NameOf(surface).c_str());
    if (call.Injected())
        return call.Result();
    CStandInSurface* depth = As<CStandInSurface>(surface);
    if (surface && (!depth || !(depth->m_desc.Usage & D3DUSAGE_DEPTHSTENCIL)))
        return call.Done(D3DERR_INVALIDCALL);
    m_state.depthStencil = depth;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    CStandInCall call(this, "GetDepthStencilSurface");
    if (call.Injected())
        return call.Result();
    if (!surface)
        return call.Done(D3DERR_INVALIDCALL);
    *surface = nullptr;
    CStandInSurface* depth = As<CStandInSurface>(m_state.depthStencil);
    if (!depth)
        return call.Done(D3DERR_NOTFOUND);
    ++depth->m_refs;
    *surface = depth;
    return call.Done(D3D_OK, depth);
}

HRESULT CStandInDevice::BeginScene() {
    CStandInCall call(this, "BeginScene");
    if (call.Injected())
        return call.Result();
    if (m_state.inScene)
        return call.Done(D3DERR_INVALIDCALL);
    m_state.inScene = true;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::EndScene() {
    CStandInCall call(this, "EndScene");
    if (call.Injected())
        return call.Result();
    if (!m_state.inScene)
        return call.Done(D3DERR_INVALIDCALL);
    m_state.inScene = false;
    return call.Done(D3D_OK);
}

void CStandInDevice::FillTarget(CStandInSurface* surface, const RECT& rect, uint32_t color) {
    uint8_t packed[4];
    uint32_t size;
    if (!PackColor(surface->m_desc.Format, color, packed, &size))
        return;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            memcpy(&surface->m_bits[(size_t)y * surface->m_pitch + (size_t)x * size], packed, size);
}

void CStandInDevice::FillDepth(CStandInSurface* surface, const RECT& rect, uint32_t flags, float z,
                               uint32_t stencil) {
    uint32_t format = surface->m_desc.Format;
    uint32_t bytes = format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE ? 2 : 4;
    double clamped = z < 0.0f ? 0.0 : z > 1.0f ? 1.0 : z;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            uint8_t* p = &surface->m_bits[(size_t)y * surface->m_pitch + (size_t)x * bytes];
            if (bytes == 2) {
                uint16_t value = (uint16_t)lround(clamped * 0xFFFF);
                memcpy(p, &value, 2);
                continue;
            }
            uint32_t value;
            memcpy(&value, p, 4);
            if (format == D3DFMT_D32) {
                value = (uint32_t)llround(clamped * 0xFFFFFFFFu);
            } else {
                // 24 bits of depth over 8 of stencil.
                if (flags & D3DCLEAR_ZBUFFER)
                    value = (value & 0xFF) | (uint32_t)lround(clamped * 0xFFFFFF) << 8;
                if (flags & D3DCLEAR_STENCIL)
                    value = (value & ~0xFFu) | (stencil & 0xFF);
            }
            memcpy(p, &value, 4);
        }
}

HRESULT CStandInDevice::Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t color, float z,
                              uint32_t stencil) {
    std::string shown = rects ? "" : "null";
    for (uint32_t i = 0; rects && i < count && i < 8; ++i)
        shown += (i ? " " : "") + StandInRect(&rects[i]);
    CStandInCall call(this, "Clear", "%u, %s, 0x%x, 0x%08x, %g, %u", count, shown.c_str(), flags, color, z, stencil);
    if (call.Injected())
        return call.Result();
    CStandInSurface* target = As<CStandInSurface>(m_state.renderTarget);
    CStandInSurface* depth = As<CStandInSurface>(m_state.depthStencil);
    if ((count && !rects) || !flags || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return call.Done(D3DERR_INVALIDCALL);
    StandInFormatInfo depthInfo{};
    if (depth)
        StandInGetFormat(depth->m_desc.Format, &depthInfo);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth)
        return call.Done(D3DERR_INVALIDCALL);
    if ((flags & D3DCLEAR_STENCIL) && !depthInfo.stencil)
        return call.Done(D3DERR_INVALIDCALL);
    const D3DVIEWPORT9& vp = m_state.viewport;
    RECT viewport = {(int32_t)vp.X, (int32_t)vp.Y, (int32_t)(vp.X + vp.Width), (int32_t)(vp.Y + vp.Height)};
    std::vector<RECT> regions;
    if (!count)
        regions.push_back(viewport);
    for (uint32_t i = 0; i < count; ++i)
        regions.push_back(Intersect(viewport, rects[i]));
    for (const RECT& region : regions) {
        if ((flags & D3DCLEAR_TARGET) && target) {
            RECT whole = {0, 0, (int32_t)target->m_desc.Width, (int32_t)target->m_desc.Height};
            FillTarget(target, Intersect(region, whole), color);
        }
        if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
            RECT whole = {0, 0, (int32_t)depth->m_desc.Width, (int32_t)depth->m_desc.Height};
            FillDepth(depth, Intersect(region, whole), flags, z, stencil);
        }
    }
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    CStandInCall call(this, "SetViewport", "%s", "");
    if (viewport)
        call.Append(StandInFormat("%u, %u, %u, %u, %g, %g", viewport->X, viewport->Y, viewport->Width,
                                  viewport->Height, viewport->MinZ, viewport->MaxZ));
    if (call.Injected())
        return call.Result();
    CStandInSurface* target = As<CStandInSurface>(m_state.renderTarget);
    if (!viewport || !target || (uint64_t)viewport->X + viewport->Width > target->m_desc.Width ||
        (uint64_t)viewport->Y + viewport->Height > target->m_desc.Height || !(viewport->MinZ >= 0.0f) ||
        !(viewport->MaxZ <= 1.0f) || viewport->MinZ > viewport->MaxZ)
        return call.Done(D3DERR_INVALIDCALL);
    m_state.viewport = *viewport;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetMaterial(const D3DMATERIAL9* material) {
    CStandInCall call(this, "SetMaterial", "%s", "");
    if (material) {
        const D3DMATERIAL9& m = *material;
        call.Append(StandInFormat("diffuse %g %g %g %g, ambient %g %g %g %g, specular %g %g %g %g, emissive %g %g %g "
                                  "%g, power %g",
                                  m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a, m.Ambient.r, m.Ambient.g,
                                  m.Ambient.b, m.Ambient.a, m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a,
                                  m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a, m.Power));
    }
    if (call.Injected())
        return call.Result();
    if (!material)
        return call.Done(D3DERR_INVALIDCALL);
    m_state.material = *material;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetClipPlane(uint32_t index, const float* plane) {
    CStandInCall call(this, "SetClipPlane", "%u", index);
    if (plane)
        call.Append(StandInFormat(", %g, %g, %g, %g", plane[0], plane[1], plane[2], plane[3]));
    if (call.Injected())
        return call.Result();
    if (!plane || index >= Adapter().caps.MaxUserClipPlanes)
        return call.Done(D3DERR_INVALIDCALL);
    m_state.clipPlanes[index] = std::vector<float>(plane, plane + 4);
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetRenderState(uint32_t state, uint32_t value) {
    CStandInCall call(this, "SetRenderState", "%u, %u", state, value);
    if (call.Injected())
        return call.Result();
    if (state >= 256)
        return call.Done(D3DERR_INVALIDCALL);
    m_state.renderStates[state] = value;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) {
    CStandInCall call(this, "SetTexture", "%u, %s", stage, m_root->NameOf(texture).c_str());
    if (call.Injected())
        return call.Result();
    if (stage >= 16 || (texture && !As<CStandInTextureBase>(texture)))
        return call.Done(D3DERR_INVALIDCALL);
    m_state.textures[stage] = texture;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    CStandInCall call(this, "SetTextureStageState", "%u, %u, %u", stage, type, value);
    if (call.Injected())
        return call.Result();
    if (stage >= 8 || !type || type > 32)
        return call.Done(D3DERR_INVALIDCALL);
    m_state.stageStates[stage][type] = value;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    CStandInCall call(this, "SetSamplerState", "%u, %u, %u", sampler, type, value);
    if (call.Injected())
        return call.Result();
    if (sampler >= 16 || !type || type > 13)
        return call.Done(D3DERR_INVALIDCALL);
    m_state.samplerStates[sampler][type] = value;
    return call.Done(D3D_OK);
}

// Drawing.

HRESULT CStandInDevice::CheckTargets() const {
    CStandInSurface* target = As<CStandInSurface>(m_state.renderTarget);
    CStandInSurface* depth = As<CStandInSurface>(m_state.depthStencil);
    if (!target)
        return D3DERR_INVALIDCALL;
    // A depth surface must cover the target and sample as it does.
    if (depth && (depth->m_desc.Width < target->m_desc.Width || depth->m_desc.Height < target->m_desc.Height ||
                  depth->m_desc.MultiSampleType != target->m_desc.MultiSampleType ||
                  depth->m_desc.MultiSampleQuality != target->m_desc.MultiSampleQuality))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT CStandInDevice::CheckTextures() const {
    for (IDirect3DBaseTexture9* texture : m_state.textures) {
        CStandInTextureBase* bound = As<CStandInTextureBase>(texture);
        if (bound && (bound->m_pool == D3DPOOL_SYSTEMMEM || bound->AnyLocked()))
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT CStandInDevice::CheckDraw(uint32_t primitiveType, uint32_t primitiveCount, uint32_t* vertices) const {
    if (!m_state.inScene || primitiveType < D3DPT_POINTLIST || primitiveType > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    if (!m_state.fvf && !m_state.declaration)
        return D3DERR_INVALIDCALL;
    if (FAILED(CheckTargets()) || FAILED(CheckTextures()))
        return D3DERR_INVALIDCALL;
    *vertices = VerticesOf(primitiveType, primitiveCount);
    return D3D_OK;
}

// The vertex size the current format describes.
static uint32_t FormatStride(const D3d9StandInDeviceState& state) {
    if (state.declaration)
        return As<CStandInDeclaration>(state.declaration)->m_stride0;
    return StandInFvfSize(state.fvf);
}

HRESULT CStandInDevice::DrawPrimitive(uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount) {
    CStandInCall call(this, "DrawPrimitive", "%u, %u, %u", primitiveType, startVertex, primitiveCount);
    if (call.Injected())
        return call.Result();
    uint32_t vertices;
    if (FAILED(CheckDraw(primitiveType, primitiveCount, &vertices)))
        return call.Done(D3DERR_INVALIDCALL);
    const D3d9StandInStream& stream = m_state.stream0;
    CStandInVertexBuffer* buffer = As<CStandInVertexBuffer>(stream.buffer);
    if (!buffer || buffer->m_locks || stream.stride != FormatStride(m_state) ||
        stream.offset + ((uint64_t)startVertex + vertices) * stream.stride > buffer->m_bytes.size())
        return call.Done(D3DERR_INVALIDCALL);
    ++m_state.drawCalls;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::DrawIndexedPrimitive(uint32_t primitiveType, int32_t baseVertex, uint32_t minIndex,
                                             uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) {
    CStandInCall call(this, "DrawIndexedPrimitive", "%u, %d, %u, %u, %u, %u", primitiveType, baseVertex, minIndex,
                      vertexCount, startIndex, primitiveCount);
    if (call.Injected())
        return call.Result();
    uint32_t indexCount;
    if (FAILED(CheckDraw(primitiveType, primitiveCount, &indexCount)))
        return call.Done(D3DERR_INVALIDCALL);
    const D3d9StandInStream& stream = m_state.stream0;
    CStandInVertexBuffer* buffer = As<CStandInVertexBuffer>(stream.buffer);
    CStandInIndexBuffer* indices = As<CStandInIndexBuffer>(m_state.indices);
    if (!buffer || buffer->m_locks || !indices || indices->m_locks || stream.stride != FormatStride(m_state))
        return call.Done(D3DERR_INVALIDCALL);
    uint32_t indexBytes = indices->m_format == D3DFMT_INDEX32 ? 4 : 2;
    if (((uint64_t)startIndex + indexCount) * indexBytes > indices->m_bytes.size())
        return call.Done(D3DERR_INVALIDCALL);
    // Every index within the range the call names, and its vertex within the buffer.
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t index = 0;
        memcpy(&index, &indices->m_bytes[((size_t)startIndex + i) * indexBytes], indexBytes);
        int64_t vertex = (int64_t)baseVertex + index;
        if (index < minIndex || index >= (uint64_t)minIndex + vertexCount || vertex < 0 ||
            stream.offset + (uint64_t)(vertex + 1) * stream.stride > buffer->m_bytes.size())
            return call.Done(D3DERR_INVALIDCALL);
    }
    ++m_state.drawCalls;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                                        uint32_t stride) {
    CStandInCall call(this, "DrawPrimitiveUP", "%u, %u, %u", primitiveType, primitiveCount, stride);
    if (call.Injected())
        return call.Result();
    uint32_t count;
    if (FAILED(CheckDraw(primitiveType, primitiveCount, &count)) || !vertices || stride != FormatStride(m_state))
        return call.Done(D3DERR_INVALIDCALL);
    // The vertices are read; a short array shows up in the sanitizer builds.
    volatile uint8_t sink = 0;
    if (count)
        sink = ((const uint8_t*)vertices)[(size_t)count * stride - 1];
    (void)sink;
    // Drawing from memory leaves stream 0 unbound.
    m_state.stream0 = D3d9StandInStream{nullptr, 0, 0};
    ++m_state.drawCalls;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                IDirect3DVertexDeclaration9** declaration) {
    std::string shown;
    for (unsigned i = 0; elements && i < 64 && elements[i].Stream != D3DDECL_END_STREAM; ++i)
        shown += StandInFormat("%s{%u, %u, %u, %u, %u, %u}", i ? " " : "", elements[i].Stream, elements[i].Offset,
                               elements[i].Type, elements[i].Method, elements[i].Usage, elements[i].UsageIndex);
    CStandInCall call(this, "CreateVertexDeclaration", "%s", elements ? shown.c_str() : "null");
    if (call.Injected())
        return call.Result();
    if (!elements || !declaration)
        return call.Done(D3DERR_INVALIDCALL);
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    uint32_t stride0 = 0;
    for (unsigned i = 0;; ++i) {
        if (i == 65)
            return call.Done(D3DERR_INVALIDCALL);
        const D3DVERTEXELEMENT9& element = elements[i];
        if (element.Stream == D3DDECL_END_STREAM) {
            if (element.Type != D3DDECLTYPE_UNUSED)
                return call.Done(D3DERR_INVALIDCALL);
            break;
        }
        uint32_t size = DeclTypeSize(element.Type);
        if (element.Stream >= 16 || !size || element.Offset & 3)
            return call.Done(D3DERR_INVALIDCALL);
        for (const D3DVERTEXELEMENT9& other : list)
            if (other.Usage == element.Usage && other.UsageIndex == element.UsageIndex)
                return call.Done(D3DERR_INVALIDCALL);
        if (!element.Stream && element.Offset + size > stride0)
            stride0 = element.Offset + size;
        list.push_back(element);
    }
    CStandInDeclaration* made = m_root->Make<CStandInDeclaration>("decl");
    made->m_elements = std::move(list);
    made->m_stride0 = stride0;
    *declaration = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    CStandInCall call(this, "SetVertexDeclaration", "%s", m_root->NameOf(declaration).c_str());
    if (call.Injected())
        return call.Result();
    if (declaration && !As<CStandInDeclaration>(declaration))
        return call.Done(D3DERR_INVALIDCALL);
    m_state.declaration = declaration;
    m_state.fvf = 0;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetFVF(uint32_t fvf) {
    CStandInCall call(this, "SetFVF", "0x%x", fvf);
    if (call.Injected())
        return call.Result();
    if (!StandInFvfSize(fvf))
        return call.Done(D3DERR_INVALIDCALL);
    m_state.fvf = fvf;
    m_state.declaration = nullptr;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::CreateShader(const uint32_t* tokens, bool pixel, CStandInShader** made, CStandInCall* call) {
    if (!tokens)
        return D3DERR_INVALIDCALL;
    uint32_t version = tokens[0];
    uint32_t major = version >> 8 & 0xFF, minor = version & 0xFF;
    if (version >> 16 != (pixel ? 0xFFFFu : 0xFFFEu))
        return D3DERR_INVALIDCALL;
    bool known = pixel ? (major == 1 && minor >= 1 && minor <= 4) || (major == 2 && minor <= 1) || version == D3DPS_VERSION(3, 0)
                       : version == D3DVS_VERSION(1, 1) || (major == 2 && minor <= 1) || version == D3DVS_VERSION(3, 0);
    if (!known)
        return D3DERR_INVALIDCALL;
    const D3DCAPS9& caps = Adapter().caps;
    bool software = !(m_state.behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING);
    if (pixel ? version > caps.PixelShaderVersion : !software && version > caps.VertexShaderVersion)
        return D3DERR_INVALIDCALL;
    // Shader model 2 and up give each instruction's length; 1.x streams are searched token
    // by token.
    size_t at = 1;
    constexpr size_t MAX_TOKENS = 1 << 20;
    while (tokens[at] != D3DSIO_END) {
        uint32_t token = tokens[at];
        if ((token & 0xFFFF) == D3DSIO_COMMENT)
            at += 1 + (token >> 16 & 0x7FFF);
        else if (major >= 2)
            at += 1 + (token >> 24 & 0xF);
        else
            ++at;
        if (at >= MAX_TOKENS)
            return D3DERR_INVALIDCALL;
    }
    size_t count = at + 1;
    call->Append(StandInFormat(", %zu tokens", count));
    if (m_root->m_tokenLimit && count > m_root->m_tokenLimit)
        return D3DERR_INVALIDCALL;
    CStandInShader* shader = pixel ? (CStandInShader*)m_root->Make<CStandInPixelShader>("ps")
                                   : (CStandInShader*)m_root->Make<CStandInVertexShader>("vs");
    shader->m_tokens.assign(tokens, tokens + count);
    *made = shader;
    return D3D_OK;
}

HRESULT CStandInDevice::CreateVertexShader(const uint32_t* tokens, IDirect3DVertexShader9** shader) {
    CStandInCall call(this, "CreateVertexShader", "0x%x", tokens ? tokens[0] : 0);
    if (call.Injected())
        return call.Result();
    if (!shader)
        return call.Done(D3DERR_INVALIDCALL);
    *shader = nullptr;
    CStandInShader* made = nullptr;
    HRESULT result = CreateShader(tokens, false, &made, &call);
    if (made)
        *shader = static_cast<CStandInVertexShader*>(made);
    return call.Done(result, made);
}

HRESULT CStandInDevice::CreatePixelShader(const uint32_t* tokens, IDirect3DPixelShader9** shader) {
    CStandInCall call(this, "CreatePixelShader", "0x%x", tokens ? tokens[0] : 0);
    if (call.Injected())
        return call.Result();
    if (!shader)
        return call.Done(D3DERR_INVALIDCALL);
    *shader = nullptr;
    CStandInShader* made = nullptr;
    HRESULT result = CreateShader(tokens, true, &made, &call);
    if (made)
        *shader = static_cast<CStandInPixelShader*>(made);
    return call.Done(result, made);
}

HRESULT CStandInDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    CStandInCall call(this, "SetVertexShader", "%s", m_root->NameOf(shader).c_str());
    if (call.Injected())
        return call.Result();
    m_state.vertexShader = shader;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    CStandInCall call(this, "SetPixelShader", "%s", m_root->NameOf(shader).c_str());
    if (call.Injected())
        return call.Result();
    m_state.pixelShader = shader;
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetVertexShaderConstantF(uint32_t first, const float* values, uint32_t count) {
    CStandInCall call(this, "SetVertexShaderConstantF", "%u, %u", first, count);
    if (call.Injected())
        return call.Result();
    if (!values || (uint64_t)first + count > VertexConstantLimit())
        return call.Done(D3DERR_INVALIDCALL);
    memcpy(&m_state.vertexConstants[(size_t)first * 4], values, (size_t)count * 4 * sizeof(float));
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetPixelShaderConstantF(uint32_t first, const float* values, uint32_t count) {
    CStandInCall call(this, "SetPixelShaderConstantF", "%u, %u", first, count);
    if (call.Injected())
        return call.Result();
    if (!values || (uint64_t)first + count > PixelConstantLimit())
        return call.Done(D3DERR_INVALIDCALL);
    memcpy(&m_state.pixelConstants[(size_t)first * 4], values, (size_t)count * 4 * sizeof(float));
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                        uint32_t stride) {
    CStandInCall call(this, "SetStreamSource", "%u, %s, %u, %u", stream, m_root->NameOf(buffer).c_str(), offset,
                      stride);
    if (call.Injected())
        return call.Result();
    if (stream >= 16 || (buffer && !As<CStandInVertexBuffer>(buffer)))
        return call.Done(D3DERR_INVALIDCALL);
    if (!stream)
        m_state.stream0 = D3d9StandInStream{buffer, offset, stride};
    return call.Done(D3D_OK);
}

HRESULT CStandInDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    CStandInCall call(this, "SetIndices", "%s", m_root->NameOf(buffer).c_str());
    if (call.Injected())
        return call.Result();
    if (buffer && !As<CStandInIndexBuffer>(buffer))
        return call.Done(D3DERR_INVALIDCALL);
    m_state.indices = buffer;
    return call.Done(D3D_OK);
}
