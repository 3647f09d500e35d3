#pragma once
// The recording stand-in for Direct3D 9, DXGI and DirectDraw, for tests only. While one
// exists it registers "d3d9.dll", "dxgi.dll" and "ddraw.dll" with the loader and answers
// from the adapter fixtures it was given.
//
// Every call on every object (library opens and exports included) is recorded in order
// with its arguments and result. The device keeps only the state a test reads back:
// render, sampler and stage states, streams, indices, bound textures and shaders, constant
// registers, viewport, clip planes, material, targets, presentation settings, display
// modes and the gamma ramp. Behind every lock and surface lies CPU memory, which Clear
// fills and UpdateTexture, StretchRect and GetRenderTargetData copy between surfaces of
// one format. Nothing is rasterised and no shader runs: a draw only checks its stride and
// every vertex and index against the bound buffers, and shader creation only finds the
// version and end tokens. Calls that break the rules the stand-in checks answer
// D3DERR_INVALIDCALL; calls on released objects are also noted as misuse.
//
// Objects stay the stand-in's until it is destroyed, so one the program forgets is no leak.

#include "Platform/D3d9/D3d9.h"
#include "Platform/D3d9/DDraw.h"
#include "Platform/D3d9/Dxgi.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct D3d9StandInMultiSample {
    bool supported;
    uint32_t qualityLevels;
};

struct D3d9StandInAdapter {
    bool capsFail;  // GetDeviceCaps and CreateDevice fail on it
    D3DCAPS9 caps;
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE desktop;  // GetAdapterDisplayMode, and the windowed display mode
    // The modes of D3DFMT_X8R8G8B8; full-screen settings must name one of them (refresh 0
    // matches any), whatever their 16- or 32-bit format.
    std::vector<D3DDISPLAYMODE> modes;
    // By multisample type, for every format and for windowed and full screen alike.
    D3d9StandInMultiSample multiSample[D3DMULTISAMPLE_16_SAMPLES + 1];
    bool hasDxgi;  // DXGI describes it
    DXGI_ADAPTER_DESC dxgi;
    // CheckDeviceFormat's answer; unset: every format the stand-in knows passes.
    std::function<HRESULT(uint32_t usage, uint32_t resourceType, uint32_t format)> checkFormat;
    // CheckDepthStencilMatch's answer; unset: every pair matches.
    std::function<HRESULT(uint32_t renderTargetFormat, uint32_t depthFormat)> checkDepthStencil;
};

struct D3d9StandInConfig {
    std::vector<D3d9StandInAdapter> adapters;
    bool hasD3d9 = true;  // "d3d9.dll" opens
    bool hasDxgi = true;
    bool hasDdraw = true;
    bool direct3DCreateFails = false;  // Direct3DCreate9 returns null
    bool dxgiFactoryFails = false;     // CreateDXGIFactory fails
    uint32_t ddrawVideoMemory = 0;     // GetAvailableVidMem's total and free bytes
};

// A capable HAL adapter: hardware transform and lighting, shader model 3.0, anisotropy 16,
// gamma, 2 and 4 samples, desktop 1280 x 1024 at 60 Hz and a few modes, 256 MiB through DXGI.
D3d9StandInAdapter D3d9StandInAdapterFixture(uint32_t vendorId, uint32_t deviceId, uint64_t driverVersion,
                                            const char* description);
// a.b.c.d as the identifier's 64-bit driver version.
constexpr uint64_t D3d9StandInDriverVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint64_t)a << 48 | (uint64_t)b << 32 | (uint64_t)c << 16 | d;
}

struct D3d9StandInCall {
    std::string object;  // "d3d9.dll", "d3d1", "device1", "texture2", "texture2[0]", "device1.backbuffer"
    std::string method;
    std::string args;
    HRESULT result;  // D3D_OK for methods without a result; E_FAIL for a refused open
    bool threw;

    // "object.method(args)"
    std::string Text() const;
};

// What a failure hook throws.
struct D3d9StandInException : std::exception {
    const char* what() const noexcept override { return "stand-in failure"; }
};

struct D3d9StandInStream {
    IDirect3DVertexBuffer9* buffer;
    uint32_t offset;
    uint32_t stride;
};

