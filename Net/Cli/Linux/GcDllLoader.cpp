#include "Net/Cli/Linux/GcDllLoader.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"

#include <dlfcn.h>
#include <string.h>

static void* s_egl;
static void* s_gles;
static void* s_openAl;

// RTLD_LOCAL: the graphics and sound devices look their entry points up in these handles.
static void* LoadBySoname(const char* soname) {
    dlerror();
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        LogWrite(LOG_TYPE_DEBUG, "%s: %s", soname, reason ? reason : "not found");
    }
    return handle;
}

bool GcLoadGlesLibraries(bool* fatal) {
    *fatal = false;
    if (s_egl && s_gles)
        return true;
    s_egl = LoadBySoname(GC_SONAME_EGL);
    if (!s_egl) {
        LogWrite(LOG_TYPE_ERROR, "Failed to load GLES3 .dll '%s' err=%u", GC_SONAME_EGL, 0u);
        return false;
    }
    s_gles = LoadBySoname(GC_SONAME_GLES);
    if (!s_gles) {
        LogWrite(LOG_TYPE_ERROR, "Failed to load GLES3 .dll '%s' err=%u", GC_SONAME_GLES, 0u);
        dlclose(s_egl);
        s_egl = nullptr;
        return false;
    }
    return true;
}

void GcFreeGlesLibraries() {
    if (s_gles)
        dlclose(s_gles);
    if (s_egl)
        dlclose(s_egl);
    s_gles = s_egl = nullptr;
}

bool GcGlesLoaded() {
    return s_egl && s_gles;
}

bool GcLoadOpenAl(bool* fatal) {
    *fatal = false;
    if (s_openAl)
        return true;
    s_openAl = LoadBySoname(GC_SONAME_OPENAL);
    if (!s_openAl) {
        LogWrite(LOG_TYPE_ERROR, "Failed to load '%s' err=%u", GC_SONAME_OPENAL, 0u);
        return false;
    }
    return true;
}

void GcFreeOpenAl() {
    if (s_openAl)
        dlclose(s_openAl);
    s_openAl = nullptr;
}

bool GcOpenAlLoaded() {
    return s_openAl != nullptr;
}

static bool SameBytes(const char16_t* path, const void* data, uint32_t bytes) {
    if (!OsFileExists(path))
        return false;
    HFile file = FileOpenPath(path, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
    if (!file)
        return false;
    uint32_t have = 0;
    void* existing = FileReadAll(file, &have);
    bool same = existing && have == bytes && !memcmp(existing, data, bytes);
    FileReleaseData(file, existing);
    HandleClose(file);
    return same;
}

bool GcWriteLicenseNotes(const char16_t* folder) {
    HFile notes = FileOpenId(GC_LICENSE_NOTES_FILE_ID, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
    if (!notes)
        return false;
    uint32_t bytes = 0;
    void* data = FileReadAll(notes, &bytes);
    bool written = false;
    char16_t path[MAX_PATH] = {};
    char16_t programFolder[MAX_PATH];
    char16_t program[MAX_PATH];
    if (!folder && PathGetProgramName(program, MAX_PATH)) {
        PathGetFolder(programFolder, program, MAX_PATH);
        folder = programFolder;
    }
    if (folder)
        PathCombine(path, MAX_PATH, folder, GC_LICENSE_NOTES_NAME);
    if (data && folder && path[0]) {
        if (SameBytes(path, data, bytes)) {
            written = true;
        } else if (HFile file = FileOpenPath(path, FILE_OPEN_WRITE | FILE_OPEN_REPLACE_SAFELY, nullptr)) {
            written = FileWrite(file, data, bytes);
            HandleClose(file);
        } else {
            LogWrite(LOG_TYPE_DEBUG, "Licence notes not written: %S", path);
        }
    }
    FileReleaseData(notes, data);
    HandleClose(notes);
    return written;
}
