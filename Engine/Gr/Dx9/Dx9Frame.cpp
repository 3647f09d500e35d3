#include "Engine/Gr/Dx9/Dx9Frame.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Device.h"
#include "Engine/Gr/Dx9/Dx9Draw.h"
#include "Engine/Gr/Dx9/Dx9PerfHud.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"

#include <errno.h>
#include <math.h>
#include <time.h>

// Performance counters the present adds to: texture bytes, and texture plus target bytes.
constexpr uint32_t DX9_COUNTER_TEXTURE_BYTES = 16;
constexpr uint32_t DX9_COUNTER_VIDEO_BYTES = 17;
// The haze ramp's steepest reciprocal; with the end it must stay finite for any view distance.
constexpr float DX9_HAZE_RECIPROCAL_MAX = 1e16f;

static bool Is32Bit(uint32_t format) {
    return format >= D3DFMT_R8G8B8 && format <= D3DFMT_X8R8G8B8;
}

static uint32_t FormatBits(uint32_t format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_G16R16:
    case D3DFMT_V16U16:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_V8U8:
        return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
        return 8;
    case D3DFMT_DXT1:
        return 4;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 8;
    default:
        return 0;  // depth formats included
    }
}

static uint32_t SurfaceBytes(IDirect3DSurface9* surface) {
    if (!surface)
        return 0;
    D3DSURFACE_DESC desc;
    DX9_CHECK(surface->GetDesc(&desc));
    return desc.Width * desc.Height * FormatBits(desc.Format) / 8;
}

static void Release(IDirect3DSurface9** surface) {
    if (*surface) {
        (*surface)->Release();
        *surface = nullptr;
    }
}

uint32_t Dx9EnsureScene(Dx9Context* context) {
    if (context->inScene)
        return DDI_RESULT_OK;
    if (context->devLost && !Dx9ApplyChanges(context, DX9_CHANGE_MODE))
        return DDI_RESULT_DEVICE_LOST;
    // A minimised window applies without a reset: a device that was never made stays absent.
    if (!context->device)
        return DDI_RESULT_DEVICE_LOST;
    if (FAILED(context->device->BeginScene()))
        return DDI_RESULT_DEVICE_LOST;
    context->inScene = 1;
    return DDI_RESULT_OK;
}

void Dx9EndScene(Dx9Context* context) {
    if (!context->inScene)
        return;
    context->inScene = 0;
    DX9_CHECK(context->device->EndScene());
}

uint32_t Dx9BeginScene(Dx9Context* context, const void* record) {
    DdiCmdBeginScene cmd = DdiRead<DdiCmdBeginScene>(record);
    // A device whose first creation failed is lost without one: the scene start retries it.
    if (!context->devLost)
        ASSERT(context->device);
    uint32_t result = Dx9EnsureScene(context);
    if (result != DDI_RESULT_OK)
        return result;
    uint32_t flags = 0;
    if ((cmd.clearFlags & 1) ||
        (context->devRenderTarget == DDI_INVALID_ID && (context->adapter.compatFlags & COMPAT_DO_NOT_USE)))
        flags |= D3DCLEAR_TARGET;
    if (cmd.clearFlags & 2) {
        ASSERT(!context->depthDisabled);
        flags |= D3DCLEAR_ZBUFFER;
    }
    if ((cmd.clearFlags & 4) && context->stencilAvailable) {
        ASSERT(!context->depthDisabled);
        flags |= D3DCLEAR_STENCIL;
    }
    if (flags)
        DX9_CHECK(context->device->Clear(0, nullptr, flags, cmd.clearColor, 1.0f, 0));
    return DDI_RESULT_OK;
}

// The overlay draws with the fixed-function state from its reset and leaves the draws'
// vertex format unknown.
static void DrawPerfHud(Dx9Context* context) {
    Dx9ShaderResetState(context);
    Dx9PerfHudDraw(context->perfHud, context);
    Dx9DrawClearVertexFormat(context);
}

