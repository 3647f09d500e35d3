#include "Client/Download/DnHold.h"

#include "Client/Download/DnTrack.h"

bool DownloadIsLowPriorityHeld() {
    return ITrackIsLoadingScreenActive();
}
