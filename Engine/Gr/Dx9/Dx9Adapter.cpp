#include "Engine/Gr/Dx9/Dx9Adapter.h"

#include "Base/Os/Linux/Exe/OsStr.h"
#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/GrDdi.h"
#include "Platform/Loader/Loader.h"
#include "Platform/D3d9/DDraw.h"

constexpr uint32_t DX9_VIDEO_MEMORY_LIMIT = 0xDFFFFFFF;
constexpr uint32_t DX9_VIDEO_MEMORY_DEFAULT = 512u << 20;

// Qualities of the non-maskable type by antialiasing level 0..4.
static const uint32_t QUALITY_NVIDIA[5] = {0, 0, 1, 2, 2};
static const uint32_t QUALITY_OTHER[5] = {0, 0, 0, 1, 1};

static TArray<Dx9Adapter> s_adapters;

// DirectDraw's total of local 3-D video memory; 0 when it cannot tell.
static uint32_t DirectDrawVideoMemory() {
    HLoaderModule library = LoaderOpen("ddraw.dll");
    if (!library)
        return 0;
    uint32_t total = 0;
    auto create = reinterpret_cast<PFN_DirectDrawCreate>(LoaderGetExport(library, "DirectDrawCreate"));
    IDirectDraw7* directDraw = nullptr;
    if (create && !FAILED(create(&directDraw)) && directDraw) {
        DDSCAPS2 caps = {DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE, 0, 0, 0};
        if (FAILED(directDraw->GetAvailableVidMem(&caps, &total, nullptr)))
            total = 0;
        directDraw->Release();
    }
    LoaderClose(library);
    return total;
}

// Dedicated video memory and shared system memory as DXGI gives them, limited; its
// description replaces the record's. 0 when DXGI cannot tell.
static uint32_t DxgiVideoMemory(IDXGIFactory* factory, Dx9Adapter* record) {
    if (!factory)
        return 0;
    IDXGIAdapter* adapter = nullptr;
    if (FAILED(factory->EnumAdapters(record->ordinal, &adapter)) || !adapter)
        return 0;
    uint64_t memory = 0;
    DXGI_ADAPTER_DESC desc;
    if (!FAILED(adapter->GetDesc(&desc))) {
        memory = desc.DedicatedVideoMemory + desc.SharedSystemMemory;
        if (memory < desc.DedicatedVideoMemory || memory > DX9_VIDEO_MEMORY_LIMIT)
            memory = DX9_VIDEO_MEMORY_LIMIT;
        desc.Description[127] = 0;
        StrCopy(record->description, desc.Description, 128);
    }
    adapter->Release();
    return (uint32_t)memory;
}

// The antialiasing levels the adapter offers in full screen on an X8R8G8B8 back buffer.
static void AddMultiSampling(IDirect3D9* d3d, Dx9Adapter* record) {
    static const uint32_t SAMPLES[4] = {2, 3, 4, 8};
    bool any = false;
    for (unsigned i = 0; i < 4; ++i) {
        HRESULT result = d3d->CheckDeviceMultiSampleType(record->ordinal, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                                         SAMPLES[i], nullptr);
        if (!FAILED(result)) {
            record->caps |= DX9_CAP_ANTIALIAS_1 << i;
            any |= i < 3;
        }
    }
    uint32_t levels = 0;
    if (any || FAILED(d3d->CheckDeviceMultiSampleType(record->ordinal, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                                      D3DMULTISAMPLE_NONMASKABLE, &levels)))
        return;
    record->nonMaskable = 1;
    record->caps |= DX9_CAP_ANTIALIAS_1;
    record->qualityTable = record->vendorId == 0x10DE ? QUALITY_NVIDIA : QUALITY_OTHER;
    // A level is offered only when its quality is one the adapter has (below its count).
    for (unsigned level = 2; level <= 3; ++level)
        if ((record->vendorId == 0x10DE || level == 3) && record->qualityTable[level] < levels)
            record->caps |= DX9_CAP_ANTIALIAS_1 << (level - 1);
}