uint32_t Dx9Present(Dx9Context* context, const void* record) {
    DdiCmdPresent cmd = DdiRead<DdiCmdPresent>(record);
    ASSERT(context->device);
    if (!context->devWindow)
        return DDI_RESULT_OK;
    Dx9EndScene(context);
    uint32_t targetBytes = context->displayMode.Width * context->displayMode.Height *
                           (Is32Bit(context->displayMode.Format) ? 4 : 2);
    targetBytes += SurfaceBytes(context->backBufferSurface) + SurfaceBytes(context->backBufferDepthSurface) +
                   SurfaceBytes(context->extraDepthSurface);
    const IGrDdiServices& services = Dx9Services();
    services.perfAddCounter(DX9_COUNTER_TEXTURE_BYTES, context->usedTextureBytes);
    services.perfAddCounter(DX9_COUNTER_VIDEO_BYTES, targetBytes + context->usedTextureBytes);
    Dx9ReleaseCachedSurfaces(context);
    if (context->perfHud && !context->devLost)
        DrawPerfHud(context);
    if (!cmd.resetSeen) {
        if (context->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            context->devLost = 1;
        if (context->minFrameMs) {
            uint64_t now = ExeTimeGetSystemTime();
            uint64_t elapsed = (now - context->lastPresentTime) / 10000;
            if (elapsed < context->minFrameMs) {
                uint64_t waitNs = (context->minFrameMs - elapsed) * 1000000ull;
                timespec wait = {(time_t)(waitNs / 1000000000ull), (long)(waitNs % 1000000000ull)};
                while (clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &wait) == EINTR) {
                }
            }
            context->lastPresentTime = now;
        }
    }
    Dx9BufferFrameStep(context);
    Dx9BalanceTextureMemory(context, targetBytes);
    if (++context->frameNumber == 0)
        context->frameNumber = 1;
    context->usedTextureBytes = 0;
    OsInputQueueTrim(context->devWindow->m_windowId);
    if (context->needsRestore) {
        context->needsRestore = 0;
        OsWindowMsg msg = {context->devWindow->m_windowId, OS_WM_APP_0, 0, 0, nullptr};
        OsInputPost(&msg);
    }
    return DDI_RESULT_OK;
}

uint32_t Dx9ApplyViewport(Dx9Context* context) {
    uint32_t width = context->backBufferDesc.Width;
    uint32_t height = context->backBufferDesc.Height;
    if (context->devRenderTarget != DDI_INVALID_ID) {
        IDirect3DSurface9* surface = nullptr;
        uint32_t size[2];
        Dx9TextureGetSurface(context, context->devRenderTarget, 0, &surface, size);
        if (surface) {
            width = size[0];
            height = size[1];
            surface->Release();
        }
    }
    if ((int)width < 0 || (int)height < 0)
        LogWrite(LOG_TYPE_ERROR, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", context->devRenderTarget,
                 width, height, context->backBufferDesc.Width, context->backBufferDesc.Height);
    ASSERT((int)width >= 0);
    ASSERT((int)height >= 0);
    const float* f = context->viewportFractions;
    int32_t left = (int32_t)lroundf(f[0] * (float)width);
    int32_t top = (int32_t)lroundf((1.0f - f[3]) * (float)height);
    int32_t right = (int32_t)lroundf(f[2] * (float)width);
    int32_t bottom = (int32_t)lroundf((1.0f - f[1]) * (float)height);
    D3DVIEWPORT9 viewport = {(uint32_t)left, (uint32_t)top, (uint32_t)(right - left), (uint32_t)(bottom - top), 0.0f,
                             1.0f};
    return FAILED(context->device->SetViewport(&viewport)) ? DDI_RESULT_UNAVAILABLE : DDI_RESULT_OK;
}

uint32_t Dx9SetViewport(Dx9Context* context, const void* record) {
    DdiCmdSetViewport cmd = DdiRead<DdiCmdSetViewport>(record);
    context->viewportFractions[0] = cmd.x0;
    context->viewportFractions[1] = cmd.y0;
    context->viewportFractions[2] = cmd.x1;
    context->viewportFractions[3] = cmd.y1;
    if (!cmd.inFrame)
        return DDI_RESULT_OK;
    ASSERT(context->device);
    if (context->devLost)
        return DDI_RESULT_OK;
    Dx9ApplyViewport(context);
    return DDI_RESULT_OK;
}

uint32_t Dx9ApplyClipPlanes(Dx9Context* context) {
    return Dx9ApplyClipPlanesThrough(context, nullptr);
}

