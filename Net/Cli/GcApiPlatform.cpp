// Start-up's steps for the platform link and the optional libraries (Net/Cli/Linux), and
// the platform ticket answer turned into its result event.

#include "Net/Cli/GcApi.h"

#include "Base/Rtl/Log.h"
#include "Net/Cli/Linux/GcDllLoader.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <string.h>

static void OnPlatformEvent(void*, uint32_t, const char* ticket) {
    uint32_t result = ticket ? 0 : (uint32_t)GC_ERROR_NO_PLATFORM_TICKET;
    IGcApiPost(GC_EVENT_PLATFORM_TICKET, &result, sizeof(result));
}

void NetGameClientCreateAccount(const char16_t*, const char16_t*) {
    uint32_t result = GC_ERROR_NOT_STARTED;
    IGcApiPost(GC_EVENT_ACCOUNT_CREATE, &result, sizeof(result));
}

void NetGameClientPlatformTokenLogin() {
    uint32_t result = GC_ERROR_PLATFORM_TOKEN_LOGIN;
    IGcApiPost(GC_EVENT_PLATFORM_TOKEN_LOGIN, &result, sizeof(result));
}

bool IGcApiPlatformInit(const NetGameClientOptions& options) {
    GcWriteLicenseNotes(nullptr);
    bool fatal = false;
    GcPlatformInit(&fatal, OnPlatformEvent, nullptr);
    if (fatal)
        return false;
    GcPlatformSetNativeLogin(options.nativeLogin);
    if (options.gles && !GcLoadGlesLibraries(&fatal) && fatal)
        return false;
    if (!options.fmod && !GcLoadOpenAl(&fatal) && fatal)
        return false;
    return true;
}

void IGcApiPlatformShutdown() {
    GcPlatformShutdown();
    GcFreeGlesLibraries();
    GcFreeOpenAl();
}
