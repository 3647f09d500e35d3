#pragma once
// The display adapters the Direct3D 9 driver can use, rebuilt each time Direct3D is loaded
// (Dx9Bind.h) and freed when it is unloaded: per adapter, its capabilities reduced to a word
// of capability bits, its video memory, its identity and its compatibility flags
// (Dx9Compat.h). Adapter index n of the commands is the n-th record. Driver thread only.

#include "Platform/D3d9/D3d9.h"
#include "Platform/D3d9/Dxgi.h"

#include <stdint.h>

struct Dx9Adapter {
    uint32_t ordinal;  // Direct3D's adapter number
    uint32_t compatFlags;
    uint32_t deviceType;  // always D3DDEVTYPE_HAL in the list
    uint32_t caps;        // DX9_CAP_*; published as metric 19
    uint32_t deviceId;    // metric 17
    uint32_t vendorId;    // metric 18
    uint32_t maxUserClipPlanes;
    uint32_t vsConstants;  // the device's count clamped to 96..256 with vertex shaders, else 0
    uint32_t vsLimit;      // 128 with vertex shaders, else 0
    uint32_t nonMaskable;  // antialiasing uses D3DMULTISAMPLE_NONMASKABLE
    const uint32_t* qualityTable;  // its five qualities by antialiasing level 0..4; null otherwise
    uint32_t classA;  // metric 20
    uint32_t classB;  // metric 21
    uint32_t psVersion;
    uint32_t textureStages;  // the smaller of the blend stages and the simultaneous textures
    uint32_t vsVersion;      // vs 1.1 with COMPAT_SOFTWARE_VS11
    uint32_t videoMemory;    // bytes, at most 0xDFFFFFFF
    char16_t vendorName[32];
    char16_t description[128];
    char16_t driverVersion[20];  // "%u.%u.%u.%u"
};

// Capability bits.
enum : uint32_t {
    DX9_CAP_CUBE_MIPMAPS = 0x1,
    DX9_CAP_ANISOTROPY_4 = 0x2,
    DX9_CAP_ANISOTROPY_8 = 0x4,
    DX9_CAP_ANISOTROPY_16 = 0x8,
    DX9_CAP_MIP_LINEAR = 0x10,
    DX9_CAP_FULLSCREEN_GAMMA = 0x20,
    DX9_CAP_HW_CURSOR = 0x40,
    DX9_CAP_HW_RASTER = 0x80,
    DX9_CAP_HW_TRANSFORM = 0x100,  // normals are normalised by the device
    DX9_CAP_ANTIALIAS_1 = 0x400,   // levels 1 to 4: 0x400, 0x800, 0x1000, 0x2000
    DX9_CAP_ANTIALIAS_2 = 0x800,
    DX9_CAP_ANTIALIAS_3 = 0x1000,
    DX9_CAP_ANTIALIAS_4 = 0x2000,
    DX9_CAP_ANY_TEXTURE_SIZE = 0x4000,
    DX9_CAP_PS_11 = 0x8000,
    DX9_CAP_PS_14 = 0x10000,
    DX9_CAP_PS_20 = 0x20000,
    DX9_CAP_PS_30 = 0x40000,
    DX9_CAP_REFERENCE = 0x80000,  // never in the list
    DX9_CAP_RT_TEXTURES = 0x100000,  // these three are set by format probing on the device
    DX9_CAP_RT_ALPHA_TEXTURES = 0x200000,
    DX9_CAP_DEPTH_TEXTURES = 0x400000,
    DX9_CAP_STENCIL = 0x800000,  // added to metric 19 only
    DX9_CAP_VS_COMPANION = 0x1000000,  // set with DX9_CAP_VERTEX_SHADERS
    DX9_CAP_VERTEX_SHADERS = 0x2000000,
    DX9_CAP_ALWAYS = 0x8000000,
};

// Empties the list and adds every adapter Direct3D reports as a HAL device; those whose
// capabilities cannot be read or that have no hardware rasteriser are left out. The DXGI
// factory may be null. Adapter 0's facts go to the platform's system information.
void Dx9EnumAdapters(IDirect3D9* d3d, IDXGIFactory* factory);
void Dx9FreeAdapters();
// 1 and a copy of record index, or 0 for an index beyond the list.
uint32_t Dx9CopyAdapter(uint32_t index, Dx9Adapter* record);

// The command handlers that answer before any device exists; each takes its record (as
// the command stream holds it) and returns a DDI_RESULT_*.
uint32_t Dx9AdapterProbe(const void* record);     // DDI_CMD_PROBE_ADAPTER
uint32_t Dx9AdapterEnumModes(const void* record); // DDI_CMD_ENUM_MODES