uint32_t Dx9ApplyClipPlanesThrough(Dx9Context* context, const float* matrix) {
    context->clipPlaneCount = context->clipPlaneStored;
    if (context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES)
        return DDI_RESULT_OK;
    if (!matrix)
        context->clipFrustumId = DDI_INVALID_ID;
    bool failed = false;
    for (uint32_t i = 0; i < context->clipPlaneCount; ++i) {
        const float* p = context->clipPlaneList[i];
        float plane[4] = {p[0], p[1], p[2], p[3]};
        if (matrix) {
            for (unsigned j = 0; j < 4; ++j)
                plane[j] = p[0] * matrix[j] + p[1] * matrix[4 + j] + p[2] * matrix[8 + j] + p[3] * matrix[12 + j];
        }
        failed |= FAILED(context->device->SetClipPlane(i, plane));
    }
    failed |= FAILED(context->device->SetRenderState(D3DRS_CLIPPLANEENABLE, (1u << context->clipPlaneCount) - 1));
    return failed ? DDI_RESULT_UNAVAILABLE : DDI_RESULT_OK;
}

uint32_t Dx9SetClipPlanes(Dx9Context* context, const void* record) {
    DdiCmdSetClipPlanes cmd = DdiRead<DdiCmdSetClipPlanes>(record);
    ASSERT(context->device);
    // The device has 16 user planes at most; the record cannot hold more than its size.
    uint32_t room = cmd.hdr.size > sizeof(cmd) ? (cmd.hdr.size - (uint32_t)sizeof(cmd)) / (uint32_t)sizeof(DdiClipPlane)
                                               : 0;
    uint32_t count = cmd.planeCount < room ? cmd.planeCount : room;
    if (count > 16)
        count = 16;
    const uint8_t* planes = (const uint8_t*)record + sizeof(cmd);
    for (uint32_t i = 0; i < count; ++i) {
        DdiClipPlane plane = DdiRead<DdiClipPlane>(planes + i * sizeof(DdiClipPlane));
        context->clipPlaneList[i][0] = plane.a;
        context->clipPlaneList[i][1] = plane.b;
        context->clipPlaneList[i][2] = plane.c;
        context->clipPlaneList[i][3] = plane.d;
    }
    context->clipPlaneStored = count;
    if (cmd.inFrame && !context->devLost)
        Dx9ApplyClipPlanes(context);
    return DDI_RESULT_OK;
}

void Dx9ApplyCursor(Dx9Context* context) {
    if (!context->devWindow)
        return;
    if (context->cursorTextureId == DDI_INVALID_ID) {
        context->devWindow->RemoveCursor();
        return;
    }
    constexpr uint32_t SIZE = WIN32_WINDOW_CURSOR_SIZE;
    constexpr uint32_t FORMAT_ARGB_8888 = 0, FORMAT_RGB_565 = 5, FORMAT_A_8 = 12;
    bool is32 = Is32Bit(context->displayMode.Format);
    uint8_t alpha[SIZE * SIZE];
    uint32_t colour[SIZE * SIZE];
    const IGrDdiServices& services = Dx9Services();
    services.textureBlt(context->cursorTextureId, alpha, FORMAT_A_8, SIZE, 0);
    uint32_t format = is32 ? FORMAT_ARGB_8888 : FORMAT_RGB_565;
    services.textureBlt(context->cursorTextureId, colour, format, is32 ? SIZE * 4 : SIZE * 2, 0);
    for (uint32_t i = 0; i < SIZE * SIZE; ++i) {
        if (alpha[i] >= 128)
            continue;
        if (is32)
            colour[i] = 0;
        else
            ((uint16_t*)colour)[i] = 0;
    }
    context->devWindow->SetCursorImage(format, colour, alpha, context->cursorHotSpot[0], context->cursorHotSpot[1]);
}

uint32_t Dx9SetCursor(Dx9Context* context, const void* record) {
    DdiCmdSetCursor cmd = DdiRead<DdiCmdSetCursor>(record);
    if (!(context->adapter.caps & DX9_CAP_HW_CURSOR))
        return DDI_RESULT_UNAVAILABLE;
    context->cursorTextureId = cmd.textureId;
    context->cursorHotSpot[0] = cmd.hotSpotX;
    context->cursorHotSpot[1] = cmd.hotSpotY;
    Dx9ApplyCursor(context);
    return DDI_RESULT_OK;
}

