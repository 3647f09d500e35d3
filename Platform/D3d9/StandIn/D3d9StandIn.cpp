#include "Platform/D3d9/StandIn/D3d9StandIn.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Platform/Loader/Loader.h"
#include "Platform/D3d9/StandIn/D3d9StandInObjects.h"

#include <stdio.h>
#include <string.h>

// The stand-in whose libraries are registered; the exports reach it through this.
static CStandInRoot* s_root;

std::string StandInFormat(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

std::string StandInRect(const RECT* rect) {
    if (!rect)
        return "null";
    return StandInFormat("(%d, %d, %d, %d)", rect->left, rect->top, rect->right, rect->bottom);
}

std::string D3d9StandInCall::Text() const {
    return object + "." + method + "(" + args + ")";
}

std::string CStandInRoot::NewName(const char* kind) {
    return kind + std::to_string(++m_counters[kind]);
}

std::string CStandInRoot::NameOf(IUnknown* object) const {
    CStandInObject* ptr = Object(object);
    return ptr ? ptr->m_name : "null";
}

CStandInCall::CStandInCall(CStandInObject* object, const char* method) : m_root(object->m_root) {
    Start(object, method, "");
}

CStandInCall::CStandInCall(CStandInObject* object, const char* method, const char* format, ...)
    : m_root(object->m_root) {
    char args[512];
    va_list list;
    va_start(list, format);
    vsnprintf(args, sizeof(args), format, list);
    va_end(list);
    Start(object, method, args);
}

void CStandInCall::Start(CStandInObject* object, const char* method, const std::string& args) {
    if (!object->Usable())
        m_root->m_misuse.push_back(object->m_name + "." + method + "(" + args + ") on a released object");
    Record(object->m_name, method, args);
}

CStandInCall::CStandInCall(CStandInRoot* root, const std::string& object, const char* method, const std::string& args)
    : m_root(root) {
    Record(object, method, args);
}

void CStandInCall::Record(const std::string& object, const char* method, const std::string& args) {
    m_index = m_root->m_calls.size();
    m_root->m_calls.push_back(D3d9StandInCall{object, method, args, D3D_OK, false});
    m_injected = false;
    m_result = D3D_OK;
    std::string qualified = object + "." + method;
    for (size_t i = 0; i < m_root->m_hooks.size(); ++i) {
        CStandInRoot::Hook& hook = m_root->m_hooks[i];
        if (hook.method != method && hook.method != qualified)
            continue;
        bool throws = hook.throws;
        m_injected = true;
        m_result = throws ? E_FAIL : hook.result;
        if (!--hook.count)
            m_root->m_hooks.erase(m_root->m_hooks.begin() + i);
        m_root->m_calls[m_index].result = m_result;
        if (throws) {
            m_root->m_calls[m_index].threw = true;
            throw D3d9StandInException();
        }
        return;
    }
}

HRESULT CStandInCall::Done(HRESULT result) {
    m_result = result;
    m_root->m_calls[m_index].result = result;
    return result;
}

HRESULT CStandInCall::Done(HRESULT result, CStandInObject* made) {
    if (made)
        Append(" -> " + made->m_name);
    return Done(result);
}

void CStandInCall::Append(const std::string& text) {
    m_root->m_calls[m_index].args += text;
}

uint32_t CStandInObject::DoRelease() {
    CStandInCall call(this, "Release");
    if (!m_refs) {
        if (Usable())
            m_root->m_misuse.push_back(m_name + ".Release() below zero");
        return 0;
    }
    return --m_refs;
}

// The libraries.

namespace {

enum StandInLibrary { LIBRARY_D3D9, LIBRARY_DXGI, LIBRARY_DDRAW, LIBRARIES };

const char* const LIBRARY_NAMES[LIBRARIES] = {"d3d9.dll", "dxgi.dll", "ddraw.dll"};

}  // namespace

static IDirect3D9* StandInDirect3DCreate9(uint32_t sdkVersion) {
    CStandInCall call(s_root, "d3d9.dll", "Direct3DCreate9", StandInFormat("%u", sdkVersion));
    if (call.Injected())
        return nullptr;
    if (s_root->m_config.direct3DCreateFails || sdkVersion != D3D_SDK_VERSION) {
        call.Done(E_FAIL);
        return nullptr;
    }
    CStandInD3d* d3d = s_root->Make<CStandInD3d>("d3d");
    call.Done(D3D_OK, d3d);
    return d3d;
}

static HRESULT StandInCreateDXGIFactory(IDXGIFactory** factory) {
    CStandInCall call(s_root, "dxgi.dll", "CreateDXGIFactory", "");
    if (call.Injected())
        return call.Result();
    if (!factory)
        return call.Done(D3DERR_INVALIDCALL);
    *factory = nullptr;
    if (s_root->m_config.dxgiFactoryFails)
        return call.Done(E_FAIL);
    CStandInDxgiFactory* made = s_root->Make<CStandInDxgiFactory>("dxgi");
    *factory = made;
    return call.Done(D3D_OK, made);
}

static HRESULT StandInDirectDrawCreate(IDirectDraw7** directDraw) {
    CStandInCall call(s_root, "ddraw.dll", "DirectDrawCreate", "");
    if (call.Injected())
        return call.Result();
    if (!directDraw)
        return call.Done(D3DERR_INVALIDCALL);
    CStandInDirectDraw* made = s_root->Make<CStandInDirectDraw>("ddraw");
    *directDraw = made;
    return call.Done(D3D_OK, made);
}

static bool StandInLibraryOpen(void* param) {
    StandInLibrary library = (StandInLibrary)(intptr_t)param;
    CStandInCall call(s_root, LIBRARY_NAMES[library], "Open", "");
    if (call.Injected())
        return !FAILED(call.Result());
    const D3d9StandInConfig& config = s_root->m_config;
    bool present = library == LIBRARY_D3D9 ? config.hasD3d9 : library == LIBRARY_DXGI ? config.hasDxgi : config.hasDdraw;
    call.Done(present ? D3D_OK : E_FAIL);
    return present;
}

static void* StandInLibraryGetExport(void* param, const char* name) {
    StandInLibrary library = (StandInLibrary)(intptr_t)param;
    CStandInCall call(s_root, LIBRARY_NAMES[library], "GetExport", name);
    void* found = nullptr;
    if (library == LIBRARY_D3D9 && !strcmp(name, "Direct3DCreate9"))
        found = (void*)(PFN_Direct3DCreate9)StandInDirect3DCreate9;
    else if (library == LIBRARY_DXGI && !strcmp(name, "CreateDXGIFactory"))
        found = (void*)(PFN_CreateDXGIFactory)StandInCreateDXGIFactory;
    else if (library == LIBRARY_DDRAW && !strcmp(name, "DirectDrawCreate"))
        found = (void*)(PFN_DirectDrawCreate)StandInDirectDrawCreate;
    if (call.Injected())
        return nullptr;
    call.Done(found ? D3D_OK : E_FAIL);
    return found;
}

static void StandInLibraryClose(void* param) {
    StandInLibrary library = (StandInLibrary)(intptr_t)param;
    CStandInCall call(s_root, LIBRARY_NAMES[library], "Close", "");
}

// Direct3D.

uint32_t CStandInD3d::GetAdapterCount() {
    CStandInCall call(this, "GetAdapterCount");
    return (uint32_t)m_root->m_config.adapters.size();
}

HRESULT CStandInD3d::GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier) {
    CStandInCall call(this, "GetAdapterIdentifier", "%u, 0x%x", adapter, flags);
    if (call.Injected())
        return call.Result();
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    if (!fixture || !identifier)
        return call.Done(D3DERR_INVALIDCALL);
    *identifier = fixture->identifier;
    return call.Done(D3D_OK);
}

