#pragma once
// The stand-in's objects and its recorder, shared by its source files.

#include "Platform/D3d9/StandIn/D3d9StandIn.h"

#include <stdarg.h>

class CStandInRoot;
class CStandInDevice;

// Printf into a string.
std::string StandInFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StandInRect(const RECT* rect);

// Bits per pixel, and block bytes for the four-by-four block formats (0 otherwise).
struct StandInFormatInfo {
    uint32_t bits;
    uint32_t blockBytes;
    bool depth;
    bool stencil;
};
bool StandInGetFormat(uint32_t format, StandInFormatInfo* info);
// Bytes of one vertex of an FVF word; 0 for a word the stand-in does not know.
uint32_t StandInFvfSize(uint32_t fvf);

struct D3d9StandInAdapter;
// Checks the settings of a create or reset against the adapter and resolves the back
// buffer's format and count in them; false: D3DERR_INVALIDCALL.
bool StandInCheckParams(const D3d9StandInAdapter& adapter, D3DPRESENT_PARAMETERS* params);
// CheckDeviceFormat's answer: the stand-in's own refusals, then the fixture's.
HRESULT StandInCheckFormat(const D3d9StandInAdapter& adapter, uint32_t usage, uint32_t resourceType, uint32_t format);

class CStandInObject {
public:
    CStandInObject(CStandInRoot* root, std::string name) : m_root(root), m_name(std::move(name)) {}
    virtual ~CStandInObject() = default;
    CStandInObject(const CStandInObject&) = delete;
    CStandInObject& operator=(const CStandInObject&) = delete;

    // Held by the program, or part of an object that is.
    bool Usable() const { return m_refs || (m_container && m_container->Usable()); }
    // Release, recorded; the references of the program count down to 0.
    uint32_t DoRelease();

    CStandInRoot* m_root;
    std::string m_name;
    uint32_t m_refs = 1;
    CStandInObject* m_container = nullptr;  // the texture of a level, the device of a back buffer
};

// One recorded call: the constructor records it (and may throw for a hook); Done sets its
// result. When the hook answers, Injected is true and Result holds the hook's result.
class CStandInCall {
public:
    CStandInCall(CStandInObject* object, const char* method);
    CStandInCall(CStandInObject* object, const char* method, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    CStandInCall(CStandInRoot* root, const std::string& object, const char* method, const std::string& args);

    bool Injected() const { return m_injected; }
    HRESULT Result() const { return m_result; }
    HRESULT Done(HRESULT result);
    // Appends " -> name" of the object the call made.
    HRESULT Done(HRESULT result, CStandInObject* made);
    // Appends text to the recorded arguments.
    void Append(const std::string& text);

private:
    void Start(CStandInObject* object, const char* method, const std::string& args);
    void Record(const std::string& object, const char* method, const std::string& args);

    CStandInRoot* m_root;
    size_t m_index;
    bool m_injected;
    HRESULT m_result;
};

class CStandInSurface : public IDirect3DSurface9, public CStandInObject {
public:
    CStandInSurface(CStandInRoot* root, std::string name, CStandInDevice* device, const D3DSURFACE_DESC& desc,
                    bool lockable);
    uint32_t Release() override { return DoRelease(); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override;
    HRESULT UnlockRect() override;

    // Shared by the texture's own LockRect.
    HRESULT Lock(D3DLOCKED_RECT* locked, const RECT* rect);
    void Reshape(const D3DSURFACE_DESC& desc);
    uint32_t Rows() const;

    CStandInDevice* m_device;
    D3DSURFACE_DESC m_desc;
    std::vector<uint8_t> m_bits;
    uint32_t m_pitch = 0;
    bool m_lockable;
    bool m_locked = false;
};

class CStandInTextureBase : public CStandInObject {
public:
    CStandInTextureBase(CStandInRoot* root, std::string name, CStandInDevice* device, bool cube, uint32_t width,
                        uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool);

    uint32_t DoSetPriority(uint32_t priority);
    uint32_t DoSetLOD(uint32_t lod);
    void DoPreLoad();
    HRESULT DoLockRect(uint32_t face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags,
                       CStandInCall* call);
    HRESULT DoUnlockRect(uint32_t face, uint32_t level, CStandInCall* call);
    bool AnyLocked() const;
    uint32_t LevelCount() const { return (uint32_t)m_faces[0].size(); }