uint32_t Dx9GetWindow(Dx9Context* context, const void* record) {
    DdiCmdGetWindow cmd = DdiRead<DdiCmdGetWindow>(record);
    IDirect3D9* d3d = Dx9BindGet();
    ASSERT(d3d);
    *cmd.window = context->devWindow ? (DdiWindow)const_cast<Win32WindowHandle*>(context->devWindow->GetHwnd())
                                     : nullptr;
    return DDI_RESULT_OK;
}

void Dx9ReleaseCachedSurfaces(Dx9Context* context) {
    Release(&context->backBufferSurface);
    Release(&context->backBufferDepthSurface);
}

void Dx9ReleaseFrameSurfaces(Dx9Context* context) {
    Release(&context->extraDepthSurface);
    context->extraDepthSize[0] = context->extraDepthSize[1] = 0;
    Release(&context->readbackSurface);
    context->readbackSize[0] = context->readbackSize[1] = 0;
    context->readbackFormat = 0;
}

uint32_t Dx9SetHaze(Dx9Context* context, const void* record) {
    DdiCmdSetHaze cmd = DdiRead<DdiCmdSetHaze>(record);
    if (cmd.end == 0 || cmd.end < cmd.start) {
        context->hazeOn = 0;
        return DDI_RESULT_OK;
    }
    context->hazeOn = 1;
    float span = cmd.end - cmd.start;
    context->hazeRange[0] = cmd.start;
    context->hazeRange[1] = cmd.end;
    // An end equal to the start is a hard edge: a steep finite ramp keeps the fog 0 or 1.
    context->hazeRange[2] = span > 0 ? 1.0f / span : DX9_HAZE_RECIPROCAL_MAX;
    context->hazeRange[3] = span > 0 ? cmd.end / span : cmd.end * DX9_HAZE_RECIPROCAL_MAX;
    context->hazeColor[0] = (float)(cmd.color >> 16 & 0xFF) / 255.0f;
    context->hazeColor[1] = (float)(cmd.color >> 8 & 0xFF) / 255.0f;
    context->hazeColor[2] = (float)(cmd.color & 0xFF) / 255.0f;
    context->hazeColor[3] = 1.0f;
    context->hazeColorArgb = cmd.color;
    return DDI_RESULT_OK;
}

uint32_t Dx9SetHazeHeight(Dx9Context* context, const void* record) {
    if (context->adapter.compatFlags & COMPAT_NO_HEIGHT_HAZE)
        return DDI_RESULT_OK;
    DdiCmdSetHazeHeight cmd = DdiRead<DdiCmdSetHazeHeight>(record);
    if (!(cmd.second > cmd.first)) {
        context->hazeHeightOn = 0;
        return DDI_RESULT_OK;
    }
    float d = cmd.second - cmd.first;
    context->hazeHeightOn = 1;
    context->hazeHeight[0] = cmd.first;
    context->hazeHeight[1] = 1.0f / (2.0f * d);
    context->hazeHeight[2] = 1.0f / d;
    context->hazeHeight[3] = cmd.second / d;
    return DDI_RESULT_OK;
}

uint32_t Dx9SetLight(Dx9Context* context, const void* record) {
    DdiCmdSetLight cmd = DdiRead<DdiCmdSetLight>(record);
    // The slot comes from the engine's own light code; one past the table is its mistake.
    ASSERT(cmd.slot < DX9_LIGHT_SLOTS);
    Dx9LightSlot& slot = context->lightSlots[cmd.slot];
    slot.type = cmd.lightType;
    for (unsigned i = 0; i < 3; ++i)
        slot.vector[i] = cmd.vector[i];
    slot.color[0] = cmd.color[2];
    slot.color[1] = cmd.color[1];
    slot.color[2] = cmd.color[0];
    slot.color[3] = 0;
    slot.color2[0] = cmd.color2[2];
    slot.color2[1] = cmd.color2[1];
    slot.color2[2] = cmd.color2[0];
    slot.color2[3] = 0;
    slot.rangeReciprocal = 32.0f / cmd.range;
    slot.range = cmd.range < 1e19f ? cmd.range : 1e19f;
    return DDI_RESULT_OK;
}

