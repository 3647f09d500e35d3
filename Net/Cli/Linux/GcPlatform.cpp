#include "Net/Cli/Linux/GcPlatform.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Text/Text.h"

#include <string.h>

constexpr unsigned GC_PLATFORM_NAME_CHARS = 16;
constexpr unsigned GC_PLATFORM_AGENT_CHARS = 128;

// The platform link object; it would exist only with the platform's client library.
static void* s_steamManager;
// Where a ticket answer goes, as start-up gave it.
static GcPlatformEventProc s_eventProc;
static void* s_eventContext;
static bool s_nativeLoginAsked;

static const uint32_t s_textIds[GC_PLATFORM_TEXTS - 1] = {79626, 79624, 79627, 79628, 79629,
                                                          79630, 79631, 79632, 79625};

bool GcPlatformInit(bool* fatal, GcPlatformEventProc proc, void* context) {
    *fatal = false;
    s_eventProc = proc;
    s_eventContext = context;
    LogWrite(LOG_TYPE_DEBUG, "Platform client library absent: no platform account link");
    return false;
}

void GcPlatformShutdown() {
    s_steamManager = nullptr;
    s_eventProc = nullptr;
    s_eventContext = nullptr;
    s_nativeLoginAsked = false;
}

bool GcPlatformWantsAccountLink() {
    return false;
}

bool GcPlatformIsNativeLoginAvailable() {
    return s_steamManager != nullptr || s_nativeLoginAsked;
}

void GcPlatformSetNativeLogin(bool asked) {
    s_nativeLoginAsked = asked;
}

bool GcPlatformIsSteamDeck() {
    return false;
}

void GcPlatformGetInfo(uint8_t out[GC_PLATFORM_INFO_BYTES]) {
    memset(out, 0, GC_PLATFORM_INFO_BYTES);
    OsSystemInfo info;
    OsGetSystemInfoNoClock(&info);
    uint32_t memoryMb = info.memoryMb;
    uint32_t processors = info.processors;
    memcpy(out, &memoryMb, 4);
    memcpy(out + 4, &processors, 4);
    char16_t name[GC_PLATFORM_NAME_CHARS] = {};
    StrPrintf(name, GC_PLATFORM_NAME_CHARS, u"%s", GcPlatformIsSteamDeck() ? u"Steam Deck" : u"Windows");
    memcpy(out + 8, name, sizeof(name));
    char16_t agent[GC_PLATFORM_AGENT_CHARS] = {};
    StrPrintf(agent, GC_PLATFORM_AGENT_CHARS, u"%s/%u.0 (Win32)", ProductGetShortName(), RtlGetBuildId());
    memcpy(out + 8 + sizeof(name), agent, sizeof(agent));
}

const char16_t* GcPlatformGetText(unsigned index) {
    if (index == 0)
        return u"";
    if (index >= GC_PLATFORM_TEXTS)
        ASSERT_SWITCH(string);
    return TextBuildCoded(s_textIds[index - 1]);
}

const char16_t* GcPlatformGetProviderName() {
    return u"Steam";
}

const char* GcPlatformGetAccountIdText() {
    return "";
}

const char* GcPlatformGetTicket() {
    return nullptr;
}

void GcPlatformStub() {}

// Without the link there is never a ticket: the request is answered at once with none, so
// that a native log-in asked for on the command line ends in its error box.
void NetGameClientRequestPlatformTicket() {
    if (!s_steamManager) {
        LogWrite(LOG_TYPE_DEBUG, "Platform ticket requested without a platform link");
        if (s_eventProc)
            s_eventProc(s_eventContext, 0, nullptr);
    }
}

// Nothing is pending or held without the link.
void NetGameClientCancelPlatformTicket() {}