    CStandInDevice* m_device;
    bool m_cube;
    uint32_t m_width, m_height, m_usage, m_format, m_pool;
    uint32_t m_lod = 0;
    uint32_t m_priority = 0;
    std::vector<CStandInSurface*> m_faces[6];  // one face for a 2-D texture
};

class CStandInTexture : public IDirect3DTexture9, public CStandInTextureBase {
public:
    using CStandInTextureBase::CStandInTextureBase;
    uint32_t Release() override { return DoRelease(); }
    uint32_t SetPriority(uint32_t priority) override { return DoSetPriority(priority); }
    uint32_t SetLOD(uint32_t lod) override { return DoSetLOD(lod); }
    void PreLoad() override { DoPreLoad(); }
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override;
    HRESULT UnlockRect(uint32_t level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) override;
};

class CStandInCubeTexture : public IDirect3DCubeTexture9, public CStandInTextureBase {
public:
    using CStandInTextureBase::CStandInTextureBase;
    uint32_t Release() override { return DoRelease(); }
    uint32_t SetPriority(uint32_t priority) override { return DoSetPriority(priority); }
    uint32_t SetLOD(uint32_t lod) override { return DoSetLOD(lod); }
    void PreLoad() override { DoPreLoad(); }
    HRESULT LockRect(uint32_t face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                     uint32_t flags) override;
    HRESULT UnlockRect(uint32_t face, uint32_t level) override;
};

class CStandInBuffer : public CStandInObject {
public:
    CStandInBuffer(CStandInRoot* root, std::string name, CStandInDevice* device, uint32_t length, uint32_t usage,
                   uint32_t format, uint32_t pool)
        : CStandInObject(root, std::move(name)), m_device(device), m_bytes(length), m_usage(usage), m_format(format),
          m_pool(pool) {}
    HRESULT DoLock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT DoUnlock();

    CStandInDevice* m_device;
    std::vector<uint8_t> m_bytes;
    uint32_t m_usage;
    uint32_t m_format;  // the FVF word of a vertex buffer, the index format of an index buffer
    uint32_t m_pool;
    unsigned m_locks = 0;
};

class CStandInVertexBuffer : public IDirect3DVertexBuffer9, public CStandInBuffer {
public:
    using CStandInBuffer::CStandInBuffer;
    uint32_t Release() override { return DoRelease(); }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        return DoLock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return DoUnlock(); }
};

class CStandInIndexBuffer : public IDirect3DIndexBuffer9, public CStandInBuffer {
public:
    using CStandInBuffer::CStandInBuffer;
    uint32_t Release() override { return DoRelease(); }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        return DoLock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return DoUnlock(); }
};

class CStandInDeclaration : public IDirect3DVertexDeclaration9, public CStandInObject {
public:
    using CStandInObject::CStandInObject;
    uint32_t Release() override { return DoRelease(); }

    std::vector<D3DVERTEXELEMENT9> m_elements;  // without the end marker
    uint32_t m_stride0 = 0;                     // bytes of one vertex of stream 0
};

class CStandInShader : public CStandInObject {
public:
    using CStandInObject::CStandInObject;
    std::vector<uint32_t> m_tokens;  // version to end token
};

class CStandInVertexShader : public IDirect3DVertexShader9, public CStandInShader {
public:
    using CStandInShader::CStandInShader;
    uint32_t Release() override { return DoRelease(); }
};

class CStandInPixelShader : public IDirect3DPixelShader9, public CStandInShader {
public:
    using CStandInShader::CStandInShader;
    uint32_t Release() override { return DoRelease(); }
};