uint32_t Dx9DisableCaps(Dx9Context* context, const void* record) {
    DdiCmdDisableCaps cmd = DdiRead<DdiCmdDisableCaps>(record);
    constexpr uint32_t allowDisable = DX9_CAP_VERTEX_SHADERS | DX9_CAP_VS_COMPANION | DX9_CAP_PS_11;
    uint32_t disabledDevCaps = cmd.caps;
    if (!(disabledDevCaps & allowDisable))
        AssertFail("cmd.disabledDevCaps & allowDisable", ASSERT_FILE, __LINE__);
    if (disabledDevCaps & DX9_CAP_VERTEX_SHADERS)
        disabledDevCaps |= DX9_CAP_VS_COMPANION;
    context->adapter.caps &= ~disabledDevCaps;
    Dx9Services().deviceSetMetric(context->devIndex, context->devMode, 19,
                                  context->adapter.caps | (context->stencilAvailable ? (uint32_t)DX9_CAP_STENCIL : 0u),
                                  false);
    return DDI_RESULT_OK;
}

uint32_t Dx9GetAdapterText(Dx9Context* context, const void* record) {
    DdiCmdGetAdapterText cmd = DdiRead<DdiCmdGetAdapterText>(record);
    if (cmd.compatFlag)
        *cmd.compatFlag = (context->adapter.compatFlags & COMPAT_NO_ADAPTER_TEXT) ? 0 : 1;
    if (cmd.buffer && cmd.bufferChars) {
        const char16_t* name = context->adapter.vendorName;
        uint32_t i = 0;
        for (; i + 1 < cmd.bufferChars && i < sizeof(context->adapter.vendorName) / sizeof(char16_t) && name[i]; ++i)
            cmd.buffer[i] = name[i];
        cmd.buffer[i] = 0;
    }
    return DDI_RESULT_OK;
}

uint32_t IDxDeviceGetRenderTarget(const Dx9Context* context) {
    return context->devRenderTarget;
}

uint32_t Dx9GetBackBufferFormat(const Dx9Context* context) {
    return context->displayMode.Format;
}

uint32_t Dx9GetClipFrustum(const Dx9Context* context) {
    return context->clipFrustumId;
}

static void CacheTargetSurfaces(Dx9Context* context) {
    if (!context->backBufferSurface)
        DX9_CHECK(context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &context->backBufferSurface));
    if (!context->backBufferDepthSurface) {
        // A device without an automatic depth buffer answers not-found; it simply has none.
        HRESULT result = context->device->GetDepthStencilSurface(&context->backBufferDepthSurface);
        if (FAILED(result) && result != D3DERR_NOTFOUND)
            Dx9FailStop(result, ASSERT_FILE, __LINE__);
    }
}

// Grows the extra depth surface to at least width x height.
static uint32_t EnsureExtraDepth(Dx9Context* context, uint32_t width, uint32_t height) {
    if (context->extraDepthSurface && context->extraDepthSize[0] >= width && context->extraDepthSize[1] >= height)
        return DDI_RESULT_OK;
    uint32_t newWidth = width > context->extraDepthSize[0] ? width : context->extraDepthSize[0];
    uint32_t newHeight = height > context->extraDepthSize[1] ? height : context->extraDepthSize[1];
    Release(&context->extraDepthSurface);
    context->extraDepthSize[0] = context->extraDepthSize[1] = 0;
    context->device->EvictManagedResources();
    HRESULT result = context->device->CreateDepthStencilSurface(newWidth, newHeight, context->depthFormat,
                                                                D3DMULTISAMPLE_NONE, 0, 1, &context->extraDepthSurface);
    if (result == D3DERR_OUTOFVIDEOMEMORY) {
        context->extraDepthSurface = nullptr;
        return DDI_RESULT_NO_MEMORY;
    }
    DX9_CHECK(result);
    context->extraDepthSize[0] = newWidth;
    context->extraDepthSize[1] = newHeight;
    return DDI_RESULT_OK;
}