uint32_t CStandInD3d::GetAdapterModeCount(uint32_t adapter, uint32_t format) {
    CStandInCall call(this, "GetAdapterModeCount", "%u, %u", adapter, format);
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    return fixture && format == D3DFMT_X8R8G8B8 ? (uint32_t)fixture->modes.size() : 0;
}

HRESULT CStandInD3d::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode, D3DDISPLAYMODE* out) {
    CStandInCall call(this, "EnumAdapterModes", "%u, %u, %u", adapter, format, mode);
    if (call.Injected())
        return call.Result();
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    if (!fixture || !out || format != D3DFMT_X8R8G8B8 || mode >= fixture->modes.size())
        return call.Done(D3DERR_INVALIDCALL);
    *out = fixture->modes[mode];
    out->Format = format;
    return call.Done(D3D_OK);
}

HRESULT CStandInD3d::GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) {
    CStandInCall call(this, "GetAdapterDisplayMode", "%u", adapter);
    if (call.Injected())
        return call.Result();
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    if (!fixture || !mode)
        return call.Done(D3DERR_INVALIDCALL);
    *mode = fixture->desktop;
    return call.Done(D3D_OK);
}

// What the stand-in itself refuses before the fixture is asked: formats it does not know,
// and uses that no format of that kind allows.
HRESULT StandInCheckFormat(const D3d9StandInAdapter& fixture, uint32_t usage, uint32_t resourceType,
                           uint32_t format) {
    StandInFormatInfo info;
    if (!StandInGetFormat(format, &info) || format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32)
        return D3DERR_NOTAVAILABLE;
    // INTZ is the one depth format that can also be a texture.
    if (info.depth && format != D3DFMT_INTZ && resourceType != D3DRTYPE_SURFACE)
        return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_DEPTHSTENCIL) && !info.depth)
        return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) && (info.depth || info.blockBytes))
        return D3DERR_NOTAVAILABLE;
    if (fixture.checkFormat)
        return fixture.checkFormat(usage, resourceType, format);
    return D3D_OK;
}