static void Dx9AddAdapter(IDirect3D9* d3d, IDXGIFactory* factory, uint32_t ordinal) {
    D3DCAPS9 caps;
    if (FAILED(d3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &caps)) || !(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION))
        return;
    Dx9Adapter& record = s_adapters[s_adapters.Add(Dx9Adapter{})];
    record.ordinal = ordinal;
    record.deviceType = D3DDEVTYPE_HAL;
    record.maxUserClipPlanes = caps.MaxUserClipPlanes;
    record.psVersion = caps.PixelShaderVersion;
    record.vsVersion = caps.VertexShaderVersion;
    record.textureStages = caps.MaxTextureBlendStages < caps.MaxSimultaneousTextures ? caps.MaxTextureBlendStages
                                                                                     : caps.MaxSimultaneousTextures;
    Dx9CompatCompute(&record, d3d, DX9_COMPAT_SYSTEM_VERSION);

    uint32_t memory = DxgiVideoMemory(factory, &record);
    if (!memory) {
        memory = DirectDrawVideoMemory();
        if (!memory)
            memory = DX9_VIDEO_MEMORY_DEFAULT;
        if (memory > DX9_VIDEO_MEMORY_LIMIT)
            memory = DX9_VIDEO_MEMORY_LIMIT;
    }
    record.videoMemory = memory;

    if (ordinal == 0) {
        char description[64], driver[16];
        OsStrWideToAnsi(description, record.description, sizeof(description));
        OsStrWideToAnsi(driver, record.driverVersion, sizeof(driver));
        OsSystemInfoSetVideo(record.vendorId, record.deviceId, record.videoMemory >> 20, description, driver);
    }

    if (!record.maxUserClipPlanes)
        record.compatFlags |= COMPAT_NO_CLIP_PLANES;
    if (record.compatFlags & COMPAT_VIDMEM_16MB)
        record.videoMemory = 16u << 20;
    else if (record.compatFlags & COMPAT_VIDMEM_64MB)
        record.videoMemory = 64u << 20;

    uint32_t bits = DX9_CAP_ALWAYS | DX9_CAP_HW_CURSOR | DX9_CAP_HW_RASTER;
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
        bits |= DX9_CAP_HW_TRANSFORM;
    if (caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
        bits |= DX9_CAP_CUBE_MIPMAPS;
    if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) && !(record.compatFlags & COMPAT_NO_ANISOTROPY)) {
        if (caps.MaxAnisotropy >= 4)
            bits |= DX9_CAP_ANISOTROPY_4;
        if (caps.MaxAnisotropy >= 8)
            bits |= DX9_CAP_ANISOTROPY_8;
        if (caps.MaxAnisotropy >= 16)
            bits |= DX9_CAP_ANISOTROPY_16;
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR)
        bits |= DX9_CAP_MIP_LINEAR;
    if (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)
        bits |= DX9_CAP_FULLSCREEN_GAMMA;
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_POW2) || (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL))
        bits |= DX9_CAP_ANY_TEXTURE_SIZE;
    if (record.psVersion >= D3DPS_VERSION(1, 1))
        bits |= DX9_CAP_PS_11;
    if (record.psVersion >= D3DPS_VERSION(1, 4))
        bits |= DX9_CAP_PS_14;
    if (record.psVersion >= D3DPS_VERSION(2, 0))
        bits |= DX9_CAP_PS_20;
    if (record.psVersion >= D3DPS_VERSION(3, 0))
        bits |= DX9_CAP_PS_30;
    if (record.vsVersion >= D3DVS_VERSION(1, 1))
        bits |= DX9_CAP_VERTEX_SHADERS;

    if (record.compatFlags & COMPAT_SOFTWARE_VS11) {
        if (!(record.compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING))
            AssertFail("device->compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING", ASSERT_FILE, __LINE__);
        record.vsVersion = D3DVS_VERSION(1, 1);
        bits |= DX9_CAP_VERTEX_SHADERS | DX9_CAP_HW_TRANSFORM;
    }
    if ((bits & DX9_CAP_VERTEX_SHADERS) && !(bits & DX9_CAP_PS_11))
        bits &= ~DX9_CAP_VERTEX_SHADERS;
    if (record.compatFlags & COMPAT_NO_PIXEL_SHADERS)
        bits &= ~DX9_CAP_PS_11;
    if (record.compatFlags & COMPAT_NO_VERTEX_SHADERS)
        bits &= ~DX9_CAP_VERTEX_SHADERS;

    if (bits & DX9_CAP_VERTEX_SHADERS) {
        bits |= DX9_CAP_VS_COMPANION;
        record.vsLimit = 128;
        uint32_t constants = caps.MaxVertexShaderConst;
        record.vsConstants = constants < 96 ? 96 : constants > 256 ? 256 : constants;
    }
    record.caps = bits;
    if (!(record.compatFlags & COMPAT_NO_ANTIALIASING))
        AddMultiSampling(d3d, &record);
}

