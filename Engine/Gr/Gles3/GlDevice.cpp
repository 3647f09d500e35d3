#include "Engine/Gr/Gles3/GlDevice.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/Gles3/GlBuffer.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlDraw.h"
#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/Gles3/GlShader.h"
#include "Engine/Gr/Gles3/GlTexture.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceWindow.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"

#include <stdlib.h>
#include <string.h>
#include <vector>

enum : uint32_t {
    METRIC_GAMMA = 4,  // 16.16 fixed point; 0 leaves the display's own
    METRIC_MULTISAMPLE = 5,  // level 0-4
    METRIC_X = 6,
    METRIC_Y = 7,
    METRIC_SHADER_QUALITY = 9,
    METRIC_WIDTH = 10,
    METRIC_HEIGHT = 11,
    METRIC_TEXTURE_DETAIL = 13,
    METRIC_FOG = 14,
    METRIC_VSYNC = 15,
    METRIC_FRAME_STYLE = 16,
    METRIC_CAPS = 19,
    METRIC_VIDEO_MEMORY = 25,
};

enum : uint32_t {
    CHANGE_WINDOW = 0x2B8D,
    CHANGE_POSITION = 0x400,
    CHANGE_CLIP_PLANES = 0x2082,
    CHANGE_CURSOR = 0x2080,
    CHANGE_VIEWPORT = 0x42080,
    CHANGE_SHADERS = 0x24000,
    CHANGE_SHADER_QUALITY = 0x1000,
    CHANGE_TEXTURE_DETAIL = 0x8000,
    CHANGE_TITLE = 0x10000,
    CHANGE_KEEP_CORNER = 0x80000,
    CHANGE_DISPLAY = 0x2005,
    CHANGE_GAMMA = 0x20,
    CHANGE_VSYNC = 0x800,  // shared with the refresh rate
};

static uint32_t s_updating;

static uint32_t MetricOr(GlContext* context, uint32_t metric, uint32_t otherwise) {
    uint32_t value = otherwise;
    return GlServices().deviceGetMetric(context->devIndex, metric, &value) ? value : otherwise;
}

static void SetMetric(GlContext* context, uint32_t metric, uint32_t value, bool mark = false) {
    GlServices().deviceSetMetric(context->devIndex, context->devMode, metric, value, mark);
}

static void GlWindowEvent(const Win32WindowEvent* event, void* user);

// EGL

static EGLDisplay Display() {
    return GlEglGetDisplay();
}

