#include "Engine/Gr/Dx9/Dx9Device.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Decl.h"
#include "Engine/Gr/Dx9/Dx9Draw.h"
#include "Engine/Gr/Dx9/Dx9Frame.h"
#include "Engine/Gr/Dx9/Dx9PerfHud.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceWindow.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"

#include <math.h>
#include <string.h>

// The metrics this driver reads and writes.
enum : uint32_t {
    DX9_METRIC_BIT_DEPTH = 0,
    DX9_METRIC_DIALOG_BOX = 2,
    DX9_METRIC_FRAME_RATE = 3,
    DX9_METRIC_GAMMA = 4,  // 16.16 fixed point; 0 is 1.0
    DX9_METRIC_ANTIALIAS = 5,
    DX9_METRIC_X = 6,
    DX9_METRIC_Y = 7,
    DX9_METRIC_REFRESH = 8,
    DX9_METRIC_SHADER_QUALITY = 9,
    DX9_METRIC_WIDTH = 10,
    DX9_METRIC_HEIGHT = 11,
    DX9_METRIC_TEXTURE_DETAIL = 13,
    DX9_METRIC_TRILINEAR = 14,
    DX9_METRIC_VSYNC = 15,
    DX9_METRIC_FRAME_STYLE = 16,
    DX9_METRIC_DEVICE_ID = 17,
    DX9_METRIC_VENDOR_ID = 18,
    DX9_METRIC_CAPS = 19,
    DX9_METRIC_CLASS_A = 20,
    DX9_METRIC_CLASS_B = 21,
    DX9_METRIC_DESKTOP_REFRESH = 22,
    DX9_METRIC_VIDEO_MEMORY = 25,
};

// Antialiasing levels above this index past the five-entry tables; higher settings take it.
constexpr uint32_t DX9_MAX_ANTIALIAS = 4;
// Engine constants the skinning shaders keep beside the bone matrices, three registers a bone.
constexpr uint32_t DX9_SKIN_RESERVED_CONSTANTS = 53;

static uint32_t s_updating;
static bool s_reportWritten;
static char s_reportText[512];

static bool Metric(Dx9Context* context, uint32_t metric, uint32_t* value) {
    return Dx9Services().deviceGetMetric(context->devIndex, metric, value);
}

static uint32_t MetricOr(Dx9Context* context, uint32_t metric, uint32_t fallback) {
    uint32_t value = fallback;
    Metric(context, metric, &value);
    return value;
}

static void SetMetric(Dx9Context* context, uint32_t metric, uint32_t value, bool mark = false) {
    Dx9Services().deviceSetMetric(context->devIndex, context->devMode, metric, value, mark);
}

static bool Is32Bit(uint32_t format) {
    return format >= D3DFMT_R8G8B8 && format <= D3DFMT_X8R8G8B8;
}

static void Dx9ReadDesktopMode(Dx9Context* context, Win32Window* window) {
    IDirect3D9* d3d = Dx9BindGet();
    ASSERT(d3d);
    HRESULT result = d3d->GetAdapterDisplayMode(context->adapter.ordinal, &context->desktopMode);
    if (result == D3DERR_DEVICELOST)
        context->desktopMode = {1024, 768, 0, D3DFMT_X8R8G8B8};
    else
        DX9_CHECK(result);
    window->SetFullScreenSize(context->desktopMode.Width, context->desktopMode.Height);
    SetMetric(context, DX9_METRIC_DESKTOP_REFRESH, context->desktopMode.RefreshRate);
}

static void Dx9UpdateWindowRect(Dx9Context* context, uint32_t bits) {
    // Before the first update the window's own place stands in for unset metrics.
    Win32WindowRect rect;
    GrDeviceWindowRect(Dx9Services(), context->devIndex, context->devMode, context->devWindow,
                       (bits & DX9_CHANGE_KEEP_CORNER) != 0, true, &rect, &context->windowMonitor);
    context->windowRect = {rect.left, rect.top, rect.right, rect.bottom};
}