void Dx9EnumAdapters(IDirect3D9* d3d, IDXGIFactory* factory) {
    s_adapters.Trim(0);
    uint32_t count = d3d->GetAdapterCount();
    for (uint32_t i = 0; i < count; ++i)
        Dx9AddAdapter(d3d, factory, i);
    s_adapters.SetCapacity(s_adapters.Count());
}

void Dx9FreeAdapters() {
    s_adapters.Clear();
}

uint32_t Dx9CopyAdapter(uint32_t index, Dx9Adapter* record) {
    if (index >= s_adapters.Count())
        return 0;
    *record = s_adapters[index];
    return 1;
}

uint32_t Dx9AdapterProbe(const void* record) {
    DdiCmdProbeAdapter cmd = DdiRead<DdiCmdProbeAdapter>(record);
    IDirect3D9* d3d = Dx9BindGet();
    if (!d3d)
        return DDI_RESULT_NO_LIBRARY;
    if (cmd.adapter >= s_adapters.Count())
        return DDI_RESULT_NO_DEVICE;
    const Dx9Adapter& adapter = s_adapters[cmd.adapter];
    D3DADAPTER_IDENTIFIER9 identifier;
    DX9_CHECK(d3d->GetAdapterIdentifier(adapter.ordinal, 0, &identifier));
    if (cmd.name && cmd.nameChars) {
        identifier.Description[sizeof(identifier.Description) - 1] = 0;
        OsStrAnsiToWide(cmd.name, identifier.Description, cmd.nameChars);
    }
    if (cmd.compatFlags)
        *cmd.compatFlags = adapter.compatFlags;
    if (cmd.videoMemory)
        *cmd.videoMemory = adapter.videoMemory;
    return DDI_RESULT_OK;
}

uint32_t Dx9AdapterEnumModes(const void* record) {
    DdiCmdEnumModes cmd = DdiRead<DdiCmdEnumModes>(record);
    IDirect3D9* d3d = Dx9BindGet();
    if (!d3d)
        return DDI_RESULT_NO_LIBRARY;
    if (cmd.adapter >= s_adapters.Count())
        return DDI_RESULT_NO_DEVICE;
    uint32_t ordinal = s_adapters[cmd.adapter].ordinal;
    if (cmd.mode >= d3d->GetAdapterModeCount(ordinal, D3DFMT_X8R8G8B8))
        return DDI_RESULT_NO_MORE;
    D3DDISPLAYMODE mode;
    DX9_CHECK(d3d->EnumAdapterModes(ordinal, D3DFMT_X8R8G8B8, cmd.mode, &mode));
    if (cmd.width)
        *cmd.width = mode.Width;
    if (cmd.height)
        *cmd.height = mode.Height;
    if (cmd.colorBits)
        *cmd.colorBits = mode.Format >= D3DFMT_R8G8B8 && mode.Format <= D3DFMT_X8R8G8B8 ? 24 : 16;
    if (cmd.refreshRate)
        *cmd.refreshRate = mode.RefreshRate;
    return DDI_RESULT_OK;
}
