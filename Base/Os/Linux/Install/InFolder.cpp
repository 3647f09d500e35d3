#include "Base/Os/Linux/Install/InFolder.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Str.h"

#include <atomic>
#include <unistd.h>

enum : int {
    FOLDER_UNSET,
    FOLDER_SETTING,
    FOLDER_SET,
};

static char16_t s_folder[MAX_PATH];
static std::atomic<int> s_state;

static void CutTrailingSeparator(char16_t* path) {
    unsigned length = StrLen(path);
    while (length > 1 && (path[length - 1] == '\\' || path[length - 1] == '/'))
        path[--length] = 0;
}

void OsSetUserDataFolder(const char16_t* path) {
    if (!path || !path[0])
        return;
    int state = FOLDER_UNSET;
    if (!s_state.compare_exchange_strong(state, FOLDER_SETTING))
        return;
    char16_t full[MAX_PATH];
    if (!PathFromString(full, path, MAX_PATH)) {
        s_state.store(FOLDER_UNSET);
        return;
    }
    CutTrailingSeparator(full);
    PathCreateDirectory(full, 0);
    StrCopy(s_folder, full, MAX_PATH);
    s_state.store(FOLDER_SET, std::memory_order_release);
}

void OsGetUserDataFolder(unsigned chars, char16_t* dest) {
    if (!chars)
        return;
    if (s_state.load(std::memory_order_acquire) == FOLDER_SET) {
        StrCopy(dest, s_folder, chars);
        return;
    }
    // The program's folder always exists: there is nothing to create.
    char sys[MAX_PATH * 3];
    ssize_t length = readlink("/proc/self/exe", sys, sizeof(sys) - 1);
    if (length <= 0) {
        dest[0] = 0;
        return;
    }
    while (length > 1 && sys[length - 1] != '/')
        --length;
    if (length > 1)
        --length;
    sys[length] = 0;
    if (!OsPathFromSystem(dest, chars, sys))
        dest[0] = 0;
}