static void Dx9MoveWindow(Dx9Context* context) {
    if (context->devMode == GR_MODE_HIDDEN)
        return;
    context->devWindow->Move((int)MetricOr(context, DX9_METRIC_X, 0), (int)MetricOr(context, DX9_METRIC_Y, 0),
                             (int)MetricOr(context, DX9_METRIC_WIDTH, 0), (int)MetricOr(context, DX9_METRIC_HEIGHT, 0));
}

static void Dx9ReleaseResources(Dx9Context* context, bool destroying) {
    if (destroying)
        Dx9ShaderDestroyAll(context);
    Dx9VertexDeclCacheDestroy(context);
    Dx9BufferDestroyAll(context);
    Dx9ReleaseTextures(context, destroying);
    Dx9ReleaseFrameSurfaces(context);
}

static void WriteDeviceReport(Dx9Context* context) {
    IDirect3D9* d3d = Dx9BindGet();
    D3DADAPTER_IDENTIFIER9 identifier;
    DX9_CHECK(d3d->GetAdapterIdentifier(context->adapter.ordinal, 0, &identifier));
    identifier.Description[sizeof(identifier.Description) - 1] = 0;
    uint64_t version = identifier.DriverVersion;
    StrPrintfA(s_reportText, sizeof(s_reportText),
               "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = %u.%u.%04u.%04u\r\n"
               "Description = %s\r\nCompat      = 0x%08x\r\nVidMem      = %u MB\r\n",
               identifier.VendorId, identifier.DeviceId, (unsigned)(version >> 48 & 0xFFFF),
               (unsigned)(version >> 32 & 0xFFFF), (unsigned)(version >> 16 & 0xFFFF), (unsigned)(version & 0xFFFF),
               identifier.Description, context->adapter.compatFlags, context->adapter.videoMemory >> 20);
    EdErrorAddSection("DirectX Device Info", s_reportText);
    s_reportWritten = true;
}

static HRESULT Dx9CreateDeviceGuarded(Dx9Context* context, uint32_t behavior, D3DPRESENT_PARAMETERS* params) {
    IDirect3D9* d3d = Dx9BindGet();
    ASSERT(d3d);
    HRESULT result;
    try {
        void* focus = const_cast<Win32WindowHandle*>(context->devWindow->GetHwnd());
        result = d3d->CreateDevice(context->adapter.ordinal, context->adapter.deviceType, focus, behavior, params,
                                   &context->device);
    } catch (...) {
        result = E_FAIL;
    }
    if (FAILED(result)) {
        context->device = nullptr;
        return result;
    }
    const IGrDdiServices& services = Dx9Services();
    for (uint32_t mode = 0; mode < GR_MODES; ++mode) {
        services.deviceSetMetric(context->devIndex, mode, DX9_METRIC_VIDEO_MEMORY, context->adapter.videoMemory, false);
        services.deviceSetMetric(context->devIndex, mode, DX9_METRIC_CLASS_A, context->adapter.classA, false);
        services.deviceSetMetric(context->devIndex, mode, DX9_METRIC_CLASS_B, context->adapter.classB, false);
        services.deviceSetMetric(context->devIndex, mode, DX9_METRIC_DEVICE_ID, context->adapter.deviceId, false);
        services.deviceSetMetric(context->devIndex, mode, DX9_METRIC_VENDOR_ID, context->adapter.vendorId, false);
    }
    if (!s_reportWritten)
        WriteDeviceReport(context);
    return result;
}

