#include "Engine/Gr/Gles3/GlBind.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

unsigned g_glBindGeneration = 1;

static const char* s_sonames[GL_BIND_LIBRARIES] = {GL_BIND_SONAME_EGL, GL_BIND_SONAME_GLES};
static void* s_libraries[GL_BIND_LIBRARIES];

struct GlEglDisplayHolder {
    EGLDisplay display;
    uint32_t m_refCount;
    bool x11;
};
static GlEglDisplayHolder s_holder;
static uint32_t s_initCount;

void* GlBindResolve(unsigned library, const char* name, GlBindSlot* slot) {
    ASSERT(library < GL_BIND_LIBRARIES);
    if (!s_libraries[library]) {
        // RTLD_LOCAL: the entry points are looked up in this handle only.
        s_libraries[library] = dlopen(s_sonames[library], RTLD_NOW | RTLD_LOCAL);
        if (!s_libraries[library])
            throw GlBindError{s_sonames[library]};
    }
    void* proc = dlsym(s_libraries[library], name);
    if (!proc)
        throw GlBindError{name};
    slot->proc = proc;
    slot->generation = g_glBindGeneration;
    return proc;
}

void GlBindSetSoname(unsigned library, const char* soname) {
    ASSERT(library < GL_BIND_LIBRARIES && soname);
    s_sonames[library] = soname;
    // Never dlclose: the implementation's allocations would outlive their module.
    s_libraries[library] = nullptr;
    ++g_glBindGeneration;
}

const char* GlBindGetSoname(unsigned library) {
    ASSERT(library < GL_BIND_LIBRARIES);
    return s_sonames[library];
}

// The default display fails without a window system, so the platform is named: SDL's own
// X11 server when SDL draws there, else no window system at all.
static bool SdlOnX11() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver && !strcmp(driver, "x11");
}

bool GlEglInit() {
    try {
        if (!EGL_CALL(eglBindAPI)(EGL_OPENGL_ES_API)) {
            s_holder.display = EGL_NO_DISPLAY;
            return false;
        }
        ++s_initCount;
        bool x11 = SdlOnX11();
        EGLDisplay display = EGL_CALL(eglGetPlatformDisplay)(
            x11 ? EGL_PLATFORM_X11_KHR : EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && EGL_CALL(eglInitialize)(display, nullptr, nullptr)) {
            s_holder.display = display;
            s_holder.x11 = x11;
            return true;
        }
        LogWrite(LOG_TYPE_ERROR, "eglInitialize failed: EGL error 0x%x", (unsigned)EGL_CALL(eglGetError)());
    } catch (...) {
        LogWrite(LOG_TYPE_ERROR, "ANGLE initialization exception caught");
    }
    s_holder.display = EGL_NO_DISPLAY;
    return false;
}

EGLDisplay GlEglGetDisplay() {
    if (s_holder.display == EGL_NO_DISPLAY)
        GlEglInit();
    return s_holder.display;
}

bool GlEglAcquire() {
    if (s_holder.display == EGL_NO_DISPLAY)
        GlEglInit();
    ++s_holder.m_refCount;
    return s_holder.display != EGL_NO_DISPLAY;
}

void GlEglRelease() {
    uint32_t& m_refCount = s_holder.m_refCount;
    ASSERT(m_refCount);
    if (!--m_refCount)
        s_holder.display = EGL_NO_DISPLAY;
}

bool GlEglIsX11() {
    return s_holder.display != EGL_NO_DISPLAY && s_holder.x11;
}

uint32_t GlEglGetRefCount() {
    return s_holder.m_refCount;
}

uint32_t GlEglGetInitCount() {
    return s_initCount;
}

void GlFatalGlError(uint32_t error, const char* file, uint32_t line) {
    char text[64];
    snprintf(text, sizeof(text), "result != GL_NO_ERROR, result = 0x%04x", error);
    AssertFail(text, file, (int)line);
}
