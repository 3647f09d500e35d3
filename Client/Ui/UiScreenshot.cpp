#include "Client/Ui/UiScreenshot.h"

#include "Client/AgentView/AvApi.h"
#include "Engine/Frame/FrApi.h"

static bool s_pending;
static bool s_interfaceHidden;

void UiScreenshotRequest(bool withInterface) {
    if (s_pending)
        return;
    s_pending = true;
    s_interfaceHidden = !withInterface;
    if (s_interfaceHidden)
        FrameShowInterface(false);
}

bool UiScreenshotIsPending() {
    return s_pending;
}

bool UiScreenshotTake() {
    if (!s_pending)
        return false;
    s_pending = false;
    // The picture's file (numbered in the user's screenshot folder) comes with the
    // screenshot writer; the interface is shown again either way.
    if (s_interfaceHidden)
        FrameShowInterface(true);
    s_interfaceHidden = false;
    return true;
}