uint32_t Dx9DeviceReset(Dx9Context* context) {
    Dx9ReleaseResources(context, false);
    bool fullScreen = context->devMode == GR_MODE_FULL_SCREEN;
    uint32_t format = context->desktopMode.Format;
    uint32_t refresh = 0;
    if (fullScreen) {
        uint32_t depth = MetricOr(context, DX9_METRIC_BIT_DEPTH, Is32Bit(context->desktopMode.Format) ? 32 : 16);
        depth = depth <= 16 ? 16 : 32;
        SetMetric(context, DX9_METRIC_BIT_DEPTH, depth);
        format = depth == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        refresh = MetricOr(context, DX9_METRIC_REFRESH, 0);
    }
    uint32_t interval = D3DPRESENT_INTERVAL_DEFAULT;
    uint32_t vsync;
    if (Metric(context, DX9_METRIC_VSYNC, &vsync))
        interval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    uint32_t sampleType = D3DMULTISAMPLE_NONE, sampleQuality = 0;
    if (!(context->adapter.compatFlags & COMPAT_NO_ANTIALIASING)) {
        uint32_t level = MetricOr(context, DX9_METRIC_ANTIALIAS, 0);
        if (level > DX9_MAX_ANTIALIAS)
            level = DX9_MAX_ANTIALIAS;
        static const uint32_t SAMPLES[DX9_MAX_ANTIALIAS + 1] = {0, 2, 3, 4, 8};
        if (level > 0 && context->adapter.nonMaskable && context->adapter.qualityTable) {
            sampleType = D3DMULTISAMPLE_NONMASKABLE;
            sampleQuality = context->adapter.qualityTable[level];
        } else if (level > 0) {
            sampleType = SAMPLES[level];
        }
    }
    uint32_t dialogBox = MetricOr(context, DX9_METRIC_DIALOG_BOX, 0);
    // The input method is told nothing: this platform's layer has the game draw the
    // composition in every mode, and its enable switch belongs to the focused edit control.

    D3DPRESENT_PARAMETERS params = {};
    int32_t width = context->windowRect.right - context->windowRect.left;
    int32_t height = context->windowRect.bottom - context->windowRect.top;
    params.BackBufferWidth = width < 1 ? 1 : (uint32_t)width;
    params.BackBufferHeight = height < 1 ? 1 : (uint32_t)height;
    params.BackBufferFormat = format;
    params.BackBufferCount = 0;
    params.MultiSampleType = sampleType;
    params.MultiSampleQuality = sampleQuality;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = const_cast<Win32WindowHandle*>(context->devWindow->GetHwnd());
    params.Windowed = fullScreen ? 0 : 1;
    params.EnableAutoDepthStencil = 1;
    params.Flags = dialogBox ? (uint32_t)D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0u;
    params.FullScreen_RefreshRateInHz = fullScreen ? refresh : 0;
    params.PresentationInterval = interval;

    uint32_t depthFormats[2] = {D3DFMT_D24S8, D3DFMT_D16};
    uint32_t depthFirst = 0;
    if (context->devMode == GR_MODE_WINDOWED && (context->adapter.compatFlags & COMPAT_WINDOWED_D16))
        depthFirst = 1;

    bool wasReset = context->device != nullptr;
    uint32_t depthFormat = 0;
    bool made = false;
    D3DPRESENT_PARAMETERS tried = params;
    if (wasReset) {
        Dx9ReleaseCachedSurfaces(context);
        for (uint32_t i = depthFirst; i < 2 && !made; ++i) {
            tried = params;
            tried.AutoDepthStencilFormat = depthFormats[i];
            context->device->TestCooperativeLevel();
            if (!FAILED(context->device->Reset(&tried))) {
                made = true;
                depthFormat = depthFormats[i];
            }
        }
    } else {
        bool software = (context->adapter.compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING) ||
                        !(context->adapter.caps & DX9_CAP_VERTEX_SHADERS);
        uint32_t processing = software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
        for (uint32_t i = depthFirst; i < 2 && !made; ++i) {
            context->softwareVertexProcessing = software;
            uint32_t attempts[3] = {processing | D3DCREATE_PUREDEVICE, processing, D3DCREATE_SOFTWARE_VERTEXPROCESSING};
            uint32_t first = context->adapter.deviceType == D3DDEVTYPE_HAL ? 0 : 2;
            for (uint32_t a = first; a < 3 && !made; ++a) {
                tried = params;
                tried.AutoDepthStencilFormat = depthFormats[i];
                if (!FAILED(Dx9CreateDeviceGuarded(context, attempts[a], &tried))) {
                    made = true;
                    depthFormat = depthFormats[i];
                    if (a == 2)
                        context->softwareVertexProcessing = 1;
                }
            }
        }
    }
    if (!made) {
        context->devLost = 1;
        return 0;
    }
    context->presentParams = tried;
    context->depthFormat = depthFormat;
    context->stencilAvailable = depthFormat == D3DFMT_D24S8;
    context->devLost = 0;
    IDirect3DDevice9* device = context->device;
    if (fullScreen)
        DX9_CHECK(device->SetDialogBoxMode(dialogBox));
    DX9_CHECK(device->GetDisplayMode(0, &context->displayMode));
    context->multiSampleType = sampleType;
    context->multiSampleQuality = sampleQuality;
    context->vidMemBudget = context->adapter.videoMemory;

    DX9_CHECK(device->SetRenderState(D3DRS_NORMALIZENORMALS, (context->adapter.caps & DX9_CAP_HW_TRANSFORM) ? 1 : 0));
    DX9_CHECK(device->SetRenderState(D3DRS_DITHERENABLE, Is32Bit(context->displayMode.Format) ? 0 : 1));
    DX9_CHECK(device->SetRenderState(D3DRS_LOCALVIEWER, 0));
    D3DMATERIAL9 material = {};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    DX9_CHECK(device->SetMaterial(&material));

    Dx9DrawStateInit(context);
    Dx9ShaderInitState(context);
    Dx9RecreateTextures(context);
    Dx9ApplyGamma(context);
    SetMetric(context, DX9_METRIC_CAPS, context->adapter.caps | (context->stencilAvailable ? (uint32_t)DX9_CAP_STENCIL : 0u));
    if (wasReset) {
        OsWindowMsg msg = {context->devWindow->m_windowId, OS_WM_APP_1, 0, 0, nullptr};
        OsInputPost(&msg);
        Dx9Services().deviceNotifyReset(context->devIndex);
    }
    return 1;
}