uint32_t Dx9SetRenderTarget(Dx9Context* context, const void* record) {
    DdiCmdSetRenderTarget cmd = DdiRead<DdiCmdSetRenderTarget>(record);
    ASSERT(context->device);
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    CacheTargetSurfaces(context);
    context->devRenderTarget = cmd.colorId;
    IDirect3DSurface9* depthTarget = nullptr;
    if (cmd.depthId != DDI_INVALID_ID) {
        uint32_t depthSize[2];
        Dx9TextureGetSurface(context, cmd.depthId, 0, &depthTarget, depthSize);
        // Depth textures are made by the front end for this use; one without a surface
        // (lost with the device, or refused) leaves the target without that depth.
        if (!depthTarget)
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Depth target 0x%x has no surface", cmd.depthId);
    }
    uint32_t result = DDI_RESULT_OK;
    if (cmd.colorId == DDI_INVALID_ID) {
        context->depthDisabled = 0;
        DX9_CHECK(context->device->SetRenderTarget(0, context->backBufferSurface));
        DX9_CHECK(context->device->SetDepthStencilSurface(depthTarget ? depthTarget
                                                                      : context->backBufferDepthSurface));
        Dx9ApplyViewport(context);
    } else {
        IDirect3DSurface9* surface = nullptr;
        uint32_t size[2];
        result = Dx9TextureGetSurface(context, cmd.colorId, 0, &surface, size);
        if (surface) {
            context->depthDisabled = !cmd.useDepthBuffer;
            IDirect3DSurface9* depth = nullptr;
            if (cmd.useDepthBuffer || (context->adapter.compatFlags & COMPAT_ALWAYS_DEPTH)) {
                if (depthTarget) {
                    depth = depthTarget;
                } else if (size[0] > context->backBufferDesc.Width || size[1] > context->backBufferDesc.Height ||
                           context->multiSampleType) {
                    if (EnsureExtraDepth(context, size[0], size[1]) != DDI_RESULT_OK)
                        result = DDI_RESULT_NO_MEMORY;
                    depth = context->extraDepthSurface;
                } else {
                    depth = context->backBufferDepthSurface;
                }
            }
            HRESULT set = context->device->SetRenderTarget(0, surface);
            if (set == D3DERR_DRIVERINTERNALERROR) {
                surface->Release();
                if (depthTarget)
                    depthTarget->Release();
                context->needsRestore = 1;
                return DDI_RESULT_SKIPPED;
            }
            DX9_CHECK(set);
            DX9_CHECK(context->device->SetDepthStencilSurface(depth));
            surface->Release();
        }
    }
    if (depthTarget)
        depthTarget->Release();
    return result;
}

// The GR_FORMAT of a back-buffer format, for the read-back callback.
static uint32_t ReadbackFormat(uint32_t format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 4;  // "RGB 888"
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 0;  // "ARGB 8888"
    case D3DFMT_R5G6B5:
        return 5;  // "RGB 565"
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return 3;  // "ARGB 1555"
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return 2;  // "ARGB 4444"
    default:
        AssertFail("No valid case for switch variable 'mode.Format'", ASSERT_FILE, __LINE__);
    }
}

// The back buffer into the read-back surface; a multisampled one is resolved first.
static uint32_t ReadBackBuffer(Dx9Context* context, uint32_t width, uint32_t height, uint32_t format) {
    IDirect3DDevice9* device = context->device;
    if (!context->readbackSurface || context->readbackSize[0] != width || context->readbackSize[1] != height ||
        context->readbackFormat != format) {
        Release(&context->readbackSurface);
        HRESULT result =
            device->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, &context->readbackSurface);
        if (result == D3DERR_INVALIDCALL)
            LogWrite(LOG_TYPE_ERROR, "(%u, %u, %u)\n", width, height, format);
        DX9_CHECK(result);
        context->readbackSize[0] = width;
        context->readbackSize[1] = height;
        context->readbackFormat = format;
    }
    IDirect3DSurface9* backBuffer = nullptr;
    DX9_CHECK(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    IDirect3DSurface9* resolve = nullptr;
    if (context->multiSampleType) {
        HRESULT result = device->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, 0, &resolve);
        if (FAILED(result)) {
            device->EvictManagedResources();
            result = device->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, 0, &resolve);
        }
        if (FAILED(result)) {
            LogWrite(LOG_TYPE_ERROR,
                     "Unable to create temp resolving surface for anti-aliased back buffer. (%u, %u) %u 0x%08x", width,
                     height, format, (uint32_t)result);
            resolve = nullptr;
        } else {
            result = device->StretchRect(backBuffer, nullptr, resolve, nullptr, D3DTEXF_POINT);
            if (FAILED(result)) {
                LogWrite(LOG_TYPE_ERROR, "StretchRect to resolve surface failed. (%u, %u) %u 0x%08x", width, height,
                         format, (uint32_t)result);
                Release(&resolve);
            }
        }
    }
    HRESULT result = device->GetRenderTargetData(resolve ? resolve : backBuffer, context->readbackSurface);
    Release(&resolve);
    backBuffer->Release();
    if (result == D3DERR_DEVICELOST)
        return DDI_RESULT_DEVICE_LOST;
    if (result == D3DERR_NOTAVAILABLE)
        return DDI_RESULT_UNAVAILABLE;
    return FAILED(result) ? DDI_RESULT_NOT_IMPLEMENTED : DDI_RESULT_OK;
}

