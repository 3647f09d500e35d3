#pragma once
// The per-device record every Direct3D 9 handler works on, one per device id, made by
// DDI_CMD_CREATE_CONTEXT and freed after DDI_CMD_DESTROY_CONTEXT (Dx9Entry.h). Fields are
// grouped by the module that owns them; a new context is zero-filled, then set up by the
// device module (Dx9Device.h).

#include "Engine/Gr/Dx9/Dx9Adapter.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Platform/D3d9/D3d9.h"

#include <stdint.h>

class Win32Window;
class CDx9PerfHud;
struct Dx9VertexDeclCache;
struct DxBufferAllocator;
struct Dx9GeosetCaches;
struct Dx9TextureState;
struct Dx9ShaderState;
struct DxShaderCache;

// Words in the order the shaders read them; colours blue, green, red, 0.
struct Dx9LightSlot {
    uint32_t type;  // 0 directional, 1 omni
    float vector[3];  // direction or position
    float color[4];
    float color2[4];
    float rangeReciprocal;  // 32 / range
    float range;  // at most 1e19
};
constexpr unsigned DX9_LIGHT_SLOTS = 32;

// What the draws have bound and set, so that equal bindings and states are skipped
// (Dx9Draw.h loads the defaults).
struct DxDrawState {
    IDirect3DIndexBuffer9* curIndexBuffer;
    IDirect3DVertexBuffer9* curVertexBuffer;
    uint32_t curStride;
    uint32_t curVertexFormat;  // the Direct3D format word set last
    // Render states as last set; -1 for not yet.
    uint32_t colorWrite;
    uint32_t textureFactor;
    uint32_t depthBias;  // float bits
    uint32_t zFunc;
    uint32_t zWrite;
    uint32_t zEnable;
    uint32_t ambientColor;  // the batches' D3DRS_AMBIENT
    uint32_t flagsCache;    // material flags last applied to fog and multisampling
    float cameraPos[4];
    // The light slots of the last lit item, at most 7 of each kind, and the sum of the
    // second colours of all its lights.
    float ambient[4];
    uint32_t dirCount;
    int32_t dirLights[8];
    uint32_t pointCount;
    int32_t pointLights[8];
};

struct Dx9Context {
    // identity
    uint32_t devIndex;
    Dx9Adapter adapter;

    // device (Dx9Device.h)
    IDirect3DDevice9* device;
    uint32_t devLost;
    uint32_t needsRestore;
    uint32_t inScene;
    uint32_t devMode;
    Win32Window* devWindow;
    int windowMonitor;
    RECT windowRect;
    D3DDISPLAYMODE desktopMode;
    D3DDISPLAYMODE displayMode;
    D3DSURFACE_DESC backBufferDesc;
    D3DPRESENT_PARAMETERS presentParams;
    uint32_t depthFormat;
    uint32_t stencilAvailable;
    uint32_t softwareVertexProcessing;
    uint32_t multiSampleType;
    uint32_t multiSampleQuality;
    uint32_t minFrameMs;
    uint32_t vidMemBudget;
    uint32_t maxSkinGroups;
    uint32_t shaderQuality;
    uint32_t trilinearOption;
    uint32_t deferredChanges;
    uint32_t frameNumber;  // starts at 1 and skips 0

    // frame state (Dx9Frame.h)
    uint32_t clipPlaneCount;
    uint32_t clipPlaneStored;
    float clipPlaneList[16][4];
    uint32_t clipFrustumId;
    uint32_t cursorTextureId;
    int32_t cursorHotSpot[2];
    uint32_t devRenderTarget;
    uint32_t depthDisabled;
    float viewportFractions[4];  // x0, y0, x1, y1
    IDirect3DSurface9* backBufferSurface;
    IDirect3DSurface9* backBufferDepthSurface;
    IDirect3DSurface9* extraDepthSurface;  // depth for targets the back buffer's cannot serve
    uint32_t extraDepthSize[2];
    IDirect3DSurface9* readbackSurface;  // system-memory copy of the back buffer
    uint32_t readbackSize[2];
    uint32_t readbackFormat;
    uint64_t lastPresentTime;
    uint32_t usedTextureBytes;
    uint32_t hazeOn;
    float hazeColor[4];
    uint32_t hazeColorArgb;
    float hazeRange[4];  // start, end, 1 / (end - start), end / (end - start)
    uint32_t hazeHeightOn;
    float hazeHeight[4];
    Dx9LightSlot lightSlots[DX9_LIGHT_SLOTS];

    // buffers (Dx9Buffer.h)
    DxBufferAllocator* bufferAllocator;
    Dx9GeosetCaches* geosetCaches;  // by geoset id: converted indices and vertices

    // vertex declarations (Dx9Decl.h)
    Dx9VertexDeclCache* vertexDeclCache;

    // textures (Dx9Texture.h)
    uint32_t texLevelSkip;
    Dx9TextureState* textures;  // the objects by id, their list, bindings and supported formats

    // drawing and shaders (Dx9Draw.h, Dx9Shader.h, Dx9PerfHud.h)
    uint32_t drawInBatch;
    uint32_t drawStateValid;
    DxDrawState drawState;
    // shaders (Dx9Shader.h, Dx9ShaderCache.h)
    Dx9ShaderState* shaderState;  // state caches, constant shadows, the shader objects by id
    DxShaderCache* shaderCache;
    IDirect3DPixelShader9* curPixelShader;  // null when none is set
    IDirect3DVertexShader9* curVertexShader;
    CDx9PerfHud* perfHud;
};

// The services table copied from the latest context creation; shared by every context.
const IGrDdiServices& Dx9Services();