static void ReadBackBufferSize(Dx9Context* context) {
    if (!context->device) {
        context->backBufferDesc.Width = 0;
        context->backBufferDesc.Height = 0;
        return;
    }
    IDirect3DSurface9* backBuffer = nullptr;
    DX9_CHECK(context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    DX9_CHECK(backBuffer->GetDesc(&context->backBufferDesc));
    backBuffer->Release();
    SetMetric(context, DX9_METRIC_WIDTH, context->backBufferDesc.Width);
    SetMetric(context, DX9_METRIC_HEIGHT, context->backBufferDesc.Height);
}

uint32_t Dx9ApplyChanges(Dx9Context* context, uint32_t bits) {
    Win32Window* window = context->devWindow;
    if (!window)
        return 0;
    bits |= context->deferredChanges;
    context->deferredChanges = 0;
    Dx9EndScene(context);
    ASSERT(!s_updating);
    s_updating = 1;

    const IGrDdiServices& services = Dx9Services();
    uint32_t mode = context->devMode;
    services.deviceGetMode(context->devIndex, &mode);
    if (mode >= GR_MODES)
        mode = context->devMode;
    if ((context->adapter.compatFlags & COMPAT_NO_WINDOWED) && mode == GR_MODE_WINDOWED)
        mode = GR_MODE_FULL_SCREEN;
    context->devMode = mode;
    services.deviceSetMode(context->devIndex, mode, false);

    if (mode == GR_MODE_WINDOWED || (bits & DX9_CHANGE_DESKTOP))
        Dx9ReadDesktopMode(context, window);
    if (bits & DX9_CHANGE_SHADER_QUALITY)
        Dx9ShaderDestroyAll(context);
    if (bits & DX9_CHANGE_TITLE)
        window->SetTitle(services.deviceGetTitle(context->devIndex));
    if (bits & DX9_CHANGE_FRAME_RATE) {
        uint32_t fps = MetricOr(context, DX9_METRIC_FRAME_RATE, 0);
        context->minFrameMs = fps ? 1000 / fps : 0;
    }
    if (bits & DX9_CHANGE_RESET) {
        if (window->IsMinimized()) {
            if (bits & DX9_CHANGE_POSITION) {
                Dx9UpdateWindowRect(context, bits);
                Dx9MoveWindow(context);
            }
            if (bits & DX9_CHANGE_SHADER_QUALITY)
                Dx9ShaderInitState(context);
        } else {
            window->SetMode(mode, MetricOr(context, DX9_METRIC_FRAME_STYLE, 0),
                            services.deviceGetParentWindow(context->devIndex));
            Dx9UpdateWindowRect(context, bits);
            uint32_t reset = Dx9DeviceReset(context);
            ReadBackBufferSize(context);
            if (!reset) {
                ASSERT(context->devLost);
                s_updating = 0;
                return 0;
            }
            Dx9MoveWindow(context);
            window->Show();
        }
    } else {
        if (bits & DX9_CHANGE_POSITION) {
            Dx9UpdateWindowRect(context, bits);
            Dx9MoveWindow(context);
        }
        if (bits & DX9_CHANGE_SHADER_QUALITY)
            Dx9ShaderInitState(context);
    }
    // State the device keeps across frames, re-applied on its own bit or after a mode or
    // size change. Without a device (a minimised window before the first reset) there is
    // nothing to set.
    if (!context->devLost && context->device) {
        if (bits & 0x2082)
            Dx9ApplyClipPlanes(context);
        if (bits & 0x2080)
            Dx9ApplyCursor(context);
        if (bits & 0x20A0)
            Dx9ApplyGamma(context);
        if (bits & 0x42080)
            Dx9ApplyViewport(context);
    }
    if (bits & DX9_CHANGE_TRILINEAR) {
        uint32_t trilinear = MetricOr(context, DX9_METRIC_TRILINEAR, 0);
        context->trilinearOption = trilinear && (context->adapter.caps & DX9_CAP_MIP_LINEAR) ? 1 : 0;
        Dx9ShaderDestroyAll(context);
        Dx9ShaderInitState(context);
    }
    if (bits & DX9_CHANGE_SHADER_QUALITY)
        context->shaderQuality = MetricOr(context, DX9_METRIC_SHADER_QUALITY, 3);
    if (bits & DX9_CHANGE_TEXTURE_DETAIL)
        Dx9SetTextureLevelSkip(context, MetricOr(context, DX9_METRIC_TEXTURE_DETAIL, 0));
    s_updating = 0;
    return 1;
}

void Dx9ApplyGamma(Dx9Context* context) {
    uint32_t gamma;
    if (!(context->adapter.caps & DX9_CAP_FULLSCREEN_GAMMA) || !Metric(context, DX9_METRIC_GAMMA, &gamma))
        return;
    double g = gamma ? gamma / 65536.0 : 1.0;
    D3DGAMMARAMP current, ramp;
    context->device->GetGammaRamp(0, &current);
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t v = (uint16_t)floor(pow(i / 255.0, 1.0 / g) * 65535.0);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
    }
    // A ramp equal to the one in effect is still made to differ (in the lowest bit of the
    // last entries), so that setting it always reaches the display.
    if (memcmp(&ramp, &current, sizeof(ramp)) == 0) {
        ramp.red[255] ^= 1;
        ramp.green[255] ^= 1;
        ramp.blue[255] ^= 1;
    }
    context->device->SetGammaRamp(0, 0, &ramp);
}