HRESULT CStandInD3d::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                       uint32_t usage, uint32_t resourceType, uint32_t checkFormat) {
    CStandInCall call(this, "CheckDeviceFormat", "%u, %u, %u, 0x%x, %u, %u", adapter, deviceType, adapterFormat,
                      usage, resourceType, checkFormat);
    if (call.Injected())
        return call.Result();
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    if (!fixture)
        return call.Done(D3DERR_INVALIDCALL);
    return call.Done(StandInCheckFormat(*fixture, usage, resourceType, checkFormat));
}

HRESULT CStandInD3d::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                                uint32_t windowed, uint32_t multiSample, uint32_t* qualityLevels) {
    CStandInCall call(this, "CheckDeviceMultiSampleType", "%u, %u, %u, %u, %u", adapter, deviceType, surfaceFormat,
                      windowed, multiSample);
    if (call.Injected())
        return call.Result();
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    if (!fixture || multiSample > D3DMULTISAMPLE_16_SAMPLES)
        return call.Done(D3DERR_INVALIDCALL);
    bool supported = multiSample == D3DMULTISAMPLE_NONE || fixture->multiSample[multiSample].supported;
    if (qualityLevels)
        *qualityLevels = !supported ? 0 : multiSample ? fixture->multiSample[multiSample].qualityLevels : 1;
    return call.Done(supported ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT CStandInD3d::CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                            uint32_t renderTargetFormat, uint32_t depthStencilFormat) {
    CStandInCall call(this, "CheckDepthStencilMatch", "%u, %u, %u, %u, %u", adapter, deviceType, adapterFormat,
                      renderTargetFormat, depthStencilFormat);
    if (call.Injected())
        return call.Result();
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    StandInFormatInfo info;
    if (!fixture || !StandInGetFormat(depthStencilFormat, &info) || !info.depth)
        return call.Done(D3DERR_INVALIDCALL);
    if (fixture->checkDepthStencil)
        return call.Done(fixture->checkDepthStencil(renderTargetFormat, depthStencilFormat));
    return call.Done(D3D_OK);
}

HRESULT CStandInD3d::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCAPS9* caps) {
    CStandInCall call(this, "GetDeviceCaps", "%u, %u", adapter, deviceType);
    if (call.Injected())
        return call.Result();
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    if (!fixture || !caps)
        return call.Done(D3DERR_INVALIDCALL);
    // There is no reference rasteriser here.
    if (fixture->capsFail || deviceType != D3DDEVTYPE_HAL)
        return call.Done(D3DERR_NOTAVAILABLE);
    *caps = fixture->caps;
    caps->DeviceType = deviceType;
    caps->AdapterOrdinal = adapter;
    return call.Done(D3D_OK);
}

