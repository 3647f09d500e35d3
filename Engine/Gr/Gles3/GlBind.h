#pragma once
// The EGL and OpenGL ES binding. The driver links against neither library: each is loaded by
// soname the first time one of its entry points is called, and each entry point is looked
// up at its first call (GL_CALL, EGL_CALL). A library or entry point that is missing throws
// GlBindError, which the guarded first contact with EGL (GlEglInit) turns into "no display".
// Libraries are never unloaded and the display is never terminated: the implementation
// keeps what it allocated either way. Driver thread only.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <stdint.h>

enum : unsigned {
    GL_BIND_EGL = 0,
    GL_BIND_GLES = 1,
    GL_BIND_LIBRARIES = 2,
};

constexpr const char* GL_BIND_SONAME_EGL = "libEGL.so.1";
constexpr const char* GL_BIND_SONAME_GLES = "libGLESv2.so.2";

struct GlBindError {
    const char* name;  // the library or entry point not found
};

// A call site's cached entry point; valid while its generation is the binding's.
struct GlBindSlot {
    void* proc;
    unsigned generation;
};

extern unsigned g_glBindGeneration;

// Loads the library when needed and looks the name up; throws GlBindError.
void* GlBindResolve(unsigned library, const char* name, GlBindSlot* slot);

inline void* GlBindGet(unsigned library, const char* name, GlBindSlot* slot) {
    return slot->generation == g_glBindGeneration ? slot->proc : GlBindResolve(library, name, slot);
}

#define GL_BIND_CALL_(library, fn)                                       \
    reinterpret_cast<decltype(&fn)>([]() -> void* {                     \
        static GlBindSlot s_slot;                                        \
        return GlBindGet((library), #fn, &s_slot);                       \
    }())
#define GL_CALL(fn) GL_BIND_CALL_(GL_BIND_GLES, fn)
#define EGL_CALL(fn) GL_BIND_CALL_(GL_BIND_EGL, fn)

// The sonames loaded; tests point one at a library that does not exist. Setting them
// forgets the loaded libraries (without unloading) and every cached entry point.
void GlBindSetSoname(unsigned library, const char* soname);
const char* GlBindGetSoname(unsigned library);

// The EGL display of the process, shared by every device context. Made on the X11 platform
// when SDL runs on X11 (the window surfaces need it), else on Mesa's surfaceless platform.
bool GlEglInit();
// The stored display, trying GlEglInit when there is none; EGL_NO_DISPLAY when that fails.
EGLDisplay GlEglGetDisplay();
// GlEglInit when no display is stored; counts a reference whatever the outcome.
bool GlEglAcquire();
// Drops a reference; the last one forgets the display (it stays initialised).
void GlEglRelease();
// Whether the stored display can make window surfaces on X11 windows.
bool GlEglIsX11();
// For tests: references held, and how many times GlEglInit reached eglGetDisplay.
uint32_t GlEglGetRefCount();
uint32_t GlEglGetInitCount();

// Stops with "result != GL_NO_ERROR, result = 0x%04x" at the given position.
[[noreturn]] void GlFatalGlError(uint32_t error, const char* file, uint32_t line);