uint32_t Dx9DeviceSetup(Dx9Context* context, uint32_t adapterIndex) {
    context->devMode = GR_MODE_HIDDEN;
    if (!Dx9BindAcquire())
        return DDI_RESULT_NO_LIBRARY;
    if (!Dx9CopyAdapter(adapterIndex, &context->adapter))
        return DDI_RESULT_NO_DEVICE;
    uint32_t flags = (context->adapter.compatFlags & COMPAT_WINDOW_CURSOR) ? WIN32_WINDOW_FLAG_KEEP_CURSOR : 0;
    context->devWindow = Win32WindowCreate(Dx9Services().deviceGetTitle(context->devIndex), flags, Dx9WindowEvent,
                                           context);
    if (!context->devWindow)
        return DDI_RESULT_NO_DEVICE;
    context->viewportFractions[0] = 0;
    context->viewportFractions[1] = 0;
    context->viewportFractions[2] = 1;
    context->viewportFractions[3] = 1;
    context->frameNumber = 1;
    context->clipFrustumId = DDI_INVALID_ID;
    context->cursorTextureId = DDI_INVALID_ID;
    context->devRenderTarget = DDI_INVALID_ID;
    context->devMode = GR_MODE_WINDOWED;
    context->shaderQuality = 3;
    if (context->adapter.caps & DX9_CAP_VERTEX_SHADERS)
        context->maxSkinGroups = (context->adapter.vsConstants - DX9_SKIN_RESERVED_CONSTANTS) / 3;
    return DDI_RESULT_OK;
}