static std::string StandInParams(const D3DPRESENT_PARAMETERS* params) {
    if (!params)
        return "null";
    return StandInFormat("%ux%u fmt %u count %u ms %u q %u swap %u windowed %u depth %u fmt %u flags 0x%x hz %u "
                         "interval 0x%x",
                         params->BackBufferWidth, params->BackBufferHeight, params->BackBufferFormat,
                         params->BackBufferCount, params->MultiSampleType, params->MultiSampleQuality,
                         params->SwapEffect, params->Windowed, params->EnableAutoDepthStencil,
                         params->AutoDepthStencilFormat, params->Flags, params->FullScreen_RefreshRateInHz,
                         params->PresentationInterval);
}

HRESULT CStandInD3d::CreateDevice(uint32_t adapter, uint32_t deviceType, void* focusWindow, uint32_t behavior,
                                  D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    CStandInCall call(this, "CreateDevice", "%u, %u, 0x%x, %s", adapter, deviceType, behavior,
                      StandInParams(params).c_str());
    if (call.Injected())
        return call.Result();
    if (!device || !params)
        return call.Done(D3DERR_INVALIDCALL);
    *device = nullptr;
    const D3d9StandInAdapter* fixture = m_root->Adapter(adapter);
    if (!fixture || fixture->capsFail || deviceType != D3DDEVTYPE_HAL)
        return call.Done(fixture ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL);
    uint32_t processing = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                      D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return call.Done(D3DERR_INVALIDCALL);
    // A pure device does its own vertex processing in hardware.
    if ((behavior & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return call.Done(D3DERR_INVALIDCALL);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(fixture->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return call.Done(D3DERR_INVALIDCALL);
    D3DPRESENT_PARAMETERS checked = *params;
    if (!StandInCheckParams(*fixture, &checked))
        return call.Done(D3DERR_INVALIDCALL);
    *params = checked;
    CStandInDevice* made = m_root->Make<CStandInDevice>("device", adapter, deviceType, focusWindow, behavior);
    made->Start(checked);
    m_root->m_devices.push_back(made);
    *device = made;
    return call.Done(D3D_OK, made);
}

// DXGI and DirectDraw.

HRESULT CStandInDxgiFactory::EnumAdapters(uint32_t index, IDXGIAdapter** adapter) {
    CStandInCall call(this, "EnumAdapters", "%u", index);
    if (call.Injected())
        return call.Result();
    if (!adapter)
        return call.Done(D3DERR_INVALIDCALL);
    *adapter = nullptr;
    const D3d9StandInAdapter* fixture = m_root->Adapter(index);
    if (!fixture || !fixture->hasDxgi)
        return call.Done(DXGI_ERROR_NOT_FOUND);
    CStandInDxgiAdapter* made = m_root->Make<CStandInDxgiAdapter>("dxgiadapter", index);
    *adapter = made;
    return call.Done(D3D_OK, made);
}

HRESULT CStandInDxgiAdapter::GetDesc(DXGI_ADAPTER_DESC* desc) {
    CStandInCall call(this, "GetDesc");
    if (call.Injected())
        return call.Result();
    const D3d9StandInAdapter* fixture = m_root->Adapter(m_index);
    if (!desc || !fixture)
        return call.Done(D3DERR_INVALIDCALL);
    *desc = fixture->dxgi;
    return call.Done(D3D_OK);
}

HRESULT CStandInDirectDraw::GetAvailableVidMem(DDSCAPS2* caps, uint32_t* total, uint32_t* free) {
    CStandInCall call(this, "GetAvailableVidMem", "0x%x", caps ? caps->dwCaps : 0);
    if (call.Injected())
        return call.Result();
    if (!caps)
        return call.Done(D3DERR_INVALIDCALL);
    if (total)
        *total = m_root->m_config.ddrawVideoMemory;
    if (free)
        *free = m_root->m_config.ddrawVideoMemory;
    return call.Done(D3D_OK);
}

// The fixture.

D3d9StandInAdapter D3d9StandInAdapterFixture(uint32_t vendorId, uint32_t deviceId, uint64_t driverVersion,
                                            const char* description) {
    D3d9StandInAdapter adapter{};
    D3DCAPS9& caps = adapter.caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA;
    caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    caps.CubeTextureFilterCaps = D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    caps.MaxAnisotropy = 16;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxUserClipPlanes = 6;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    snprintf(adapter.identifier.Description, sizeof(adapter.identifier.Description), "%s", description);
    adapter.identifier.DriverVersion = driverVersion;
    adapter.identifier.VendorId = vendorId;
    adapter.identifier.DeviceId = deviceId;
    adapter.desktop = D3DDISPLAYMODE{1280, 1024, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},
                     {800, 600, 60, D3DFMT_X8R8G8B8},
                     {1024, 768, 60, D3DFMT_X8R8G8B8},
                     {1024, 768, 75, D3DFMT_X8R8G8B8},
                     {1280, 1024, 60, D3DFMT_X8R8G8B8}};
    adapter.multiSample[2] = {true, 1};
    adapter.multiSample[4] = {true, 1};
    adapter.multiSample[D3DMULTISAMPLE_NONMASKABLE] = {true, 4};
    adapter.hasDxgi = true;
    for (unsigned i = 0; description[i] && i + 1 < 128; ++i)
        adapter.dxgi.Description[i] = (uint8_t)description[i];
    adapter.dxgi.VendorId = vendorId;
    adapter.dxgi.DeviceId = deviceId;
    adapter.dxgi.DedicatedVideoMemory = 256u << 20;
    return adapter;
}

// The stand-in's face.

CD3d9StandIn::CD3d9StandIn(D3d9StandInConfig config) : m_root(new CStandInRoot(std::move(config))) {
    ASSERT(!s_root);
    s_root = m_root.get();
    for (unsigned i = 0; i < LIBRARIES; ++i) {
        LoaderLibraryOps ops = {StandInLibraryOpen, StandInLibraryGetExport, StandInLibraryClose, (void*)(intptr_t)i};
        LoaderRegister(LIBRARY_NAMES[i], &ops);
    }
}

CD3d9StandIn::~CD3d9StandIn() {
    for (const char* name : LIBRARY_NAMES)
        LoaderRegister(name, nullptr);
    s_root = nullptr;
}

D3d9StandInConfig& CD3d9StandIn::Config() {
    return m_root->m_config;
}

void CD3d9StandIn::Fail(const char* method, unsigned count, HRESULT result, bool throws) {
    if (count)
        m_root->m_hooks.push_back(CStandInRoot::Hook{method, count, result, throws});
}

void CD3d9StandIn::SetShaderTokenLimit(unsigned tokens) {
    m_root->m_tokenLimit = tokens;
}

const std::vector<D3d9StandInCall>& CD3d9StandIn::Calls() const {
    return m_root->m_calls;
}

std::vector<std::string> CD3d9StandIn::CallTexts(const char* method) const {
    std::vector<std::string> texts;
    for (const D3d9StandInCall& call : m_root->m_calls)
        if (!method || call.method == method)
            texts.push_back(call.Text());
    return texts;
}

unsigned CD3d9StandIn::CallCount(const char* method) const {
    unsigned count = 0;
    for (const D3d9StandInCall& call : m_root->m_calls)
        count += call.method == method;
    return count;
}

void CD3d9StandIn::ClearCalls() {
    m_root->m_calls.clear();
}

const std::vector<std::string>& CD3d9StandIn::Misuse() const {
    return m_root->m_misuse;
}

std::vector<std::string> CD3d9StandIn::LiveObjects() const {
    std::vector<std::string> names;
    for (const std::unique_ptr<CStandInObject>& object : m_root->m_objects)
        if (object->m_refs)
            names.push_back(object->m_name);
    return names;
}

unsigned CD3d9StandIn::DeviceCount() const {
    return (unsigned)m_root->m_devices.size();
}

IDirect3DDevice9* CD3d9StandIn::Device(unsigned index) const {
    ASSERT(index < m_root->m_devices.size());
    return m_root->m_devices[index];
}

const D3d9StandInDeviceState& CD3d9StandIn::DeviceState(unsigned index) const {
    ASSERT(index < m_root->m_devices.size());
    return m_root->m_devices[index]->m_state;
}

void CD3d9StandIn::SetDeviceLost(unsigned index) {
    ASSERT(index < m_root->m_devices.size());
    m_root->m_devices[index]->m_state.lost = true;
}

std::string CD3d9StandIn::Name(IUnknown* object) const {
    return m_root->NameOf(object);
}

static CStandInSurface* StandInSurface(IDirect3DSurface9* surface) {
    CStandInSurface* ptr = dynamic_cast<CStandInSurface*>(CStandInRoot::Object(surface));
    ASSERT(ptr);
    return ptr;
}

D3DSURFACE_DESC CD3d9StandIn::SurfaceDesc(IDirect3DSurface9* surface) const {
    return StandInSurface(surface)->m_desc;
}

uint8_t* CD3d9StandIn::SurfaceBits(IDirect3DSurface9* surface, uint32_t* pitch) const {
    CStandInSurface* ptr = StandInSurface(surface);
    if (pitch)
        *pitch = ptr->m_pitch;
    return ptr->m_bits.data();
}

IDirect3DSurface9* CD3d9StandIn::TextureLevel(IDirect3DBaseTexture9* texture, uint32_t face, uint32_t level) const {
    CStandInTextureBase* ptr = dynamic_cast<CStandInTextureBase*>(CStandInRoot::Object(texture));
    ASSERT(ptr && face < (ptr->m_cube ? 6u : 1u) && level < ptr->LevelCount());
    return ptr->m_faces[face][level];
}

const std::vector<uint8_t>& CD3d9StandIn::BufferBytes(IUnknown* buffer) const {
    CStandInBuffer* ptr = dynamic_cast<CStandInBuffer*>(CStandInRoot::Object(buffer));
    ASSERT(ptr);
    return ptr->m_bytes;
}

const std::vector<uint32_t>& CD3d9StandIn::ShaderTokens(IUnknown* shader) const {
    CStandInShader* ptr = dynamic_cast<CStandInShader*>(CStandInRoot::Object(shader));
    ASSERT(ptr);
    return ptr->m_tokens;
}

const std::vector<D3DVERTEXELEMENT9>& CD3d9StandIn::DeclarationElements(IDirect3DVertexDeclaration9* declaration) const {
    CStandInDeclaration* ptr = dynamic_cast<CStandInDeclaration*>(CStandInRoot::Object(declaration));
    ASSERT(ptr);
    return ptr->m_elements;
}
