#pragma once
// DXGI as the adapter list calls it: the adapters' descriptions, for their video memory.
// Loaded by name ("dxgi.dll") through the loader, like Direct3D 9.

#include "Platform/D3d9/D3d9.h"

constexpr HRESULT DXGI_ERROR_NOT_FOUND = (HRESULT)0x887A0002u;

struct DXGI_ADAPTER_DESC {
    char16_t Description[128];
    uint32_t VendorId;
    uint32_t DeviceId;
    uint64_t DedicatedVideoMemory;
    uint64_t DedicatedSystemMemory;
    uint64_t SharedSystemMemory;
};

class IDXGIAdapter : public IUnknown {
public:
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;

protected:
    ~IDXGIAdapter() = default;
};

// Adapter i is the one Direct3D 9 numbers i; beyond the last, DXGI_ERROR_NOT_FOUND.
class IDXGIFactory : public IUnknown {
public:
    virtual HRESULT EnumAdapters(uint32_t index, IDXGIAdapter** adapter) = 0;

protected:
    ~IDXGIFactory() = default;
};

// The export "CreateDXGIFactory" of "dxgi.dll".
typedef HRESULT (*PFN_CreateDXGIFactory)(IDXGIFactory** factory);