uint32_t Dx9CheckDevice(Dx9Context* context, const void* record) {
    DdiCmdCheckDevice cmd = DdiRead<DdiCmdCheckDevice>(record);
    IDirect3D9* d3d = Dx9BindGet();
    ASSERT(d3d);
    if (!context->devWindow)
        return DDI_RESULT_OK;
    return Dx9ApplyChanges(context, cmd.pending) ? DDI_RESULT_OK : DDI_RESULT_FAILED;
}

uint32_t Dx9ResetCommand(Dx9Context* context) {
    ASSERT(context->device);
    Dx9EndScene(context);
    if (!context->devLost && !(context->adapter.compatFlags & COMPAT_IGNORE_RESET_COMMAND))
        Dx9DeviceReset(context);
    return DDI_RESULT_OK;
}

uint32_t Dx9DestroyWindow(Dx9Context* context) {
    if (context->devWindow) {
        context->devWindow->Destroy();
        ASSERT(!context->devWindow);
    }
    return DDI_RESULT_OK;
}

uint32_t Dx9DeviceDestroy(Dx9Context* context) {
    ASSERT(!s_updating);
    s_updating = 1;
    Dx9ReleaseResources(context, true);
    Dx9ReleaseCachedSurfaces(context);
    Dx9PerfHudDestroy(context->perfHud);
    context->perfHud = nullptr;
    if (context->device) {
        context->device->Release();
        context->device = nullptr;
    }
    if (context->devWindow) {
        context->devWindow->Destroy();
        ASSERT(!context->devWindow);
    } else {
        ASSERT(context->devMode == GR_MODE_HIDDEN);
    }
    s_updating = 0;
    Dx9BindRelease();
    return DDI_RESULT_OK;
}

static void SwitchMode(Dx9Context* context, uint32_t mode) {
    Dx9Services().deviceSetMode(context->devIndex, mode, false);
}

