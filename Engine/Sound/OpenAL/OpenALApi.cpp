#include "Engine/Sound/OpenAL/OpenALApi.h"

#include "Base/Rtl/Log.h"

#include <dlfcn.h>

static const char* s_soname = OPENAL_SONAME;
static OpenALApi s_api;
static bool s_loaded;
static OpenALOpenHook s_openHook;

OpenALApi* OpenALGetApi() {
    if (s_loaded)
        return &s_api;
    // RTLD_LOCAL: every entry point is looked up in this handle.
    void* library = dlopen(s_soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        LogWrite(LOG_TYPE_ERROR, "OpenAL: %s not loaded: %s", s_soname, reason ? reason : "not found");
        return nullptr;
    }
    OpenALApi api = {};
#define OPENAL_API_LOAD(fn)                                                               \
    api.fn = reinterpret_cast<decltype(&::fn)>(dlsym(library, #fn));                      \
    if (!api.fn) {                                                                        \
        LogWrite(LOG_TYPE_ERROR, "OpenAL: %s lacks %s", s_soname, #fn);                   \
        return nullptr;                                                                   \
    }
    OPENAL_API_ENTRIES(OPENAL_API_LOAD)
#undef OPENAL_API_LOAD
    s_api = api;
    s_loaded = true;
    return &s_api;
}

void OpenALSetSoname(const char* soname) {
    s_soname = soname ? soname : OPENAL_SONAME;
    s_loaded = false;
}

void OpenALSetOpenHook(OpenALOpenHook hook) {
    s_openHook = hook;
}

ALCdevice* OpenALOpen(const ALCint** contextAttributes) {
    OpenALApi* api = OpenALGetApi();
    if (!api)
        return nullptr;
    if (s_openHook)
        return s_openHook(api, contextAttributes);
    static const ALCint s_none[] = {0};
    *contextAttributes = s_none;
    return api->alcOpenDevice(nullptr);
}