uint32_t Dx9ReadPixels(Dx9Context* context, const void* record) {
    DdiCmdReadPixels cmd = DdiRead<DdiCmdReadPixels>(record);
    ASSERT(context->device);
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    Dx9EndScene(context);
    if (context->perfHud)
        DrawPerfHud(context);
    IDirect3DSurface9* surface = nullptr;
    uint32_t sourceSize[2];
    uint32_t sourceFormat;
    uint32_t result;
    bool owned = true;  // the read-back surface stays the context's
    if (context->devRenderTarget == DDI_INVALID_ID) {
        sourceSize[0] = context->backBufferDesc.Width;
        sourceSize[1] = context->backBufferDesc.Height;
        if (!sourceSize[0] || !sourceSize[1])
            return DDI_RESULT_OK;
        uint32_t format = context->backBufferDesc.Format;
        sourceFormat = ReadbackFormat(format);
        result = ReadBackBuffer(context, sourceSize[0], sourceSize[1], format);
        surface = context->readbackSurface;
        owned = false;
    } else {
        result = Dx9TextureGetSurface(context, context->devRenderTarget, DX9_SURFACE_READBACK, &surface, sourceSize);
        if (result != DDI_RESULT_OK) {
            if (surface)
                surface->Release();
            return result;
        }
        if (!surface || !sourceSize[0] || !sourceSize[1]) {
            if (surface)
                surface->Release();
            return DDI_RESULT_OK;
        }
        D3DSURFACE_DESC desc;
        DX9_CHECK(surface->GetDesc(&desc));
        sourceFormat = ReadbackFormat(desc.Format);
    }
    uint32_t destSize[2] = {cmd.width, cmd.height};
    D3DLOCKED_RECT locked;
    if (result == DDI_RESULT_OK && !FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        cmd.callback(cmd.pixels, cmd.format, destSize, locked.pBits, sourceFormat, sourceSize,
                     (uint32_t)locked.Pitch);
        surface->UnlockRect();
    } else {
        cmd.callback(cmd.pixels, cmd.format, destSize, nullptr, sourceFormat, sourceSize, 0);
    }
    if (owned)
        surface->Release();
    return result;
}

uint32_t Dx9CopyBackBuffer(Dx9Context* context, const void* record) {
    DdiCmdCopyBackBuffer cmd = DdiRead<DdiCmdCopyBackBuffer>(record);
    ASSERT(context->device);
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    Dx9EndScene(context);
    ASSERT(context->devRenderTarget == DDI_INVALID_ID);
    IDirect3DSurface9* backBuffer = nullptr;
    DX9_CHECK(context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    IDirect3DSurface9* surface = nullptr;
    uint32_t size[2];
    Dx9TextureGetSurface(context, cmd.textureId, 0, &surface, size);
    uint32_t result = DDI_RESULT_UNAVAILABLE;
    if (surface && size[0] == context->backBufferDesc.Width && size[1] == context->backBufferDesc.Height) {
        HRESULT copy = context->device->StretchRect(backBuffer, nullptr, surface, nullptr, D3DTEXF_NONE);
        if (copy == D3DERR_DEVICELOST) {
            result = DDI_RESULT_DEVICE_LOST;
        } else {
            if (FAILED(copy)) {
                D3DSURFACE_DESC desc;
                surface->GetDesc(&desc);
                LogWrite(LOG_TYPE_ERROR, "Failed to copy %u to %u.\n", context->backBufferDesc.Format, desc.Format);
            }
            DX9_CHECK(copy);
            result = DDI_RESULT_OK;
        }
    }
    if (surface)
        surface->Release();
    backBuffer->Release();
    return result;
}

uint32_t Dx9SetFrustumClipPlanes(Dx9Context* context, const float* matrix, uint32_t frustumId) {
    ASSERT(frustumId == DDI_INVALID_ID || matrix);
    context->clipFrustumId = frustumId;
    return Dx9ApplyClipPlanesThrough(context, matrix);
}
