#include "Client/Ui/UiRoot.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Time.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Gr/GrDeviceCaps.h"

#include <string.h>

// Display metrics the pacing reads.
constexpr uint32_t GR_METRIC_VERTICAL_SYNC = 15;
constexpr uint32_t GR_METRIC_REFRESH = 22;
// Pacing bounds: no request means the most, and never fewer than the least.
constexpr unsigned FPS_MOST = 400;
constexpr unsigned FPS_LEAST = 15;
constexpr unsigned REFRESH_DEFAULT = 60;

static UiContext* s_context;
static MainCliRecord s_loginRecord;

static void UiContextCreate() {
    ASSERT(!s_context);
    s_context = new UiContext;
    MemZero(s_context, sizeof(*s_context));
    s_context->startMinute = s_context->lastNoticeMinute = TimeGetMinutes();
}

static void UiContextDestroy() {
    delete s_context;
    s_context = nullptr;
}

bool UiInit(const MainCliRecord& record) {
    UiContextCreate();
    s_loginRecord = record;
    // The graphics device, the frame system, the languages, the fonts and the forms start
    // here once they are built; until then the interface runs without a window.
    return true;
}

void UiCreateRoot() {
    // The root frame and its screen come with the frame tree.
}

void UiShutdown() {
    UiContextDestroy();
}

unsigned IUiComputeFrameRate(unsigned fps) {
    unsigned n = fps ? fps : FPS_MOST;
    bool device = GrDeviceExists();
    unsigned refresh = device ? GrDeviceGetMetric(nullptr, GR_METRIC_REFRESH) : 0;
    if (!refresh)
        refresh = REFRESH_DEFAULT;
    unsigned cap = 0;
    // Before the preferences start (or after they end) no limit is asked for.
    switch (PrefIsInitialized() ? PrefGetEnum(PREF_ENUM_FPS_LIMIT) : 0) {
        case 1:
            cap = 30;
            break;
        case 2:
            cap = 60;
            break;
        case 3:
            cap = refresh;
            break;
        default:
            break;
    }
    if (cap && n > cap)
        n = cap;
    if (!n || n > FPS_MOST)
        n = FPS_MOST;
    if (n < FPS_LEAST)
        n = FPS_LEAST;
    if (device && n >= refresh && GrDeviceGetMetric(nullptr, GR_METRIC_VERTICAL_SYNC))
        n = 0;
    if (uint32_t forced = ParamGetValue(PARAM_FPS))
        n = forced;
    return n;
}

void UiApplyFrameRateLimit(unsigned fps) {
    EventSetFrameRate(IUiComputeFrameRate(fps));
}

const MainCliRecord* UiLoginRecordGet() {
    return &s_loginRecord;
}

UiContext* UiContextGet() {
    return s_context;
}

void UiContextSetSession(const uint32_t key[4]) {
    ASSERT(s_context);
    if (!memcmp(s_context->sessionKey, key, sizeof(s_context->sessionKey)))
        return;
    memcpy(s_context->sessionKey, key, sizeof(s_context->sessionKey));
    s_context->startMinute = s_context->lastNoticeMinute = TimeGetMinutes();
}
