#include "Client/Ui/Game/Hud/DnStat.h"

#include "Base/Rtl/Str.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnTrack.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"

static bool s_enabled;
static uint32_t s_error;
static uint32_t s_shownCode = 0xFFFFFFFF;

void DnStatSetEnabled(bool on) {
    s_enabled = on;
    if (!on)
        s_error = 0;
    s_shownCode = 0xFFFFFFFF;
}

bool DnStatIsEnabled() {
    return s_enabled;
}

void DnStatSetError(uint32_t error) {
    s_error = error;
    s_shownCode = 0xFFFFFFFF;
}

uint32_t DnStatGetError() {
    return s_error;
}

void DnStatFormat(bool active, unsigned percent, char16_t* out, unsigned chars) {
    out[0] = 0;
    if (!active)
        return;
    if (percent > 100)
        percent = 100;
    char text[16];
    snprintf(text, sizeof(text), "%u%%", percent);
    unsigned i = 0;
    for (; text[i] && i + 1 < chars; ++i)
        out[i] = (char16_t)text[i];
    out[i] = 0;
}

static void Refresh(uint32_t frameId) {
    bool active = s_enabled && DownloadIsActive();
    DownloadProgress progress = {};
    if (active)
        DownloadGetProgress(&progress);
    uint32_t code = active ? progress.changeCode ^ (s_error << 16) : 0xFFFFFFFE;
    if (code == s_shownCode)
        return;
    s_shownCode = code;
    char16_t text[16];
    DnStatFormat(active, progress.percent, text, 16);
    CtlTextSetText(frameId, text);
    FrameShow(frameId, text[0] != 0);
}

uint32_t DnStatFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_CREATE:
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_UPDATE);
        s_shownCode = 0xFFFFFFFF;
        break;
    case FRAME_MSG_UPDATE:
        Refresh(hdr.frameId);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