// What a device holds now; Reset returns it to the state of a new device.
struct D3d9StandInDeviceState {
    uint32_t adapter;
    uint32_t deviceType;
    uint32_t behavior;
    void* focusWindow;
    D3DPRESENT_PARAMETERS params;  // as last accepted, with the formats and count resolved
    bool dialogBoxMode;
    bool inScene;
    bool lost;  // Present reports the device lost until a Reset succeeds
    std::map<uint32_t, uint32_t> renderStates;
    std::map<uint32_t, uint32_t> samplerStates[16];
    std::map<uint32_t, uint32_t> stageStates[8];
    IDirect3DBaseTexture9* textures[16];
    D3d9StandInStream stream0;
    IDirect3DIndexBuffer9* indices;
    uint32_t fvf;
    IDirect3DVertexDeclaration9* declaration;
    IDirect3DVertexShader9* vertexShader;
    IDirect3DPixelShader9* pixelShader;
    std::vector<float> vertexConstants;  // four floats per register
    std::vector<float> pixelConstants;
    D3DVIEWPORT9 viewport;
    std::map<uint32_t, std::vector<float>> clipPlanes;
    D3DMATERIAL9 material;
    D3DGAMMARAMP gammaRamp;  // the identity ramp until set
    IDirect3DSurface9* renderTarget;
    IDirect3DSurface9* depthStencil;
    IDirect3DSurface9* backBuffer;
    IDirect3DSurface9* autoDepthStencil;  // null without one
    unsigned drawCalls;
    unsigned presents;
};

class CStandInRoot;

class CD3d9StandIn {
public:
    // One at a time; registers the three libraries until destroyed.
    explicit CD3d9StandIn(D3d9StandInConfig config);
    ~CD3d9StandIn();
    CD3d9StandIn(const CD3d9StandIn&) = delete;
    CD3d9StandIn& operator=(const CD3d9StandIn&) = delete;

    // Changes to the fixtures take effect at the next call that reads them.
    D3d9StandInConfig& Config();

    // The next count calls of method ("Reset", or "device1.Reset" for one object) answer
    // result without running; with throws they throw D3d9StandInException instead. Methods
    // without a result can only throw. Hooks queue up per method.
    void Fail(const char* method, unsigned count, HRESULT result, bool throws = false);
    // Shader creation refuses token streams longer than this (version and end included);
    // 0: no limit.
    void SetShaderTokenLimit(unsigned tokens);

    const std::vector<D3d9StandInCall>& Calls() const;
    // Texts of the calls of one method (all calls when null), in order.
    std::vector<std::string> CallTexts(const char* method = nullptr) const;
    unsigned CallCount(const char* method) const;
    void ClearCalls();
    // Calls on released objects and releases below zero, as texts.
    const std::vector<std::string>& Misuse() const;
    // Names of the objects the program still holds references to.
    std::vector<std::string> LiveObjects() const;

    // Devices in creation order.
    unsigned DeviceCount() const;
    IDirect3DDevice9* Device(unsigned index) const;
    const D3d9StandInDeviceState& DeviceState(unsigned index) const;
    // The device reports itself lost (Present) and not reset (TestCooperativeLevel) until a
    // Reset succeeds.
    void SetDeviceLost(unsigned index);

    // Read-back without recording. Objects must be the stand-in's.
    std::string Name(IUnknown* object) const;
    D3DSURFACE_DESC SurfaceDesc(IDirect3DSurface9* surface) const;
    // The surface's memory, rows of pitch bytes (blocks of four rows for DXT formats).
    uint8_t* SurfaceBits(IDirect3DSurface9* surface, uint32_t* pitch) const;
    // Face 0 for a 2-D texture.
    IDirect3DSurface9* TextureLevel(IDirect3DBaseTexture9* texture, uint32_t face, uint32_t level) const;
    const std::vector<uint8_t>& BufferBytes(IUnknown* buffer) const;
    const std::vector<uint32_t>& ShaderTokens(IUnknown* shader) const;
    const std::vector<D3DVERTEXELEMENT9>& DeclarationElements(IDirect3DVertexDeclaration9* declaration) const;

private:
    std::unique_ptr<CStandInRoot> m_root;
};