void Dx9WindowEvent(const Win32WindowEvent* event, void* user) {
    Dx9Context* context = static_cast<Dx9Context*>(user);
    const IGrDdiServices& services = Dx9Services();
    switch (event->type) {
    case WIN32_WINDOW_EVENT_CREATE:
        Dx9ReadDesktopMode(context, reinterpret_cast<Win32Window*>(event->a));
        break;
    case WIN32_WINDOW_EVENT_DESTROY:
        context->devWindow = nullptr;
        context->windowMonitor = 0;
        context->devMode = GR_MODE_HIDDEN;
        break;
    case WIN32_WINDOW_EVENT_MOVE:
        if (s_updating || !context->devWindow || context->devWindow->IsMinimized())
            break;
        SetMetric(context, DX9_METRIC_X, (uint32_t)event->a, true);
        SetMetric(context, DX9_METRIC_Y, (uint32_t)event->b, true);
        if (context->devMode == GR_MODE_WINDOWED && context->devWindow->GetMonitor() != context->windowMonitor) {
            // Stored again, marked, so that the next check resets the device on the new monitor.
            uint32_t width = MetricOr(context, DX9_METRIC_WIDTH,
                                      (uint32_t)(context->windowRect.right - context->windowRect.left));
            SetMetric(context, DX9_METRIC_WIDTH, width, true);
        }
        break;
    case WIN32_WINDOW_EVENT_SIZE:
        if (s_updating)
            break;
        SetMetric(context, DX9_METRIC_WIDTH, (uint32_t)event->a, true);
        SetMetric(context, DX9_METRIC_HEIGHT, (uint32_t)event->b, true);
        break;
    case WIN32_WINDOW_EVENT_DISPLAY_CHANGE:
        if (context->devMode == GR_MODE_FULL_SCREEN) {
            if (context->devWindow)
                Dx9ReadDesktopMode(context, context->devWindow);
        } else if (context->devMode == GR_MODE_WINDOWED) {
            if (s_updating)
                context->deferredChanges = DX9_CHANGE_DISPLAY;
            else
                Dx9ApplyChanges(context, DX9_CHANGE_DISPLAY);
        }
        break;
    case WIN32_WINDOW_EVENT_FULL_SCREEN: {
        uint32_t previous = context->devMode;
        services.deviceGetMode(context->devIndex, &previous);
        SwitchMode(context, GR_MODE_FULL_SCREEN);
        if (!context->devWindow || Dx9ApplyChanges(context, DX9_CHANGE_MODE))
            break;
        uint32_t refresh = 0;
        bool refreshSet = services.deviceGetMetric(context->devIndex, DX9_METRIC_REFRESH, &refresh);
        services.deviceSetMetric(context->devIndex, GR_MODE_FULL_SCREEN, DX9_METRIC_REFRESH, 0, false);
        if (Dx9ApplyChanges(context, DX9_CHANGE_MODE))
            break;
        // An unset rate was stood in for by 0 (the display's own), which is what it goes back to.
        services.deviceSetMetric(context->devIndex, GR_MODE_FULL_SCREEN, DX9_METRIC_REFRESH, refreshSet ? refresh : 0,
                                 false);
        SwitchMode(context, previous);
        Dx9ApplyChanges(context, DX9_CHANGE_MODE);
        break;
    }
    case WIN32_WINDOW_EVENT_WINDOWED: {
        uint32_t previous = context->devMode;
        services.deviceGetMode(context->devIndex, &previous);
        SwitchMode(context, GR_MODE_WINDOWED);
        if (Dx9ApplyChanges(context, DX9_CHANGE_MODE))
            break;
        SwitchMode(context, previous);
        Dx9ApplyChanges(context, DX9_CHANGE_MODE);
        break;
    }
    case WIN32_WINDOW_EVENT_TAB:
        if (context->perfHud)
            Dx9PerfHudCycle(context->perfHud, event->a != 0);
        break;
    case WIN32_WINDOW_EVENT_SYS_CHAR:
        if (context->perfHud)
            Dx9PerfHudChar(context->perfHud, (uint32_t)(event->a & 0xFF));
        break;
    default:
        break;
    }
}

const char* Dx9DeviceReportText() {
    return s_reportWritten ? s_reportText : nullptr;
}