static void DestroySurface(GlContext* context) {
    if (context->devSurface == EGL_NO_SURFACE)
        return;
    EGLDisplay display = Display();
    if (EGL_CALL(eglGetCurrentSurface)(EGL_DRAW) == context->devSurface)
        EGL_CALL(eglMakeCurrent)(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EGL_CALL(eglDestroySurface)(display, context->devSurface);
    context->devSurface = EGL_NO_SURFACE;
}

static const EGLint CONTEXT_ATTRIBUTES[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
// The samples of each multi-sampling level; higher levels take the last.
static const EGLint SAMPLES_BY_LEVEL[] = {0, 2, 3, 4, 8};

// The configuration with at least samples samples (none for 0), the fewest such: EGL sorts
// them first.
static bool ChooseConfig(bool window, EGLint samples, EGLConfig* config) {
    // The surface type of the surface to be made: without it nothing matches off-screen.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                 EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER,
                                 EGL_RED_SIZE, 8,
                                 EGL_GREEN_SIZE, 8,
                                 EGL_BLUE_SIZE, 8,
                                 EGL_DEPTH_SIZE, 24,
                                 EGL_STENCIL_SIZE, 8,
                                 EGL_SURFACE_TYPE, window ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
                                 EGL_SAMPLE_BUFFERS, samples ? 1 : 0,
                                 EGL_SAMPLES, samples,
                                 EGL_NONE};
    EGLint found = 0;
    return EGL_CALL(eglChooseConfig)(Display(), attributes, config, 1, &found) && found >= 1;
}

static EGLint ConfigSamples(EGLConfig config) {
    EGLint samples = 0;
    EGL_CALL(eglGetConfigAttrib)(Display(), config, EGL_SAMPLES, &samples);
    return samples;
}

// The multi-sampling level takes effect with the surface: a surface of another sample count
// needs a configuration of its own, and a context made on that configuration. The new context
// shares the old one's objects (textures, buffers, shaders, programs, samplers), so they stay;
// the objects that are never shared (vertex arrays, framebuffers) and the bindings go with
// the old context. A level no configuration offers takes the nearest one below it; a context
// that cannot be made leaves the old configuration in use. Called with no surface current.
static void SelectSamples(GlContext* context) {
    uint32_t level = MetricOr(context, METRIC_MULTISAMPLE, 0);
    constexpr uint32_t LEVELS = sizeof(SAMPLES_BY_LEVEL) / sizeof(SAMPLES_BY_LEVEL[0]);
    if (level >= LEVELS)
        level = LEVELS - 1;
    EGLConfig config = nullptr;
    uint32_t chosen = level + 1;
    while (chosen-- > 0)
        if (ChooseConfig(context->surfaceIsWindow != 0, SAMPLES_BY_LEVEL[chosen], &config))
            break;
    if (chosen > LEVELS || config == context->eglConfig)
        return;
    if (chosen != level)
        LogWrite(LOG_TYPE_DEBUG, "No EGL configuration with %d samples; %d samples instead",
                 (int)SAMPLES_BY_LEVEL[level], (int)ConfigSamples(config));
    EGLDisplay display = Display();
    EGLContext made = EGL_CALL(eglCreateContext)(display, config, context->devContext, CONTEXT_ATTRIBUTES);
    if (made == EGL_NO_CONTEXT) {
        LogWrite(LOG_TYPE_ERROR, "eglCreateContext for %d samples failed: EGL error 0x%x; %d samples stay",
                 (int)ConfigSamples(config), (unsigned)EGL_CALL(eglGetError)(), (int)ConfigSamples(context->eglConfig));
        return;
    }
    if (EGL_CALL(eglGetCurrentContext)() == context->devContext)
        EGL_CALL(eglMakeCurrent)(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EGL_CALL(eglDestroyContext)(display, context->devContext);
    context->devContext = made;
    context->eglConfig = config;
    context->targetFramebuffer = 0;
    context->boundFramebuffer = 0;
    context->bufferActiveArray = 0;
    context->boundUniformBuffer = 0;
    context->activeTextureUnit = 0;
    context->texBoundCount = 0;
    // The target's framebuffer went with the old context: drawing goes to the surface until
    // a target is set again.
    context->devRenderTarget = DDI_INVALID_ID;
    context->depthDisabled = 0;
    context->targetDepthTexture = {};
}

uint32_t GlCreateDevice(GlContext* context, const void* record) {
    DdiCmdCreateContext cmd = DdiRead<DdiCmdCreateContext>(record);
    bool acquired = GlEglAcquire();
    context->displayRef = 1;  // counted whatever the outcome
    if (!acquired)
        return DDI_RESULT_NO_LIBRARY;
    if (cmd.adapter)
        return DDI_RESULT_NO_DEVICE;
    context->capsWord = GL_CAPS_WORD;
    context->devWindow = Win32WindowCreate(GlServices().deviceGetTitle(context->devIndex), 0, GlWindowEvent, context);
    if (!context->devWindow)
        return DDI_RESULT_NO_DEVICE;
    context->viewportFractions[2] = context->viewportFractions[3] = 1.0f;
    context->frameNumber = 1;
    context->cursorTextureId = DDI_INVALID_ID;
    context->devRenderTarget = DDI_INVALID_ID;
    context->devMode = GR_MODE_WINDOWED;
    context->maxSkinGroups = 67;
    context->maxAnisotropy = 1.0f;
    const Win32WindowHandle* handle = context->devWindow->GetHwnd();
    context->surfaceIsWindow = GlEglIsX11() && handle && handle->x11Window;

    EGLDisplay display = Display();
    if (ChooseConfig(context->surfaceIsWindow != 0, 0, &context->eglConfig)) {
        context->devContext =
            EGL_CALL(eglCreateContext)(display, context->eglConfig, EGL_NO_CONTEXT, CONTEXT_ATTRIBUTES);
        if (context->devContext != EGL_NO_CONTEXT)
            return DDI_RESULT_OK;
    }
    context->devContext = EGL_NO_CONTEXT;
    DestroySurface(context);
    context->devWindow->Destroy();
    ASSERT(!context->devWindow);
    return DDI_RESULT_NO_DEVICE;
}

uint32_t GlDestroyDevice(GlContext* context) {
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY) {
        // The refused creation counted too; left counted, the display would never be
        // forgotten again.
        if (context->displayRef)
            GlEglRelease();
        context->displayRef = 0;
        return DDI_RESULT_NO_LIBRARY;
    }
    ASSERT(!s_updating);
    s_updating = 1;
    if (context->devContext != EGL_NO_CONTEXT) {
        // The GL objects go with the context; it must be current to delete them.
        if (context->devSurface != EGL_NO_SURFACE)
            EGL_CALL(eglMakeCurrent)(display, context->devSurface, context->devSurface, context->devContext);
        GlReleaseShaders(context);
        GlBufferDestroyAll(context);
        GlTexturesDestroyAll(context, 1);
        if (EGL_CALL(eglGetCurrentContext)() == context->devContext)
            EGL_CALL(eglMakeCurrent)(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        EGL_CALL(eglDestroyContext)(display, context->devContext);
        context->devContext = EGL_NO_CONTEXT;
    }
    DestroySurface(context);
    if (context->devWindow) {
        context->devWindow->Destroy();
        ASSERT(!context->devWindow);
    }
    s_updating = 0;
    if (context->displayRef)
        GlEglRelease();
    context->displayRef = 0;
    return DDI_RESULT_OK;
}

static void ClientSize(GlContext* context, int32_t* width, int32_t* height) {
    Win32WindowRect rect;
    context->devWindow->GetClientRect(&rect);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

// 1 when the new surface is current.
static uint32_t GlRecreateSurface(GlContext* context) {
    GlBufferDestroyAll(context);
    EGLDisplay display = Display();
    DestroySurface(context);
    if (!context->devWindow)
        return 0;
    SelectSamples(context);
    if (context->surfaceIsWindow) {
        const Win32WindowHandle* handle = context->devWindow->GetHwnd();
        context->devSurface = EGL_CALL(eglCreateWindowSurface)(display, context->eglConfig,
                                                              (EGLNativeWindowType)handle->x11Window, nullptr);
    } else {
        int32_t width, height;
        ClientSize(context, &width, &height);
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        context->devSurface = EGL_CALL(eglCreatePbufferSurface)(display, context->eglConfig, attributes);
    }
    if (context->devSurface == EGL_NO_SURFACE) {
        LogWrite(LOG_TYPE_ERROR, "eglCreateSurface failed: EGL error 0x%x", (unsigned)EGL_CALL(eglGetError)());
        return 0;
    }
    if (!EGL_CALL(eglMakeCurrent)(display, context->devSurface, context->devSurface, context->devContext)) {
        LogWrite(LOG_TYPE_ERROR, "eglMakeCurrent failed: EGL error 0x%x", (unsigned)EGL_CALL(eglGetError)());
        DestroySurface(context);
        return 0;
    }
    GL_CALL(glGetError)();
    context->maxAnisotropy = 1.0f;
    GLint extensions = 0;
    GL_CALL(glGetIntegerv)(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const GLubyte* name = GL_CALL(glGetStringi)(GL_EXTENSIONS, (GLuint)i);
        if (name && !strcmp((const char*)name, "GL_EXT_texture_filter_anisotropic"))
            GL_CALL(glGetFloatv)(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &context->maxAnisotropy);
    }
    for (uint32_t mode = 0; mode < GR_MODES; ++mode)
        GlServices().deviceSetMetric(context->devIndex, mode, METRIC_VIDEO_MEMORY, GL_VIDEO_MEMORY, false);
    GlDrawStateReset(context);
    GlRenderStateInit(context);
    GlTexturesRecreate(context);
    SetMetric(context, METRIC_CAPS, context->capsWord);
    return 1;
}

uint32_t GlResetDevice(GlContext* context) {
    if (context->devSurface == EGL_NO_SURFACE)
        return DDI_RESULT_NO_DEVICE;
    // A surface that cannot be made again leaves the device without one; say so.
    return GlRecreateSurface(context) ? DDI_RESULT_OK : DDI_RESULT_NO_DEVICE;
}

static void GlUpdateWindowRect(GlContext* context, uint32_t bits) {
    Win32WindowRect rect;
    GrDeviceWindowRect(GlServices(), context->devIndex, context->devMode, context->devWindow,
                       (bits & CHANGE_KEEP_CORNER) != 0, false, &rect, &context->windowMonitor);
    context->windowRect[0] = rect.left;
    context->windowRect[1] = rect.top;
    context->windowRect[2] = rect.right;
    context->windowRect[3] = rect.bottom;
}

static void GlMoveWindow(GlContext* context) {
    if (context->devMode == GR_MODE_HIDDEN)
        return;
    int x = (int)MetricOr(context, METRIC_X, 0);
    int y = (int)MetricOr(context, METRIC_Y, 0);
    int width = (int)MetricOr(context, METRIC_WIDTH, 0);
    int height = (int)MetricOr(context, METRIC_HEIGHT, 0);
    if (context->devMode == GR_MODE_FULL_SCREEN) {
        ASSERT(!x);
        ASSERT(!y);
        // The display mode stays: full screen is a window at (0, 0) of the metrics' size.
        context->devWindow->SetFullScreenSize((uint32_t)width, (uint32_t)height);
    }
    context->devWindow->Move(x, y, width, height);
}

static void GlApplyViewport(GlContext* context) {
    int32_t width = context->surfaceWidth, height = context->surfaceHeight;
    if (context->devRenderTarget != DDI_INVALID_ID)
        GlTextureGetSize(context, context->devRenderTarget, &width, &height);
    if (width < 0 || height < 0) {
        LogWrite(LOG_TYPE_ERROR, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", context->devRenderTarget,
                 (unsigned)width, (unsigned)height, (unsigned)context->surfaceWidth,
                 (unsigned)context->surfaceHeight);
        ASSERT((int)width >= 0);
        ASSERT((int)height >= 0);
    }
    const float* f = context->viewportFractions;
    float w = (float)width, h = (float)height;
    int left = (int)MathRoundUnsigned(f[0] * w);
    int bottom = (int)MathRoundUnsigned(f[1] * h);
    int right = (int)MathRoundUnsigned(f[2] * w);
    int top = (int)MathRoundUnsigned(f[3] * h);
    GL_CALL(glViewport)(left, bottom, right - left, top - bottom);
}

static void GlApplyCursor(GlContext* context) {
    Win32Window* window = context->devWindow;
    if (!window)
        return;
    if (context->cursorTextureId == DDI_INVALID_ID) {
        window->RemoveCursor();
        return;
    }
    constexpr unsigned size = WIN32_WINDOW_CURSOR_SIZE;
    uint8_t alpha[size * size];
    uint32_t colour[size * size];
    GlServices().textureBlt(context->cursorTextureId, alpha, GR_FORMAT_A_8, size, 0);
    GlServices().textureBlt(context->cursorTextureId, colour, GR_FORMAT_ARGB_8888, size * 4, 0);
    for (unsigned i = 0; i < size * size; ++i)
        if (alpha[i] < 128)
            colour[i] = 0;
    window->SetCursorImage(0, colour, alpha, context->cursorHotSpot[0], context->cursorHotSpot[1]);
}

// Vertical sync on unless the metric says off; a refused interval is logged and left.
static void GlApplySwapInterval(GlContext* context) {
    EGLint interval = MetricOr(context, METRIC_VSYNC, 1) ? 1 : 0;
    if (!EGL_CALL(eglSwapInterval)(Display(), interval))
        LogWrite(LOG_TYPE_DEBUG, "eglSwapInterval(%d) refused: EGL error 0x%x", (int)interval,
                 (unsigned)EGL_CALL(eglGetError)());
    context->swapInterval = interval;
}

static void GlApplyGamma(GlContext* context) {
    uint32_t fixed = MetricOr(context, METRIC_GAMMA, 0);
    context->devWindow->SetGamma(fixed ? (float)fixed / 65536.0f : 1.0f);
}

// Steps 2-9 of an apply of changes; false when the surface could not be made.
static bool ApplyChanges(GlContext* context, uint32_t bits) {
    bits |= context->deferredChanges;
    context->deferredChanges = 0;
    ASSERT(!s_updating);
    s_updating = 1;
    bool surfaceOk = true;
    uint32_t mode = context->devMode;
    GlServices().deviceGetMode(context->devIndex, &mode);
    context->devMode = mode;
    GlServices().deviceSetMode(context->devIndex, mode, false);
    Win32Window* window = context->devWindow;
    if (bits & CHANGE_TITLE)
        window->SetTitle(GlServices().deviceGetTitle(context->devIndex));
    if ((bits & CHANGE_WINDOW) && !window->IsMinimized()) {
        window->SetMode(context->devMode, MetricOr(context, METRIC_FRAME_STYLE, 0),
                        GlServices().deviceGetParentWindow(context->devIndex));
        GlUpdateWindowRect(context, bits);
        GlMoveWindow(context);
        surfaceOk = GlRecreateSurface(context) != 0;
        if (surfaceOk) {
            EGLint width = 0, height = 0;
            EGL_CALL(eglQuerySurface)(Display(), context->devSurface, EGL_WIDTH, &width);
            EGL_CALL(eglQuerySurface)(Display(), context->devSurface, EGL_HEIGHT, &height);
            context->surfaceWidth = width;
            context->surfaceHeight = height;
        }
        window->Show();
    } else if (bits & CHANGE_POSITION) {
        GlUpdateWindowRect(context, bits);
        GlMoveWindow(context);
    }
    if (bits & CHANGE_CLIP_PLANES)
        context->clipPlanes = context->clipPlaneStore.Count();
    if (bits & CHANGE_CURSOR)
        GlApplyCursor(context);
    // GL state needs a current surface; the check that makes one applies it.
    if (context->devSurface != EGL_NO_SURFACE) {
        if (bits & CHANGE_VIEWPORT)
            GlApplyViewport(context);
        if (bits & CHANGE_SHADERS) {
            context->passFog = MetricOr(context, METRIC_FOG, 0) != 0;
            GlReleaseShaders(context);
            GlRenderStateInit(context);
        }
    }
    // The swap interval belongs to the current surface: a new surface takes it again.
    if ((bits & (CHANGE_VSYNC | CHANGE_WINDOW)) && context->devSurface != EGL_NO_SURFACE)
        GlApplySwapInterval(context);
    if (bits & CHANGE_GAMMA)
        GlApplyGamma(context);
    if (bits & CHANGE_SHADER_QUALITY)
        context->shaderQuality = MetricOr(context, METRIC_SHADER_QUALITY, 3);
    if (bits & CHANGE_TEXTURE_DETAIL)
        GlSetTextureDetail(context, MetricOr(context, METRIC_TEXTURE_DETAIL, 0));
    s_updating = 0;
    return surfaceOk;
}

uint32_t GlApplyChanges(GlContext* context, uint32_t bits) {
    if (Display() == EGL_NO_DISPLAY) {
        AssertFail("display", ASSERT_FILE, __LINE__);
    }
    if (!context->devWindow)
        return DDI_RESULT_OK;
    // A surface that could not be made fails the check, so the front end keeps the bits and
    // the next check tries again.
    return ApplyChanges(context, bits) ? DDI_RESULT_OK : DDI_RESULT_FAILED;
}

static void GlWindowEvent(const Win32WindowEvent* event, void* user) {
    GlContext* context = static_cast<GlContext*>(user);
    switch (event->type) {
    case WIN32_WINDOW_EVENT_DESTROY:
        context->devWindow = nullptr;
        context->windowMonitor = 0;
        context->devMode = GR_MODE_HIDDEN;
        break;
    case WIN32_WINDOW_EVENT_MOVE:
        if (s_updating || !context->devWindow || context->devWindow->IsMinimized())
            break;
        SetMetric(context, METRIC_X, (uint32_t)event->a, true);
        SetMetric(context, METRIC_Y, (uint32_t)event->b, true);
        // On another monitor the window is fitted again at the next check.
        if (context->devMode == GR_MODE_WINDOWED && context->devWindow->GetMonitor() != context->windowMonitor)
            SetMetric(context, METRIC_WIDTH, MetricOr(context, METRIC_WIDTH, 0), true);
        break;
    case WIN32_WINDOW_EVENT_SIZE:
        if (s_updating)
            break;
        SetMetric(context, METRIC_WIDTH, (uint32_t)event->a, true);
        SetMetric(context, METRIC_HEIGHT, (uint32_t)event->b, true);
        break;
    case WIN32_WINDOW_EVENT_DISPLAY_CHANGE:
        if (context->devMode != GR_MODE_WINDOWED)
            break;
        if (s_updating)
            context->deferredChanges = CHANGE_DISPLAY;
        else if (context->devWindow)
            ApplyChanges(context, CHANGE_DISPLAY);
        break;
    default:
        break;
    }
}

uint32_t GlDestroyWindow(GlContext* context) {
    if (context->devWindow) {
        context->devWindow->Destroy();
        ASSERT(!context->devWindow);
    }
    return DDI_RESULT_OK;
}

uint32_t GlGetWindow(GlContext* context, const void* record) {
    DdiCmdGetWindow cmd = DdiRead<DdiCmdGetWindow>(record);
    if (Display() == EGL_NO_DISPLAY) {
        AssertFail("display", ASSERT_FILE, __LINE__);
    }
    *cmd.window = context->devWindow ? (DdiWindow) const_cast<Win32WindowHandle*>(context->devWindow->GetHwnd())
                                     : nullptr;
    return DDI_RESULT_OK;
}

uint32_t GlClear(GlContext* context, const void* record) {
    DdiCmdBeginScene cmd = DdiRead<DdiCmdBeginScene>(record);
    if (context->devContext == EGL_NO_CONTEXT) {
        AssertFail("context->devContext", ASSERT_FILE, __LINE__);
    }
    // Without a surface no GL call may be made: the context is not current.
    if (context->devSurface == EGL_NO_SURFACE)
        return DDI_RESULT_NO_DEVICE;
    GLbitfield mask = 0;
    if (cmd.clearFlags & 1) {
        uint32_t c = cmd.clearColor;
        GL_CALL(glClearColor)((float)((c >> 16) & 0xFF) / 255.0f, (float)((c >> 8) & 0xFF) / 255.0f,
                              (float)(c & 0xFF) / 255.0f, (float)(c >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (cmd.clearFlags & 2) {
        ASSERT(!context->depthDisabled);
        if (!context->drawSelected.depthWrite) {
            GL_CALL(glDepthMask)(GL_TRUE);
            context->drawSelected.depthWrite = 1;
        }
        mask |= GL_DEPTH_BUFFER_BIT;
        if (!context->boundFramebuffer)
            context->targetDepthTexture = {};
    }
    if (cmd.clearFlags & 4) {
        ASSERT(!context->depthDisabled);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    GL_CALL(glClear)(mask);
    return DDI_RESULT_OK;
}

uint32_t GlPresent(GlContext* context, const void* record) {
    DdiCmdPresent cmd = DdiRead<DdiCmdPresent>(record);
    if (context->devSurface == EGL_NO_SURFACE)
        return DDI_RESULT_NO_DEVICE;
    if (!context->devWindow)
        return DDI_RESULT_OK;
    if (!cmd.resetSeen)
        EGL_CALL(eglSwapBuffers)(Display(), context->devSurface);
    GlBufferFrameStep(context);
    if (!++context->frameNumber)
        context->frameNumber = 1;
    context->textureBytesThisFrame = 0;
    OsInputQueueTrim(context->devWindow->m_windowId);
    return DDI_RESULT_OK;
}

uint32_t GlSetRenderTarget(GlContext* context, const void* record) {
    DdiCmdSetRenderTarget cmd = DdiRead<DdiCmdSetRenderTarget>(record);
    if (context->devSurface == EGL_NO_SURFACE)
        return DDI_RESULT_NO_DEVICE;
    context->devRenderTarget = cmd.colorId;
    if (cmd.colorId == DDI_INVALID_ID) {
        context->depthDisabled = 0;
        if (context->boundFramebuffer) {
            GL_CALL(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
            context->boundFramebuffer = 0;
        }
        if (context->targetDepthTexture.width != context->surfaceWidth ||
            context->targetDepthTexture.height != context->surfaceHeight)
            context->targetDepthTexture = {};
        GlApplyViewport(context);
        return DDI_RESULT_OK;
    }
    uint32_t color, depth = 0, format;
    int32_t width, height;
    uint32_t result = GlTextureGetTarget(context, cmd.colorId, true, &format, &width, &height, &color,
                                         cmd.useDepthBuffer ? &depth : nullptr);
    if (result)
        return result;
    context->depthDisabled = !cmd.useDepthBuffer;
    if (!context->targetFramebuffer)
        GL_CALL(glGenFramebuffers)(1, &context->targetFramebuffer);
    if (context->boundFramebuffer != context->targetFramebuffer) {
        GL_CALL(glBindFramebuffer)(GL_FRAMEBUFFER, context->targetFramebuffer);
        context->boundFramebuffer = context->targetFramebuffer;
    }
    GL_CALL(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    GL_CALL(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                    cmd.useDepthBuffer ? depth : 0, 0);
    if (cmd.useDepthBuffer)
        context->targetDepthTexture = {depth, width, height};
    GL_CALL(glViewport)(0, 0, width, height);
    return DDI_RESULT_OK;
}

uint32_t GlSetViewport(GlContext* context, const void* record) {
    DdiCmdSetViewport cmd = DdiRead<DdiCmdSetViewport>(record);
    context->viewportFractions[0] = cmd.x0;
    context->viewportFractions[1] = cmd.y0;
    context->viewportFractions[2] = cmd.x1;
    context->viewportFractions[3] = cmd.y1;
    if (!cmd.inFrame)
        return DDI_RESULT_OK;
    if (context->devSurface == EGL_NO_SURFACE)
        return DDI_RESULT_NO_DEVICE;
    GlApplyViewport(context);
    return DDI_RESULT_OK;
}

uint32_t GlReadPixels(GlContext* context, const void* record) {
    DdiCmdReadPixels cmd = DdiRead<DdiCmdReadPixels>(record);
    if (context->devSurface == EGL_NO_SURFACE)
        return DDI_RESULT_NO_DEVICE;
    int32_t targetWidth = context->surfaceWidth, targetHeight = context->surfaceHeight;
    if (context->devRenderTarget != DDI_INVALID_ID)
        GlTextureGetSize(context, context->devRenderTarget, &targetWidth, &targetHeight);
    // Only the part of the image both sizes cover, from its top-left corner: GL's rows run
    // bottom up, so that part starts targetHeight - height rows up.
    uint32_t width = cmd.width < (uint32_t)targetWidth ? cmd.width : (uint32_t)targetWidth;
    uint32_t height = cmd.height < (uint32_t)targetHeight ? cmd.height : (uint32_t)targetHeight;
    uint32_t destSize[2] = {cmd.width, cmd.height};
    uint32_t sourceSize[2] = {width, height};
    uint32_t pitch = width * 4;
    std::vector<uint8_t> pixels((size_t)pitch * height);
    if (width && height) {
        GL_CALL(glPixelStorei)(GL_PACK_ALIGNMENT, 4);
        GL_CALL(glReadPixels)(0, targetHeight - (int32_t)height, (GLsizei)width, (GLsizei)height, GL_RGBA,
                              GL_UNSIGNED_BYTE, pixels.data());
        std::vector<uint8_t> row(pitch);
        for (uint32_t y = 0; y < height / 2; ++y) {
            uint8_t* a = pixels.data() + (size_t)y * pitch;
            uint8_t* b = pixels.data() + (size_t)(height - 1 - y) * pitch;
            memcpy(row.data(), a, pitch);
            memcpy(a, b, pitch);
            memcpy(b, row.data(), pitch);
        }
    }
    cmd.callback(cmd.pixels, cmd.format, destSize, pixels.data(), GR_FORMAT_ABGR_8888, sourceSize, pitch);
    return DDI_RESULT_OK;
}

uint32_t GlSetClipPlanes(GlContext* context, const void* record) {
    DdiCmdSetClipPlanes cmd = DdiRead<DdiCmdSetClipPlanes>(record);
    if (context->devContext == EGL_NO_CONTEXT) {
        AssertFail("context->devContext", ASSERT_FILE, __LINE__);
    }
    // The record carries its planes; a count beyond its size is not read.
    uint32_t room = (cmd.hdr.size - (uint32_t)sizeof(cmd)) / (uint32_t)sizeof(DdiClipPlane);
    ASSERT(cmd.planeCount <= room);
    context->clipPlaneStore.SetCount(cmd.planeCount);
    const uint8_t* planes = static_cast<const uint8_t*>(record) + sizeof(cmd);
    for (uint32_t i = 0; i < cmd.planeCount; ++i)
        context->clipPlaneStore[i] = DdiRead<DdiClipPlane>(planes + i * sizeof(DdiClipPlane));
    if (cmd.inFrame == 1)
        context->clipPlanes = cmd.planeCount;
    return DDI_RESULT_OK;
}

uint32_t GlSetCursor(GlContext* context, const void* record) {
    DdiCmdSetCursor cmd = DdiRead<DdiCmdSetCursor>(record);
    context->cursorHotSpot[0] = cmd.hotSpotX;
    context->cursorHotSpot[1] = cmd.hotSpotY;
    context->cursorTextureId = cmd.textureId;
    GlApplyCursor(context);
    return DDI_RESULT_OK;
}

uint32_t GlSetHaze(GlContext* context, const void* record) {
    DdiCmdSetHaze cmd = DdiRead<DdiCmdSetHaze>(record);
    // End equal to start is a hard edge: the ramp is made steep instead of infinite.
    if (cmd.end == 0.0f || cmd.end < cmd.start) {
        context->hazeOn = 0;
        return DDI_RESULT_OK;
    }
    context->hazeOn = 1;
    float span = cmd.end - cmd.start;
    if (!(span > 0.0f))
        span = 1e-6f * (cmd.end > 1.0f ? cmd.end : 1.0f);
    context->hazeRange[0] = cmd.start;
    context->hazeRange[1] = cmd.end;
    context->hazeRange[2] = 1.0f / span;
    context->hazeRange[3] = cmd.end / span;
    uint32_t c = cmd.color;
    context->hazeColor[0] = (float)((c >> 16) & 0xFF) / 255.0f;
    context->hazeColor[1] = (float)((c >> 8) & 0xFF) / 255.0f;
    context->hazeColor[2] = (float)(c & 0xFF) / 255.0f;
    context->hazeColor[3] = 1.0f;
    context->hazeColorArgb = c;
    return DDI_RESULT_OK;
}

uint32_t GlSetHazeHeight(GlContext* context, const void* record) {
    DdiCmdSetHazeHeight cmd = DdiRead<DdiCmdSetHazeHeight>(record);
    if (cmd.second > cmd.first) {
        float d = cmd.second - cmd.first;
        context->hazeHeightOn = 1;
        context->hazeHeight[0] = cmd.first;
        context->hazeHeight[1] = 1.0f / (2.0f * d);
        context->hazeHeight[2] = 1.0f / d;
        context->hazeHeight[3] = cmd.second / d;
    } else {
        context->hazeHeightOn = 0;
    }
    return DDI_RESULT_OK;
}

uint32_t IGlDeviceGetRenderTarget(GlContext* context) {
    return context->devRenderTarget;
}
