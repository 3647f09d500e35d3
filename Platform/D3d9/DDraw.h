#pragma once
// DirectDraw as the adapter list calls it: the primary display's video memory, asked when
// DXGI cannot tell. Loaded by name ("ddraw.dll") through the loader.

#include "Platform/D3d9/D3d9.h"

enum : uint32_t {
    DDSCAPS_3DDEVICE = 0x2000,
    DDSCAPS_LOCALVIDMEM = 0x10000000,
};

struct DDSCAPS2 {
    uint32_t dwCaps;
    uint32_t dwCaps2;
    uint32_t dwCaps3;
    uint32_t dwCaps4;
};

class IDirectDraw7 : public IUnknown {
public:
    // Total and free bytes of the memory that has the capabilities; either output may be null.
    virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, uint32_t* total, uint32_t* free) = 0;

protected:
    ~IDirectDraw7() = default;
};

// The export "DirectDrawCreate" of "ddraw.dll", for the primary display.
typedef HRESULT (*PFN_DirectDrawCreate)(IDirectDraw7** directDraw);