class CStandInDevice : public IDirect3DDevice9, public CStandInObject {
public:
    CStandInDevice(CStandInRoot* root, std::string name, uint32_t adapter, uint32_t deviceType, void* focusWindow,
                   uint32_t behavior);
    uint32_t Release() override { return DoRelease(); }

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, void* window, const void* dirtyRegion) override;
    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, IDirect3DSurface9** surface) override;
    HRESULT GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT SetDialogBoxMode(uint32_t enable) override;
    void GetGammaRamp(uint32_t swapChain, D3DGAMMARAMP* ramp) override;
    void SetGammaRamp(uint32_t swapChain, uint32_t flags, const D3DGAMMARAMP* ramp) override;
    HRESULT EvictManagedResources() override;

    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, IDirect3DTexture9** texture) override;
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                              IDirect3DCubeTexture9** texture) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               IDirect3DVertexBuffer9** buffer) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                              IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                               uint32_t multiSampleQuality, uint32_t lockable, IDirect3DSurface9** surface) override;
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                      uint32_t multiSampleQuality, uint32_t discard,
                                      IDirect3DSurface9** surface) override;
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        IDirect3DSurface9** surface) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, uint32_t filter) override;

    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetClipPlane(uint32_t index, const float* plane) override;
    HRESULT SetRenderState(uint32_t state, uint32_t value) override;
    HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;

    HRESULT DrawPrimitive(uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(uint32_t primitiveType, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HRESULT DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetFVF(uint32_t fvf) override;
    HRESULT CreateVertexShader(const uint32_t* tokens, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetVertexShaderConstantF(uint32_t first, const float* values, uint32_t count) override;
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                            uint32_t stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT CreatePixelShader(const uint32_t* tokens, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetPixelShaderConstantF(uint32_t first, const float* values, uint32_t count) override;

    // A new device's state over settings already checked.
    void Start(const D3DPRESENT_PARAMETERS& params);

    const D3d9StandInAdapter& Adapter() const;
    D3d9StandInDeviceState m_state;
    CStandInSurface* m_backBuffer = nullptr;
    CStandInSurface* m_autoDepth = nullptr;

private:
    HRESULT CreateShader(const uint32_t* tokens, bool pixel, CStandInShader** made, CStandInCall* call);
    HRESULT CheckDraw(uint32_t primitiveType, uint32_t primitiveCount, uint32_t* vertices) const;
    HRESULT CheckTextures() const;
    HRESULT CheckTargets() const;
    void FillTarget(CStandInSurface* surface, const RECT& rect, uint32_t color);
    void FillDepth(CStandInSurface* surface, const RECT& rect, uint32_t flags, float z, uint32_t stencil);
    uint32_t VertexConstantLimit() const;
    uint32_t PixelConstantLimit() const;
};

class CStandInD3d : public IDirect3D9, public CStandInObject {
public:
    using CStandInObject::CStandInObject;
    uint32_t Release() override { return DoRelease(); }
    uint32_t GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override;
    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                              uint32_t resourceType, uint32_t checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                       uint32_t windowed, uint32_t multiSample, uint32_t* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                   uint32_t renderTargetFormat, uint32_t depthStencilFormat) override;
    HRESULT GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCAPS9* caps) override;
    HRESULT CreateDevice(uint32_t adapter, uint32_t deviceType, void* focusWindow, uint32_t behavior,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;
};

class CStandInDxgiAdapter : public IDXGIAdapter, public CStandInObject {
public:
    CStandInDxgiAdapter(CStandInRoot* root, std::string name, uint32_t index)
        : CStandInObject(root, std::move(name)), m_index(index) {}
    uint32_t Release() override { return DoRelease(); }
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override;

    uint32_t m_index;
};

class CStandInDxgiFactory : public IDXGIFactory, public CStandInObject {
public:
    using CStandInObject::CStandInObject;
    uint32_t Release() override { return DoRelease(); }
    HRESULT EnumAdapters(uint32_t index, IDXGIAdapter** adapter) override;
};

class CStandInDirectDraw : public IDirectDraw7, public CStandInObject {
public:
    using CStandInObject::CStandInObject;
    uint32_t Release() override { return DoRelease(); }
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, uint32_t* total, uint32_t* free) override;
};

class CStandInRoot {
public:
    explicit CStandInRoot(D3d9StandInConfig config) : m_config(std::move(config)) {}

    // A new object of the stand-in, named kind + a number of its own.
    template <class T, class... Args>
    T* Make(const char* kind, Args&&... args) {
        T* object = new T(this, NewName(kind), std::forward<Args>(args)...);
        m_objects.emplace_back(object);
        return object;
    }
    // A new object with a name the caller gives (levels, back buffers).
    template <class T, class... Args>
    T* MakeNamed(std::string name, Args&&... args) {
        T* object = new T(this, std::move(name), std::forward<Args>(args)...);
        m_objects.emplace_back(object);
        return object;
    }
    std::string NewName(const char* kind);
    // Null when the index is beyond the fixtures.
    const D3d9StandInAdapter* Adapter(uint32_t index) const {
        return index < m_config.adapters.size() ? &m_config.adapters[index] : nullptr;
    }
    // The stand-in's object behind an interface, or null.
    static CStandInObject* Object(IUnknown* object) { return object ? dynamic_cast<CStandInObject*>(object) : nullptr; }
    std::string NameOf(IUnknown* object) const;

    struct Hook {
        std::string method;
        unsigned count;
        HRESULT result;
        bool throws;
    };

    D3d9StandInConfig m_config;
    std::vector<D3d9StandInCall> m_calls;
    std::vector<std::string> m_misuse;
    std::vector<Hook> m_hooks;
    unsigned m_tokenLimit = 0;
    std::vector<std::unique_ptr<CStandInObject>> m_objects;
    std::vector<CStandInDevice*> m_devices;
    std::map<std::string, unsigned> m_counters;
};
