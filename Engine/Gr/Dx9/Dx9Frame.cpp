#include "Engine/Gr/Dx9/Dx9Frame.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Device.h"
#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"

#include <chrono>
#include <math.h>
#include <thread>

// Performance counters the present adds to: texture bytes, and texture plus target bytes.
constexpr uint32_t DX9_COUNTER_TEXTURE_BYTES = 16;
constexpr uint32_t DX9_COUNTER_VIDEO_BYTES = 17;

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

uint32_t Dx9Present(Dx9Context* context, const void* record) {
    DdiCmdPresent cmd = DdiRead<DdiCmdPresent>(record);
    ASSERT(context->device);
    if (!context->devWindow)
        return DDI_RESULT_OK;
    Dx9EndScene(context);
    uint32_t targetBytes = context->displayMode.Width * context->displayMode.Height *
                           (Is32Bit(context->displayMode.Format) ? 4 : 2);
    targetBytes += SurfaceBytes(context->backBufferSurface) + SurfaceBytes(context->backBufferDepthSurface);
    const IGrDdiServices& services = Dx9Services();
    services.perfAddCounter(DX9_COUNTER_TEXTURE_BYTES, context->usedTextureBytes);
    services.perfAddCounter(DX9_COUNTER_VIDEO_BYTES, targetBytes + context->usedTextureBytes);
    Dx9ReleaseCachedSurfaces(context);
    if (!cmd.resetSeen) {
        if (context->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            context->devLost = 1;
        if (context->minFrameMs) {
            uint64_t now = ExeTimeGetSystemTime();
            uint64_t elapsed = (now - context->lastPresentTime) / 10000;
            if (elapsed < context->minFrameMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(context->minFrameMs - elapsed));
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
    // Texture targets are not made yet: the back buffer is the only target.
    uint32_t width = context->backBufferDesc.Width;
    uint32_t height = context->backBufferDesc.Height;
    if ((int)width < 0 || (int)height < 0)
        LogWrite(LOG_TYPE_ERROR, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", context->devRenderTarget,
                 width, height, width, height);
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
    context->clipPlaneCount = context->clipPlaneStored;
    if (context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES)
        return DDI_RESULT_OK;
    context->clipFrustumId = DDI_INVALID_ID;
    bool failed = false;
    for (uint32_t i = 0; i < context->clipPlaneCount; ++i)
        failed |= FAILED(context->device->SetClipPlane(i, context->clipPlaneList[i]));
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
    context->hazeRange[2] = 1.0f / span;
    context->hazeRange[3] = cmd.end / span;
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
